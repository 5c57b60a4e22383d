#include "engine/ParamMap.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

constexpr Byte kDataMask = 0x7F;

// --- Model access -----------------------------------------------------------

Byte* SongFieldPtr(Field f) {
  switch (f) {
    case Field::SongBalance:
      return &SongBalance;
    case Field::Rev1Level:
      return &Rev1Level;
    case Field::Rev2Level:
      return &Rev2Level;
    case Field::ChoLevel:
      return &ChoLevel;
    case Field::EquLow:
      return &EquLow;
    case Field::EquMid:
      return &EquMid;
    case Field::EquHigh:
      return &EquHigh;
    case Field::Gain:
      return &Gain;
    case Field::Frequency:
      return &Frequency;
    case Field::Rev1_Level:
      return &Rev1.Level;
    case Field::Rev1_Filter:
      return &Rev1.Filter;
    case Field::Rev1_Predelay:
      return &Rev1.Predelay;
    case Field::Rev1_Decay:
      return &Rev1.Decay;
    case Field::Rev1_Delay:
      return &Rev1.Delay;
    case Field::Rev1_Rev1Type:
      return &Rev1.Rev1Type;
    case Field::Rev2_Level:
      return &Rev2.Level;
    case Field::Rev2_Filter:
      return &Rev2.Filter;
    case Field::Rev2_Delay:
      return &Rev2.Delay;
    case Field::Rev2_Rev2Type:
      return &Rev2.Rev2Type;
    case Field::Cho1_Level:
      return &Cho1.Level;
    case Field::Cho1_Delay:
      return &Cho1.Delay;
    case Field::Cho1_Feedback:
      return &Cho1.Feedback;
    case Field::Cho1_Rate:
      return &Cho1.Rate;
    case Field::Cho1_Depth:
      return &Cho1.Depth;
    case Field::Cho1_Cho1Type:
      return &Cho1.Cho1Type;
    case Field::Del1_VolC:
      return &Del1.VolC;
    case Field::Del1_VolL:
      return &Del1.VolL;
    case Field::Del1_VolR:
      return &Del1.VolR;
    case Field::Del1_DelayC:
      return &Del1.DelayC;
    case Field::Del1_DelayL:
      return &Del1.DelayL;
    case Field::Del1_DelayR:
      return &Del1.DelayR;
    case Field::Del1_Feedback:
      return &Del1.Feedback;
    case Field::Del1_Filter:
      return &Del1.Filter;
    case Field::Del1_Del1Type:
      return &Del1.Del1Type;
    case Field::Dist1_Level:
      return &Dist1.Level;
    case Field::Dist1_Tone:
      return &Dist1.Tone;
    case Field::Dist1_Resonance:
      return &Dist1.Resonance;
    case Field::Dist1_Dist1Type:
      return &Dist1.Dist1Type;
    case Field::Voc_Mode:
      return &Voc.Mode;
    case Field::Voc_Preset:
      return &Voc.Preset;
    case Field::Voc_DirVol:
      return &Voc.DirVol;
    case Field::Voc_VocVol:
      return &Voc.VocVol;
    case Field::Voc_VibDepth:
      return &Voc.VibDepth;
    case Field::Voc_VibRate:
      return &Voc.VibRate;
    case Field::Voc_VibDelay:
      return &Voc.VibDelay;
    case Field::Voc_DireLow:
      return &Voc.DireLow;
    case Field::Voc_DireMid:
      return &Voc.DireMid;
    case Field::Voc_DireHigh:
      return &Voc.DireHigh;
    case Field::Voc_VocLow:
      return &Voc.VocLow;
    case Field::Voc_VocMid:
      return &Voc.VocMid;
    case Field::Voc_VocHigh:
      return &Voc.VocHigh;
    case Field::Voc_Reverb:
      return &Voc.Reverb;
    case Field::Voc_Delay:
      return &Voc.Delay;
    case Field::Voc_PartAss:
      return &Voc.PartAss;
    default:
      return nullptr;
  }
}

// The plain bytes of a part record (Bank and ProgCh are shared with the timer
// thread and handled apart).
Byte* PartBytePtr(TParte& p, Field f) {
  switch (f) {
    case Field::Volume:
      return &p.Volume;
    case Field::Pan:
      return &p.Pan;
    case Field::Reverb:
      return &p.Reverb;
    case Field::Chorus:
      return &p.Chorus;
    case Field::Expression:
      return &p.Expression;
    case Field::Modulation:
      return &p.Modulation;
    case Field::Rotor:
      return &p.Rotor;
    case Field::Distorsor:
      return &p.Distorsor;
    case Field::Delay:
      return &p.Delay;
    case Field::TVAAttack:
      return &p.TVAAttack;
    case Field::TVADecay:
      return &p.TVADecay;
    case Field::TVASustain:
      return &p.TVASustain;
    case Field::TVARelease:
      return &p.TVARelease;
    case Field::LFODelay:
      return &p.LFODelay;
    case Field::LFOVibRate:
      return &p.LFOVibRate;
    case Field::LFOVibDepth:
      return &p.LFOVibDepth;
    case Field::TVFCufOff:
      return &p.TVFCufOff;
    case Field::TVFResonance:
      return &p.TVFResonance;
    case Field::FMAmplitude1:
      return &p.FMAmplitude1;
    case Field::FMAmplitude2:
      return &p.FMAmplitude2;
    case Field::FMAmplitude3:
      return &p.FMAmplitude3;
    case Field::FMAmplitude4:
      return &p.FMAmplitude4;
    case Field::VFilterOffset_value:
      return &p.VFilterOffset_value;
    case Field::VFilterSlope_value:
      return &p.VFilterSlope_value;
    case Field::VOffset_value:
      return &p.VOffset_value;
    case Field::VSlope:
      return &p.VSlope;
    default:
      return nullptr;
  }
}

Byte* DrumGroupBytePtr(TParteDrum& g, Field f) {
  switch (f) {
    case Field::DrumVolume:
      return &g.Volume;
    case Field::DrumPan:
      return &g.Pan;
    case Field::DrumReverb:
      return &g.Reverb;
    case Field::DrumChorus:
      return &g.Chorus;
    default:
      return nullptr;
  }
}

Byte* DrumNoteBytePtr(TDrumNotePar& n, Field f) {
  switch (f) {
    case Field::NoteVolume:
      return &n.Volume;
    case Field::NotePan:
      return &n.Pan;
    case Field::NoteReverb:
      return &n.Reverb;
    case Field::NoteChorus:
      return &n.Chorus;
    case Field::NoteCoarse:
      return &n.Coarse;
    case Field::NoteFine:
      return &n.Fine;
    default:
      return nullptr;
  }
}

TParte& PartOf(int part, Source source) {
  return source == Source::Held ? Header_Parte[part] : Parte[part];
}

TParteDrum& DrumGroupOf(int group, Source source) {
  if (group > kDrumGroups1) {
    return source == Source::Held ? Header_ParteDrum2[group - kDrumGroups1]
                                  : ParteDrum2[group - kDrumGroups1];
  }
  return source == Source::Held ? Header_ParteDrum[group] : ParteDrum[group];
}

// --- The parameter rows -------------------------------------------------------

constexpr Byte kRWSL = kUserReader | kUserWriter | kUserSender | kUserLive;
constexpr Byte kRWL = kUserReader | kUserWriter | kUserLive;

constexpr ParamRow Row(Byte p, Form form, Field f0, ReadRule read, Byte users, Field mirror = Field::None) {
  return {p, form, {f0, Field::None, Field::None}, mirror, read, users};
}

using F = Field;
using RR = ReadRule;

constexpr std::array kParamRows{
    Row(0x00, Form::Value1, F::Rev2_Rev2Type, RR::First, kRWSL),
    Row(0x01, Form::Value1, F::Cho1_Cho1Type, RR::First, kRWSL),
    Row(0x02, Form::Value1, F::Rev1_Level, RR::First, kRWSL, F::Rev1Level),
    Row(0x06, Form::Value1, F::Del1_Del1Type, RR::First, kRWSL),
    Row(0x0A, Form::Scale, F::None, RR::AbsorbedStores, kRWSL),
    Row(0x0B, Form::Routing, F::None, RR::StaysNothing, kRWSL),
    Row(0x0E, Form::Initialisation, F::None, RR::Absorbed, kRWL),
    Row(0x0F, Form::PartMode, F::None, RR::AbsorbedStores, kUserReader | kUserLive),
    Row(0x10, Form::Remix, F::None, RR::NotRead, kUserWriter | kUserLive),
    Row(0x11, Form::Value1, F::Dist1_Dist1Type, RR::First, kRWSL),
    Row(0x18, Form::Opaque, F::None, RR::NotRead, kUserLive),
    Row(0x1D, Form::Value1, Field::SongBalance, RR::First, kRWSL),
    Row(0x20, Form::Value1, F::Rev2_Level, RR::First, kUserReader, F::Rev2Level),
    Row(0x22, Form::Value1, F::Dist1_Level, RR::First, kRWSL),
    Row(0x25, Form::Value1, F::Dist1_Tone, RR::First, kRWSL),
    Row(0x26, Form::Value1, F::Dist1_Resonance, RR::First, kRWSL),
    ParamRow{0x29, Form::Value3, {F::Del1_DelayC, F::Del1_DelayL, F::Del1_DelayR}, F::None, RR::First, kRWSL},
    ParamRow{0x2A, Form::Value3, {F::Del1_VolC, F::Del1_VolL, F::Del1_VolR}, F::None, RR::First, kRWSL},
    Row(0x2B, Form::Value1, F::Del1_Feedback, RR::First, kRWSL),
    Row(0x2C, Form::Value1, F::Del1_Filter, RR::First, kRWSL),
    Row(0x33, Form::HarmonizerPart, F::Voc_PartAss, RR::AbsorbedStores, kRWSL),
    Row(0x34, Form::Value1, F::Voc_Mode, RR::First, kRWSL),
    Row(0x35, Form::Value1, F::Voc_Preset, RR::First, kRWSL),
    Row(0x37, Form::Opaque, F::None, RR::NotRead, kUserLive),
    Row(0x3B, Form::Value1, F::Cho1_Level, RR::First, kRWSL, F::ChoLevel),
    Row(0x3E, Form::Velocity, F::VSlope, RR::StaysStores, kRWSL),
    Row(0x3F, Form::Velocity, F::VOffset_value, RR::StaysStores, kRWSL),
    Row(0x40, Form::Velocity, F::VFilterSlope_value, RR::StaysStores, kRWSL),
    Row(0x41, Form::Velocity, F::VFilterOffset_value, RR::StaysStores, kRWSL),
    Row(0x55, Form::Value1, F::Voc_Delay, RR::First, kRWSL),
    Row(0x56, Form::Value1, F::Voc_Delay, RR::First, kRWSL),
    Row(0x57, Form::Value1, F::Voc_Reverb, RR::First, kRWSL),
    Row(0x58, Form::Value1, F::Voc_Reverb, RR::First, kRWSL),
    Row(0x5F, Form::Value1, F::Rev1_Delay, RR::First, kRWL),
    Row(0x66, Form::Value1, F::Rev2_Delay, RR::First, kRWSL),
    Row(0x67, Form::Value1, F::Rev2_Filter, RR::First, kRWSL),
    Row(0x68, Form::Value1, F::Rev1_Filter, RR::First, kRWL),
    Row(0x69, Form::Value1, F::Rev1_Predelay, RR::First, kRWL),
    Row(0x6A, Form::Value1, F::Rev1_Decay, RR::First, kRWL),
    Row(0x6E, Form::Value1, F::Voc_Lead, RR::StaysStores, kRWSL),
    Row(0x74, Form::Value1, F::Cho1_Delay, RR::First, kRWSL),
    Row(0x75, Form::Value1, F::Cho1_Feedback, RR::First, kRWSL),
    Row(0x76, Form::Value1, F::Cho1_Rate, RR::First, kRWSL),
    Row(0x77, Form::Value1, F::Cho1_Depth, RR::First, kRWSL),
    Row(0x78, Form::Value1, Field::EquLow, RR::First, kRWSL),
    Row(0x79, Form::Value1, Field::EquMid, RR::First, kRWSL),
    Row(0x7A, Form::Value1, Field::EquHigh, RR::First, kRWSL),
    ParamRow{0x7D, Form::Value2, {Field::Gain, Field::Frequency, F::None}, F::None, RR::First, kRWSL},
};

// Row index by parameter number (-1: no row).
constexpr std::array<int, 128> kRowIndex = [] {
  std::array<int, 128> index{};
  index.fill(-1);
  for (std::size_t i = 0; i < kParamRows.size(); ++i) index[kParamRows[i].p] = static_cast<int>(i);
  return index;
}();

static_assert(std::is_sorted(kParamRows.begin(), kParamRows.end(),
                             [](const ParamRow& a, const ParamRow& b) { return a.p < b.p; }));

// --- The NRPN rows ------------------------------------------------------------

constexpr std::array kNrpnRows{
    NrpnRow{nrpn::Part, 0x63, F::TVAAttack, RR::First},
    NrpnRow{nrpn::Part, 0x64, F::TVADecay, RR::First},
    NrpnRow{nrpn::Part, 0x6B, F::TVASustain, RR::First},
    NrpnRow{nrpn::Part, 0x66, F::TVARelease, RR::First},
    NrpnRow{nrpn::Part, 0x0A, F::LFODelay, RR::First},
    NrpnRow{nrpn::Part, 0x08, F::LFOVibRate, RR::First},
    NrpnRow{nrpn::Part, 0x09, F::LFOVibDepth, RR::First},
    NrpnRow{nrpn::Part, 0x20, F::TVFCufOff, RR::First},
    NrpnRow{nrpn::Part, 0x21, F::TVFResonance, RR::First},
    NrpnRow{nrpn::Part, 0x30, F::FMAmplitude1, RR::StoresNeverStays},
    NrpnRow{nrpn::Part, 0x31, F::FMAmplitude2, RR::StoresNeverStays},
    NrpnRow{nrpn::Part, 0x32, F::FMAmplitude3, RR::StoresNeverStays},
    NrpnRow{nrpn::Part, 0x33, F::FMAmplitude4, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer60, 0x02, F::Voc_DirVol, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer60, 0x03, F::Voc_VocVol, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x03, F::Voc_Limiter, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x05, F::Voc_VibDepth, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x06, F::Voc_VibRate, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x07, F::Voc_VibDelay, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x14, F::Voc_DireLow, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x15, F::Voc_DireMid, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x16, F::Voc_DireHigh, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x1A, F::Voc_VocLow, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x1B, F::Voc_VocMid, RR::StoresNeverStays},
    NrpnRow{nrpn::Harmonizer64, 0x1C, F::Voc_VocHigh, RR::StoresNeverStays},
};

// Drum groups (LSB = group) and notes (LSB = note) share their MSBs.
constexpr std::array kDrumGroupMsb{
    std::pair{nrpn::DrumVolume, F::DrumVolume}, std::pair{nrpn::DrumPan, F::DrumPan},
    std::pair{nrpn::DrumReverb, F::DrumReverb}, std::pair{nrpn::DrumChorus, F::DrumChorus}};
constexpr std::array kDrumNoteMsb{
    std::pair{nrpn::DrumVolume, F::NoteVolume}, std::pair{nrpn::DrumPan, F::NotePan},
    std::pair{nrpn::DrumReverb, F::NoteReverb}, std::pair{nrpn::DrumChorus, F::NoteChorus},
    std::pair{nrpn::NoteCoarse, F::NoteCoarse}, std::pair{nrpn::NoteFine, F::NoteFine}};

// --- The set-up blocks --------------------------------------------------------

constexpr BlockEntry P(Byte p, Field f, Condition w, Condition s, bool paired = false) {
  return {EntryKind::Param, p, 0, {f, F::None, F::None}, f, w, s, paired};
}
constexpr BlockEntry P3(Byte p, std::array<Field, 3> values, Field test, Condition w, Condition s) {
  return {EntryKind::Param, p, 0, values, test, w, s, false};
}
constexpr BlockEntry N(Byte msb, Byte lsb, Field f, Condition w, Condition s) {
  return {EntryKind::Nrpn, msb, lsb, {f, F::None, F::None}, f, w, s, false};
}
constexpr BlockEntry D(Byte p, Field f, Byte def) {
  return P(p, f, Differs(def), Differs(def));
}

constexpr std::array<Field, 3> kDelayVolumes{F::Del1_VolC, F::Del1_VolL, F::Del1_VolR};
constexpr std::array<Field, 3> kDelayTimes{F::Del1_DelayC, F::Del1_DelayL, F::Del1_DelayR};
constexpr std::array<Field, 3> kBassBoost{Field::Gain, Field::Frequency, F::None};

constexpr std::array kEffectBlock{
    D(0x1D, Field::SongBalance, 110),
    // Reverb 1: written into songs, not sent before playback.
    P(0x02, F::Rev1_Level, Differs(10), kNever),
    P(0x68, F::Rev1_Filter, Differs(32), kNever),
    P(0x69, F::Rev1_Predelay, Differs(32), kNever),
    P(0x5F, F::Rev1_Delay, Differs(32), kNever),
    P(0x6A, F::Rev1_Decay, Differs(32), kNever),
    P(0x00, F::Rev1_Rev1Type, Differs(10), kNever),
    // Reverb 2 goes on the same numbers: its type remapped on 00, its level on 02.
    BlockEntry{EntryKind::Param,
               0x00,
               0,
               {F::Rev2_Rev2Type, F::None, F::None},
               F::Rev2_Rev2Type,
               Differs(5),
               Differs(5),
               false,
               F::Rev1_Rev1Type,
               Differs(10)},
    P(0x20, F::Rev2_Level, kAlways, kNever),
    P(0x02, F::Rev2_Level, kNever, Differs(10)),
    D(0x67, F::Rev2_Filter, 64),
    D(0x66, F::Rev2_Delay, 108),
    D(0x3B, F::Cho1_Level, 90),
    D(0x74, F::Cho1_Delay, 90),
    D(0x75, F::Cho1_Feedback, 20),
    D(0x76, F::Cho1_Rate, 3),
    D(0x77, F::Cho1_Depth, 70),
    D(0x01, F::Cho1_Cho1Type, 0),
    D(0x06, F::Del1_Del1Type, 0),
    P3(0x2A, kDelayVolumes, F::Del1_VolC, Differs(0), Differs(0)),
    P3(0x2A, kDelayVolumes, F::Del1_VolL, Differs(100), Differs(100)),
    P3(0x2A, kDelayVolumes, F::Del1_VolR, Differs(50), Differs(50)),
    P3(0x29, kDelayTimes, F::Del1_DelayC, Differs(24), Differs(24)),
    P3(0x29, kDelayTimes, F::Del1_DelayL, Differs(12), Differs(12)),
    P3(0x29, kDelayTimes, F::Del1_DelayR, Differs(24), Differs(24)),
    D(0x2B, F::Del1_Feedback, 35),
    D(0x2C, F::Del1_Filter, 64),
    D(0x22, F::Dist1_Level, 40),
    D(0x25, F::Dist1_Tone, 90),
    D(0x26, F::Dist1_Resonance, 127),
    D(0x11, F::Dist1_Dist1Type, 0),
    D(0x78, Field::EquLow, 6),
    D(0x79, Field::EquMid, 6),
    D(0x7A, Field::EquHigh, 6),
    P3(0x7D, kBassBoost, Field::Gain, Differs(3), Differs(3)),
    P3(0x7D, kBassBoost, Field::Frequency, Differs(2), Differs(2)),
};

constexpr BlockEntry NDiff(Byte msb, Byte lsb, Field f, Byte def) {
  return N(msb, lsb, f, Differs(def), Differs(def));
}

constexpr std::array kHarmonizerBlock{
    P(0x34, F::Voc_Mode, kAlways, Differs(2)),
    P(0x35, F::Voc_Preset, kAlways, Differs(8)),
    NDiff(0x60, 0x02, F::Voc_DirVol, 80),
    NDiff(0x60, 0x03, F::Voc_VocVol, 127),
    NDiff(0x64, 0x05, F::Voc_VibDepth, 0),
    NDiff(0x64, 0x06, F::Voc_VibRate, 48),
    NDiff(0x64, 0x07, F::Voc_VibDelay, 100),
    NDiff(0x64, 0x14, F::Voc_DireLow, 64),
    NDiff(0x64, 0x15, F::Voc_DireMid, 64),
    NDiff(0x64, 0x16, F::Voc_DireHigh, 88),
    NDiff(0x64, 0x1A, F::Voc_VocLow, 64),
    NDiff(0x64, 0x1B, F::Voc_VocMid, 64),
    NDiff(0x64, 0x1C, F::Voc_VocHigh, 64),
    P(0x57, F::Voc_Reverb, Differs(92), Differs(92), true),
    P(0x58, F::Voc_Reverb, Differs(92), Differs(92)),
    P(0x55, F::Voc_Delay, Differs(0), Differs(0), true),
    P(0x56, F::Voc_Delay, Differs(0), Differs(0)),
    NDiff(0x64, 0x03, F::Voc_Limiter, 127),  // value 0 when off
    D(0x6E, F::Voc_Lead, 0),                 // 7F when on
};

constexpr std::array kVoiceNrpns{
    NDiff(0x01, 0x63, F::TVAAttack, 64),    NDiff(0x01, 0x64, F::TVADecay, 64),
    NDiff(0x01, 0x6B, F::TVASustain, 64),   NDiff(0x01, 0x66, F::TVARelease, 64),
    NDiff(0x01, 0x0A, F::LFODelay, 64),     NDiff(0x01, 0x08, F::LFOVibRate, 64),
    NDiff(0x01, 0x09, F::LFOVibDepth, 64),  NDiff(0x01, 0x20, F::TVFCufOff, 64),
    NDiff(0x01, 0x21, F::TVFResonance, 64),
};

constexpr std::array kFmNrpns{
    NDiff(0x01, 0x30, F::FMAmplitude1, 64),
    NDiff(0x01, 0x31, F::FMAmplitude2, 64),
    NDiff(0x01, 0x32, F::FMAmplitude3, 64),
    NDiff(0x01, 0x33, F::FMAmplitude4, 64),
};

constexpr std::array kVelocityParams{
    D(0x41, F::VFilterOffset_value, 64),
    D(0x40, F::VFilterSlope_value, 64),
    D(0x3F, F::VOffset_value, 64),
    D(0x3E, F::VSlope, 64),
};

constexpr std::array kDrumGroupNrpns{
    NDiff(nrpn::DrumVolume, 0, F::DrumVolume, 126),
    NDiff(nrpn::DrumPan, 0, F::DrumPan, 64),
    NDiff(nrpn::DrumReverb, 0, F::DrumReverb, 64),
    NDiff(nrpn::DrumChorus, 0, F::DrumChorus, 64),
};

constexpr std::array kDrumNoteNrpns{
    N(nrpn::DrumVolume, 0, F::NoteVolume, kAlways, kAlways),
    N(nrpn::DrumPan, 0, F::NotePan, kAlways, kAlways),
    N(nrpn::DrumReverb, 0, F::NoteReverb, kAlways, kAlways),
    N(nrpn::DrumChorus, 0, F::NoteChorus, kAlways, kAlways),
    N(nrpn::NoteCoarse, 0, F::NoteCoarse, kAlways, kAlways),
    N(nrpn::NoteFine, 0, F::NoteFine, kAlways, kAlways),
};

constexpr bool IsVelocityParam(Byte p) {
  return p >= param::VelocitySlope && p <= param::VelocityFilterOffset;
}

}  // namespace

// --- Fields -------------------------------------------------------------------

Byte DefaultOf(Field f) noexcept {
  switch (f) {
    case Field::SongBalance:
      return 110;
    case Field::Rev1Level:
      return 10;
    case Field::Rev2Level:
      return 10;
    case Field::ChoLevel:
      return 127;
    case Field::EquLow:
    case Field::EquMid:
    case Field::EquHigh:
      return 6;
    case Field::Gain:
      return 3;
    case Field::Frequency:
      return 2;
    case Field::Rev1_Level:
      return 10;
    case Field::Rev1_Filter:
    case Field::Rev1_Predelay:
    case Field::Rev1_Decay:
    case Field::Rev1_Delay:
      return 32;
    case Field::Rev1_Rev1Type:
      return 10;
    case Field::Rev2_Level:
      return 10;
    case Field::Rev2_Filter:
      return 64;
    case Field::Rev2_Delay:
      return 108;
    case Field::Rev2_Rev2Type:
      return 5;
    case Field::Cho1_Level:
    case Field::Cho1_Delay:
      return 90;
    case Field::Cho1_Feedback:
      return 20;
    case Field::Cho1_Rate:
      return 3;
    case Field::Cho1_Depth:
      return 70;
    case Field::Cho1_Cho1Type:
      return 0;
    case Field::Del1_VolC:
      return 0;
    case Field::Del1_VolL:
      return 100;
    case Field::Del1_VolR:
      return 50;
    case Field::Del1_DelayC:
      return 24;
    case Field::Del1_DelayL:
      return 12;
    case Field::Del1_DelayR:
      return 24;
    case Field::Del1_Feedback:
      return 35;
    case Field::Del1_Filter:
      return 64;
    case Field::Del1_Del1Type:
      return 0;
    case Field::Dist1_Level:
      return 40;
    case Field::Dist1_Tone:
      return 90;
    case Field::Dist1_Resonance:
      return 127;
    case Field::Dist1_Dist1Type:
      return 0;
    case Field::Voc_Mode:
      return 2;
    case Field::Voc_Preset:
      return 8;
    case Field::Voc_DirVol:
      return 80;
    case Field::Voc_VocVol:
      return 127;
    case Field::Voc_VibDepth:
      return 0;
    case Field::Voc_VibRate:
      return 48;
    case Field::Voc_VibDelay:
      return 100;
    case Field::Voc_DireHigh:
      return 88;
    case Field::Voc_Reverb:
      return 92;
    case Field::Voc_Delay:
      return 0;
    case Field::Voc_PartAss:
      return 10;
    case Field::Voc_Limiter:
      return 127;
    case Field::Voc_Lead:
      return 0;
    case Field::Volume:
      return 100;
    case Field::ProgCh:
    case Field::Bank:
    case Field::Modulation:
    case Field::Rotor:
    case Field::Distorsor:
    case Field::Delay:
      return 0;
    case Field::Expression:
      return 127;
    case Field::DrumVolume:
    case Field::NoteVolume:
      return 126;
    case Field::None:
    case Field::Count_:
      return 0;
    default:
      return 64;  // pan, sends, envelope, vibrato, filter, FM, velocity, the rest of Voc
  }
}

InitRule InitRuleOf(Field f) noexcept {
  switch (f) {
    case Field::Modulation:
      return InitRule::MarkedWhenRead;
    case Field::FMAmplitude1:
    case Field::FMAmplitude2:
    case Field::FMAmplitude3:
    case Field::FMAmplitude4:
    case Field::VFilterOffset_value:
    case Field::VFilterSlope_value:
    case Field::VOffset_value:
    case Field::VSlope:
    case Field::Voc_Limiter:
    case Field::Voc_Lead:
      return InitRule::Default;
    default:
      return ScopeOf(f) == FieldScope::DrumNote ? InitRule::Default : InitRule::Marked;
  }
}

Byte GetField(Field f, int index, Source source) {
  switch (ScopeOf(f)) {
    case FieldScope::Song:
      if (f == Field::Voc_Limiter) return Voc.Limiter ? 127 : 0;
      if (f == Field::Voc_Lead) return Voc.Lead ? 127 : 0;
      return *SongFieldPtr(f);
    case FieldScope::Part: {
      TParte& p = PartOf(index, source);
      if (f == Field::Bank) return p.Bank;
      if (f == Field::ProgCh) return p.ProgCh;
      return *PartBytePtr(p, f);
    }
    case FieldScope::DrumGroup:
      return *DrumGroupBytePtr(DrumGroupOf(index, source), f);
    case FieldScope::DrumNote:
      return *DrumNoteBytePtr(DrumNotePar[index], f);
    case FieldScope::None:
      break;
  }
  return 0;
}

void SetField(Field f, int index, Byte value) {
  switch (ScopeOf(f)) {
    case FieldScope::Song:
      if (f == Field::Voc_Limiter) {
        Voc.Limiter = (value == 127);
      } else if (f == Field::Voc_Lead) {
        Voc.Lead = (value == 127);
      } else {
        *SongFieldPtr(f) = value;
      }
      return;
    case FieldScope::Part: {
      TParte& p = Parte[index];
      if (f == Field::Bank) {
        p.Bank = value;
      } else if (f == Field::ProgCh) {
        p.ProgCh = value;
      } else {
        *PartBytePtr(p, f) = value;
      }
      return;
    }
    case FieldScope::DrumGroup:
      *DrumGroupBytePtr(DrumGroupOf(index, Source::Edited), f) = value;
      return;
    case FieldScope::DrumNote:
      *DrumNoteBytePtr(DrumNotePar[index], f) = value;
      return;
    case FieldScope::None:
      return;
  }
}

// --- Parameter messages ---------------------------------------------------------

std::span<const ParamRow> ParamRows() noexcept {
  return kParamRows;
}

const ParamRow* FindParamRow(Byte p) noexcept {
  if (p >= kRowIndex.size() || kRowIndex[p] < 0) return nullptr;
  return &kParamRows[static_cast<std::size_t>(kRowIndex[p])];
}

int MinDataBytes(Form form) noexcept {
  switch (form) {
    case Form::Value1:
    case Form::Initialisation:
    case Form::Remix:
      return 1;
    case Form::Value2:
    case Form::Routing:
    case Form::PartMode:
    case Form::HarmonizerPart:
    case Form::Velocity:
      return 2;
    case Form::Value3:
      return 3;
    case Form::Scale:
      return 12;
    case Form::Opaque:
      return 0;
  }
  return 0;
}

std::string SysExMessage::ContainerText() const {
  const auto bytes = AfterF0();
  return std::string(bytes.begin(), bytes.end());
}

bool SysExMessage::Append(std::span<const Byte> bytes) noexcept {
  if (bytes.size() > kCapacity - size_) {
    size_ = 0;
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += bytes.size();
  return true;
}

SysExMessage BuildParam(Byte p, std::span<const Byte> data, Byte x) noexcept {
  SysExMessage m;
  const std::array<Byte, 5> head{kSysExStart, kMakerId, kModelId, static_cast<Byte>(p & kDataMask),
                                 static_cast<Byte>(x & kDataMask)};
  if (data.size() + head.size() + 1 > SysExMessage::kCapacity) return m;
  m.Append(head);
  for (const Byte d : data) {
    const Byte b = d & kDataMask;
    m.Append({&b, 1});
  }
  const Byte end = kSysExEnd;
  m.Append({&end, 1});
  return m;
}

SysExMessage BuildParam(Byte p, std::initializer_list<Byte> data, Byte x) noexcept {
  return BuildParam(p, std::span<const Byte>(data.begin(), data.size()), x);
}

std::optional<Byte> ScalePartByte(Byte arabScalePart) noexcept {
  if (arabScalePart == 0) return Byte{0x7F};
  if (arabScalePart >= 1 && arabScalePart <= 9) return static_cast<Byte>(arabScalePart - 1);
  if (arabScalePart >= 11 && arabScalePart <= 16) return static_cast<Byte>(arabScalePart - 1);
  return std::nullopt;
}

std::optional<Byte> ScalePartIndex(Byte x) noexcept {
  if (x == 0x7F) return Byte{0};
  if (x <= 0x08) return static_cast<Byte>(x + 1);
  if (x >= 0x0A && x <= 0x0F) return static_cast<Byte>(x + 1);
  return std::nullopt;
}

std::array<Byte, 12> ScaleValues(const TAlterazioni& scale) noexcept {
  std::array<Byte, 12> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = scale.NotaAlterata[i] ? scale.ValoreAlterazione[i] : kUntuned;
  }
  return values;
}

std::optional<SysExMessage> BuildScale(Byte arabScalePart, const std::array<Byte, 12>& values) noexcept {
  const auto x = ScalePartByte(arabScalePart);
  if (!x) return std::nullopt;
  return BuildParam(param::ScaleTuning, values, *x);
}

SysExMessage BuildRouting(int part, Byte routingValue) noexcept {
  return BuildParam(param::EffectRouting, {static_cast<Byte>(part + 15), routingValue});
}

SysExMessage BuildVelocity(Byte p, int part, Byte value) noexcept {
  return BuildParam(p, {static_cast<Byte>(part + 16), value});
}

SysExMessage BuildPartMode(int part, bool drum) noexcept {
  return BuildParam(param::PartMode, {static_cast<Byte>(part - 1), static_cast<Byte>(drum ? 1 : 0)});
}

SysExMessage BuildHarmonizerPart(int part, bool on) noexcept {
  return BuildParam(param::HarmonizerPart, {static_cast<Byte>(part - 1), static_cast<Byte>(on ? 1 : 0)});
}

SysExMessage BuildInit(Byte value) noexcept {
  return BuildParam(param::Initialisation, {value});
}

SysExMessage BuildRemixStyle(Byte bank, Byte program, Byte variation) noexcept {
  return BuildParam(param::DrumRemix, {0x01, bank, program, variation});
}

SysExMessage BuildRemixArranger(int variation) noexcept {
  if (variation < 0 || variation > 3) return {};
  return BuildParam(param::DrumRemix, {static_cast<Byte>(0x04 + variation)});
}

SysExMessage BuildRemixFill(int fill) noexcept {
  if (fill < 1 || fill > 4) return {};
  return BuildParam(param::DrumRemix, {static_cast<Byte>(0x08 + fill - 1)});
}

SysExMessage BuildRemixMute(int which) noexcept {
  switch (which) {
    case 1:
      return BuildParam(param::DrumRemix, {0x0C, 0x00});
    case 2:
      return BuildParam(param::DrumRemix, {0x02});
    case 3:
      return BuildParam(param::DrumRemix, {0x03});
    default:
      return {};
  }
}

namespace {

bool StartsWith(std::span<const Byte> s, std::initializer_list<Byte> prefix) {
  return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin());
}

}  // namespace

ParsedSysEx ParseSysEx(std::span<const Byte> s) noexcept {
  ParsedSysEx r;
  if (StartsWith(s, {0x7E, 0x7F, 0x09, 0x01})) {
    r.kind = SysExKind::GmSystemOn;
    return r;
  }
  if (s.size() >= 8 && s[0] == 0x41 &&
      std::equal(kGsReset.begin() + 3, kGsReset.begin() + 9, s.begin() + 2)) {
    r.kind = SysExKind::GsReset;
    return r;
  }
  if (!StartsWith(s, {kMakerId, kModelId}) || s.size() < 4) return r;

  const Byte p = s[2];
  const Byte x = s[3];
  if (p > kDataMask || x > kDataMask) return r;
  const ParamRow* row = FindParamRow(p);
  if (row == nullptr || row->read == ReadRule::NotRead) return r;

  // The data bytes run to F7 (or the end); nothing may follow F7, and every data
  // byte must be a data byte.
  std::size_t i = 4;
  for (; i < s.size() && s[i] != kSysExEnd; ++i) {
    if (s[i] > kDataMask) return r;
    if (r.count < static_cast<int>(r.d.size())) r.d[static_cast<std::size_t>(r.count++)] = s[i];
  }
  if (i + 1 < s.size()) return r;
  if (r.count < MinDataBytes(row->form)) return r;

  switch (row->form) {
    case Form::Scale: {
      const auto index = ScalePartIndex(x);
      if (!index) return r;
      r.scalePart = *index;
      break;
    }
    case Form::Routing:
      if (r.d[0] < 16 || r.d[0] > 31) return r;
      r.part = r.d[0] - 15;
      break;
    case Form::Velocity:
      if (r.d[0] == 0 || r.d[0] > 32) return r;
      r.part = r.d[0] > 16 ? r.d[0] - 16 : r.d[0];
      break;
    case Form::PartMode:
    case Form::HarmonizerPart:
      if (r.d[0] > 15) return r;
      r.part = r.d[0] + 1;
      break;
    default:
      break;
  }
  r.kind = SysExKind::Param;
  r.row = row;
  r.p = p;
  r.x = x;
  return r;
}

ParsedSysEx ParseSysEx(std::string_view s) noexcept {
  return ParseSysEx(std::span<const Byte>(reinterpret_cast<const Byte*>(s.data()), s.size()));
}

// --- NRPNs and controllers ------------------------------------------------------

ChannelMessage BuildCC(int channel, Byte controller, Byte value) noexcept {
  return {static_cast<Byte>(0xB0 | (channel & 0x0F)), static_cast<Byte>(controller & kDataMask),
          static_cast<Byte>(value & kDataMask)};
}

ChannelMessage BuildProgram(int channel, Byte program) noexcept {
  return {static_cast<Byte>(0xC0 | (channel & 0x0F)), static_cast<Byte>(program & kDataMask), 0};
}

NrpnTriple BuildNrpn(int channel, Byte msb, Byte lsb, Byte value) noexcept {
  return {BuildCC(channel, cc::NrpnMsb, msb), BuildCC(channel, cc::NrpnLsb, lsb),
          BuildCC(channel, cc::DataEntry, value)};
}

std::optional<NrpnTarget> FindNrpn(Byte msb, Byte lsb) noexcept {
  const int groups = PROGRAM_CONFIG == 2 ? kDrumGroups1 + kDrumGroups2 : kDrumGroups1;
  for (const auto& [groupMsb, field] : kDrumGroupMsb) {
    if (msb == groupMsb && lsb >= 1 && lsb <= groups) return NrpnTarget{field, lsb, ReadRule::First};
  }
  for (const auto& [noteMsb, field] : kDrumNoteMsb) {
    if (msb == noteMsb && lsb >= 1 && lsb <= kDrumNotes) return NrpnTarget{field, lsb, ReadRule::StaysStores};
  }
  for (const NrpnRow& row : kNrpnRows) {
    if (row.msb == msb && row.lsb == lsb) return NrpnTarget{row.field, 0, row.read};
  }
  return std::nullopt;
}

std::optional<NrpnNumber> NrpnOf(Field f, int index) noexcept {
  switch (ScopeOf(f)) {
    case FieldScope::DrumGroup:
      if (index < 1 || index > kDrumGroups1 + kDrumGroups2) return std::nullopt;
      for (const auto& [msb, field] : kDrumGroupMsb) {
        if (field == f) return NrpnNumber{msb, static_cast<Byte>(index)};
      }
      return std::nullopt;
    case FieldScope::DrumNote:
      if (index < 1 || index > kDrumNotes) return std::nullopt;
      for (const auto& [msb, field] : kDrumNoteMsb) {
        if (field == f) return NrpnNumber{msb, static_cast<Byte>(index)};
      }
      return std::nullopt;
    default:
      for (const NrpnRow& row : kNrpnRows) {
        if (row.field == f) return NrpnNumber{row.msb, row.lsb};
      }
      return std::nullopt;
  }
}

std::optional<Field> FirstControllerField(Byte controller) noexcept {
  switch (controller) {
    case cc::Bank:
      return Field::Bank;
    case cc::Volume:
      return Field::Volume;
    case cc::Pan:
      return Field::Pan;
    case cc::Expression:
      return Field::Expression;
    case cc::Reverb:
      return Field::Reverb;
    case cc::Chorus:
      return Field::Chorus;
    default:
      return std::nullopt;
  }
}

// --- Blocks ---------------------------------------------------------------------

std::span<const BlockEntry> EffectBlock() noexcept {
  return kEffectBlock;
}
std::span<const BlockEntry> HarmonizerBlock() noexcept {
  return kHarmonizerBlock;
}
std::span<const BlockEntry> VoiceNrpns() noexcept {
  return kVoiceNrpns;
}
std::span<const BlockEntry> FmNrpns() noexcept {
  return kFmNrpns;
}
std::span<const BlockEntry> VelocityParams() noexcept {
  return kVelocityParams;
}
std::span<const BlockEntry> DrumGroupNrpns() noexcept {
  return kDrumGroupNrpns;
}
std::span<const BlockEntry> DrumNoteNrpns() noexcept {
  return kDrumNoteNrpns;
}

SysExMessage BuildEntryParam(const BlockEntry& e, int index, Source source) noexcept {
  if (e.kind != EntryKind::Param) return {};
  if (IsVelocityParam(e.number)) return BuildVelocity(e.number, index, GetField(e.values[0], index, source));
  std::array<Byte, 3> data{};
  std::size_t n = 0;
  for (const Field f : e.values) {
    if (f == Field::None) break;
    const Byte v = GetField(f, index, source);
    data[n++] = (f == Field::Rev2_Rev2Type) ? Rev2TypeByte(v) : v;
  }
  return BuildParam(e.number, std::span<const Byte>(data.data(), n));
}

NrpnTriple BuildEntryNrpn(const BlockEntry& e, int channel, int index, Source source) noexcept {
  const FieldScope scope = ScopeOf(e.values[0]);
  const bool indexedLsb = scope == FieldScope::DrumGroup || scope == FieldScope::DrumNote;
  const Byte lsb = indexedLsb ? static_cast<Byte>(index) : e.lsb;
  return BuildNrpn(channel, e.number, lsb, GetField(e.values[0], index, source));
}

std::optional<EntryMessage> DueEntryMessage(const BlockEntry& e, BlockUser user, int channel, int index,
                                            Source source) {
  // Song-wide fields have no index.
  const int i = ScopeOf(e.test) == FieldScope::Song ? 0 : index;
  const Condition& condition = user == BlockUser::Writer ? e.write : e.send;
  const bool also =
      user == BlockUser::Writer && e.alsoTest != Field::None &&
      e.alsoWrite.Holds(GetField(e.alsoTest, ScopeOf(e.alsoTest) == FieldScope::Song ? 0 : index, source));
  if (!condition.Holds(GetField(e.test, i, source)) && !also) return std::nullopt;
  if (e.kind == EntryKind::Param) return EntryMessage{EntryKind::Param, BuildEntryParam(e, i, source)};
  return EntryMessage{EntryKind::Nrpn, {}, BuildEntryNrpn(e, channel, i, source)};
}

std::optional<SysExMessage> ScaleTuningMessage() noexcept {
  if (PROGRAM_CONFIG == 0) return std::nullopt;
  const std::array<Byte, 12> values = ScaleValues(Alterazioni);
  if (std::all_of(values.begin(), values.end(), [](Byte v) { return v == kUntuned; })) return std::nullopt;
  return BuildScale(ArabScalePart, values);
}

std::optional<int> HarmonizerPart() noexcept {
  const int part = Voc.PartAss;
  if (part == kNoHarmonizerPart || part < 1 || part > kParts) return std::nullopt;
  return part;
}

}  // namespace engine
