/*
 * Ties each value of the global sound model to the MIDI message that carries it, in both
 * directions. One table says where a field is stored and what its default is; others join fields
 * to parameter numbers, NRPN numbers and set-up block entries. Incoming bytes go through
 * ParseSysEx or FindNrpn, which name the target but change nothing in the model; SetField does the
 * writing. Going out, DueEntryMessage tests a block entry against the model through GetField and
 * builds the message if it is due. Inizializza_Valori_Parti resets the model from the same
 * defaults that most entry conditions compare with, so table and conditions cannot drift apart.
 */
#include "engine/ParamMap.h"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

// MIDI data bytes have seven bits. Builders use this as a mask, so 0x85 goes out as 0x05;
// ParseSysEx uses it as an upper limit and refuses a larger byte instead of trimming it.
constexpr Byte kDataMask = 0x7F;

// --- The fields -----------------------------------------------------------------

// One row per field, in the order of Field: where the model keeps the field's
// byte and its default. Bank and ProgCh (shared with the timer thread) and the
// harmonizer's two switches are not plain bytes: their rows name no member and
// GetField and SetField handle them apart.
struct FieldRow {
  // Repeats what the row's position already says, so that RowsMatchFields can catch a row in the
  // wrong place.
  Field field;
  FieldScope scope;                    // whose member the row names; None: handled apart
  // The four helpers Song, Part, Group and Note each set one of these four pointers and leave the
  // rest null; Apart leaves all four null. Reading through the wrong one would dereference null,
  // so the access must follow the field's scope.
  Byte* song = nullptr;                // a song-wide byte
  Byte TParte::*part = nullptr;        // a byte of each part
  Byte TParteDrum::*group = nullptr;   // a byte of each drum group
  Byte TDrumNotePar::*note = nullptr;  // a byte of each drum note
  // Filled for the rows handled apart as well, since the default is looked up here whatever way
  // the value itself is reached.
  Byte def = 0;
};

// Only the address of the member is taken, never its value. The address of a global is a constant
// expression, which lets the table be built at compile time although the model changes at run
// time.
constexpr FieldRow Song(Field f, Byte& member, Byte def) {
  return {f, FieldScope::Song, &member, nullptr, nullptr, nullptr, def};
}
constexpr FieldRow Part(Field f, Byte TParte::*member, Byte def) {
  return {f, FieldScope::Part, nullptr, member, nullptr, nullptr, def};
}
constexpr FieldRow Group(Field f, Byte TParteDrum::*member, Byte def) {
  return {f, FieldScope::DrumGroup, nullptr, nullptr, member, nullptr, def};
}
constexpr FieldRow Note(Field f, Byte TDrumNotePar::*member, Byte def) {
  return {f, FieldScope::DrumNote, nullptr, nullptr, nullptr, member, def};
}
// Stores scope None although ScopeOf still gives the field's real scope. GetField and SetField
// switch on ScopeOf and must test these fields by name before they touch a pointer of the row.
constexpr FieldRow Apart(Field f, Byte def) {
  return {f, FieldScope::None, nullptr, nullptr, nullptr, nullptr, def};
}

using F = Field;

// A field's enum value is its index here, so a new field needs its row at the same position as in
// Field. The array takes its length from the number of rows.
constexpr std::array kFields{
    Apart(F::None, 0),
    Song(F::SongBalance, GV.SongBalance, 110),
    Song(F::Rev1Level, GV.Rev1Level, 10),
    Song(F::Rev2Level, GV.Rev2Level, 10),
    Song(F::ChoLevel, GV.ChoLevel, 127),
    Song(F::EquLow, GV.EquLow, 6),
    Song(F::EquMid, GV.EquMid, 6),
    Song(F::EquHigh, GV.EquHigh, 6),
    Song(F::Gain, GV.Gain, 3),
    Song(F::Frequency, GV.Frequency, 2),
    Song(F::Rev1_Level, GV.Rev1.Level, 10),
    Song(F::Rev1_Filter, GV.Rev1.Filter, 32),
    Song(F::Rev1_Predelay, GV.Rev1.Predelay, 32),
    Song(F::Rev1_Decay, GV.Rev1.Decay, 32),
    Song(F::Rev1_Delay, GV.Rev1.Delay, 32),
    Song(F::Rev1_Rev1Type, GV.Rev1.Rev1Type, 10),
    Song(F::Rev2_Level, GV.Rev2.Level, 10),
    Song(F::Rev2_Filter, GV.Rev2.Filter, 64),
    Song(F::Rev2_Delay, GV.Rev2.Delay, 108),
    Song(F::Rev2_Rev2Type, GV.Rev2.Rev2Type, 5),
    Song(F::Cho1_Level, GV.Cho1.Level, 90),
    Song(F::Cho1_Delay, GV.Cho1.Delay, 90),
    Song(F::Cho1_Feedback, GV.Cho1.Feedback, 20),
    Song(F::Cho1_Rate, GV.Cho1.Rate, 3),
    Song(F::Cho1_Depth, GV.Cho1.Depth, 70),
    Song(F::Cho1_Cho1Type, GV.Cho1.Cho1Type, 0),
    Song(F::Del1_VolC, GV.Del1.VolC, 0),
    Song(F::Del1_VolL, GV.Del1.VolL, 100),
    Song(F::Del1_VolR, GV.Del1.VolR, 50),
    Song(F::Del1_DelayC, GV.Del1.DelayC, 24),
    Song(F::Del1_DelayL, GV.Del1.DelayL, 12),
    Song(F::Del1_DelayR, GV.Del1.DelayR, 24),
    Song(F::Del1_Feedback, GV.Del1.Feedback, 35),
    Song(F::Del1_Filter, GV.Del1.Filter, 64),
    Song(F::Del1_Del1Type, GV.Del1.Del1Type, 0),
    Song(F::Dist1_Level, GV.Dist1.Level, 40),
    Song(F::Dist1_Tone, GV.Dist1.Tone, 90),
    Song(F::Dist1_Resonance, GV.Dist1.Resonance, 127),
    Song(F::Dist1_Dist1Type, GV.Dist1.Dist1Type, 0),
    Song(F::Voc_Mode, GV.Voc.Mode, 2),
    Song(F::Voc_Preset, GV.Voc.Preset, 8),
    Song(F::Voc_DirVol, GV.Voc.DirVol, 80),
    Song(F::Voc_VocVol, GV.Voc.VocVol, 127),
    Song(F::Voc_VibDepth, GV.Voc.VibDepth, 0),
    Song(F::Voc_VibRate, GV.Voc.VibRate, 48),
    Song(F::Voc_VibDelay, GV.Voc.VibDelay, 100),
    Song(F::Voc_DireLow, GV.Voc.DireLow, 64),
    Song(F::Voc_DireMid, GV.Voc.DireMid, 64),
    Song(F::Voc_DireHigh, GV.Voc.DireHigh, 88),
    Song(F::Voc_VocLow, GV.Voc.VocLow, 64),
    Song(F::Voc_VocMid, GV.Voc.VocMid, 64),
    Song(F::Voc_VocHigh, GV.Voc.VocHigh, 64),
    Song(F::Voc_Reverb, GV.Voc.Reverb, 92),
    Song(F::Voc_Delay, GV.Voc.Delay, 0),
    Song(F::Voc_PartAss, GV.Voc.PartAss, 10),
    Apart(F::Voc_Limiter, 127),
    Apart(F::Voc_Lead, 0),
    Part(F::Volume, &TParte::Volume, 100),
    Part(F::Pan, &TParte::Pan, 64),
    Part(F::Reverb, &TParte::Reverb, 64),
    Part(F::Chorus, &TParte::Chorus, 64),
    Apart(F::ProgCh, 0),
    Apart(F::Bank, 0),
    Part(F::Expression, &TParte::Expression, 127),
    Part(F::Modulation, &TParte::Modulation, 0),
    Part(F::Rotor, &TParte::Rotor, 0),
    Part(F::Distorsor, &TParte::Distorsor, 0),
    Part(F::Delay, &TParte::Delay, 0),
    Part(F::TVAAttack, &TParte::TVAAttack, 64),
    Part(F::TVADecay, &TParte::TVADecay, 64),
    Part(F::TVASustain, &TParte::TVASustain, 64),
    Part(F::TVARelease, &TParte::TVARelease, 64),
    Part(F::LFODelay, &TParte::LFODelay, 64),
    Part(F::LFOVibRate, &TParte::LFOVibRate, 64),
    Part(F::LFOVibDepth, &TParte::LFOVibDepth, 64),
    Part(F::TVFCufOff, &TParte::TVFCufOff, 64),
    Part(F::TVFResonance, &TParte::TVFResonance, 64),
    Part(F::FMAmplitude1, &TParte::FMAmplitude1, 64),
    Part(F::FMAmplitude2, &TParte::FMAmplitude2, 64),
    Part(F::FMAmplitude3, &TParte::FMAmplitude3, 64),
    Part(F::FMAmplitude4, &TParte::FMAmplitude4, 64),
    Part(F::VFilterOffset_value, &TParte::VFilterOffset_value, 64),
    Part(F::VFilterSlope_value, &TParte::VFilterSlope_value, 64),
    Part(F::VOffset_value, &TParte::VOffset_value, 64),
    Part(F::VSlope, &TParte::VSlope, 64),
    Group(F::DrumVolume, &TParteDrum::Volume, 126),
    Group(F::DrumPan, &TParteDrum::Pan, 64),
    Group(F::DrumReverb, &TParteDrum::Reverb, 64),
    Group(F::DrumChorus, &TParteDrum::Chorus, 64),
    Note(F::NoteVolume, &TDrumNotePar::Volume, 126),
    Note(F::NotePan, &TDrumNotePar::Pan, 64),
    Note(F::NoteReverb, &TDrumNotePar::Reverb, 64),
    Note(F::NoteChorus, &TDrumNotePar::Chorus, 64),
    Note(F::NoteCoarse, &TDrumNotePar::Coarse, 64),
    Note(F::NoteFine, &TDrumNotePar::Fine, 64),
};

// Every field has its row, in its place, naming a member of its own scope
// unless it is handled apart.
constexpr bool RowsMatchFields() {
  // A field added to the enum without a row here stops the build at this test.
  if (kFields.size() != static_cast<std::size_t>(Field::Count_)) return false;
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    const FieldRow& r = kFields[i];
    if (r.field != static_cast<Field>(i)) return false;
    // This list has to agree with the branches by name in GetField and SetField. A field added
    // here without such a branch would be read through a null pointer.
    const bool apart = r.field == F::None || r.field == F::Voc_Limiter || r.field == F::Voc_Lead ||
                       r.field == F::Bank || r.field == F::ProgCh;
    if (r.scope != (apart ? FieldScope::None : ScopeOf(r.field))) return false;
  }
  return true;
}
static_assert(RowsMatchFields());

// Does no range check: f must be below Count_, since Count_ itself is one past the last row.
constexpr const FieldRow& RowOf(Field f) {
  return kFields[static_cast<std::size_t>(f)];
}

// Count_ and anything above it give 0 instead of reading past the table.
constexpr Byte FieldDefault(Field f) {
  return f < Field::Count_ ? RowOf(f).def : 0;
}

// The part number is used as the index as it stands, and the model counts parts from 1. Nothing
// checks the range, so the caller must.
TParte& PartOf(int part, Source source) {
  return source == Source::Held ? Header_Parte[part] : Parte[part];
}

// Group numbers run on through two arrays that each start at 1. Number kDrumGroups1 is the last
// one of the first array, and kDrumGroups1 + 1 becomes index 1 of the second.
TParteDrum& DrumGroupOf(int group, Source source) {
  if (group > kDrumGroups1) {
    return source == Source::Held ? Header_ParteDrum2[group - kDrumGroups1]
                                  : ParteDrum2[group - kDrumGroups1];
  }
  return source == Source::Held ? Header_ParteDrum[group] : ParteDrum[group];
}

// --- The parameter rows -------------------------------------------------------

constexpr Byte kRWSL = kUserReader | kUserWriter | kUserSender | kUserLive;
// The same set without the sender. It marks, among others, the reverb 1 numbers 5F, 68, 69 and 6A,
// whose entries in kEffectBlock are likewise written but never sent.
constexpr Byte kRWL = kUserReader | kUserWriter | kUserLive;

// For forms with at most one field. Rows with two or three values are spelled out as ParamRow in
// the table, because their order is the order of the data bytes.
constexpr ParamRow Row(Byte p, Form form, Field f0, ReadRule read, Byte users, Field mirror = Field::None) {
  return {p, form, {f0, Field::None, Field::None}, mirror, read, users};
}

using RR = ReadRule;

// Says how each parameter number is read. Two numbers may lead to one field: 55 and 56 both give
// Voc_Delay, 57 and 58 both give Voc_Reverb. Number 00 is read as the reverb 2 type, although
// kEffectBlock also writes the reverb 1 type on it. Rows with NotRead are refused by ParseSysEx.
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
  // Zero cannot mean "no row", because it is the index of the row for parameter 00.
  index.fill(-1);
  // This runs at compile time, so a parameter number above 7F would index outside the array and
  // fail the build.
  for (std::size_t i = 0; i < kParamRows.size(); ++i) index[kParamRows[i].p] = static_cast<int>(i);
  return index;
}();

// Keeps the rows in ascending order for callers that walk ParamRows. FindParamRow does not depend
// on it, as it goes through kRowIndex.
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
// The first four MSBs also stand in the group table, so MSB alone does not tell a group from a
// note; FindNrpn settles it by the LSB. Coarse and fine exist for notes only.
constexpr std::array kDrumNoteMsb{
    std::pair{nrpn::DrumVolume, F::NoteVolume}, std::pair{nrpn::DrumPan, F::NotePan},
    std::pair{nrpn::DrumReverb, F::NoteReverb}, std::pair{nrpn::DrumChorus, F::NoteChorus},
    std::pair{nrpn::NoteCoarse, F::NoteCoarse}, std::pair{nrpn::NoteFine, F::NoteFine}};

// --- The set-up blocks --------------------------------------------------------

constexpr BlockEntry P(Byte p, Field f, Condition w, Condition s, bool paired = false) {
  // The field that is tested is also the one whose value goes into the message.
  return {EntryKind::Param, p, 0, {f, F::None, F::None}, f, w, s, paired};
}
// The tested field is given apart from the values because one message carries several of them, and
// a change in any one has to be able to trigger it.
constexpr BlockEntry P3(Byte p, std::array<Field, 3> values, Field test, Condition w, Condition s) {
  return {EntryKind::Param, p, 0, values, test, w, s, false};
}
// Drum entries pass LSB 0 here; BuildEntryNrpn puts the group or note number in its place.
constexpr BlockEntry N(Byte msb, Byte lsb, Field f, Condition w, Condition s) {
  return {EntryKind::Nrpn, msb, lsb, {f, F::None, F::None}, f, w, s, false};
}
// Written and sent when the field differs from its default.
constexpr Condition NotDefault(Field f) {
  // The default is fixed into the condition at compile time. For Cho1_Rate, whose default is 3, a
  // stored 3 yields no message and a stored 4 does.
  return Differs(FieldDefault(f));
}
// Written and sent under the same condition. In the blocks below, paired is set on the first of
// two neighbouring entries that carry the same field: 57 before 58, and 55 before 56.
constexpr BlockEntry D(Byte p, Field f, bool paired = false) {
  return P(p, f, NotDefault(f), NotDefault(f), paired);
}
constexpr BlockEntry D3(Byte p, std::array<Field, 3> values, Field test) {
  return P3(p, values, test, NotDefault(test), NotDefault(test));
}

// The order centre, left, right is the order of the data bytes and must match the row for 2A in
// kParamRows. Otherwise a value that was written would be read back into another field.
constexpr std::array<Field, 3> kDelayVolumes{F::Del1_VolC, F::Del1_VolL, F::Del1_VolR};
constexpr std::array<Field, 3> kDelayTimes{F::Del1_DelayC, F::Del1_DelayL, F::Del1_DelayR};
// The closing None ends the data after two bytes, which fits the Value2 form of 7D.
constexpr std::array<Field, 3> kBassBoost{Field::Gain, Field::Frequency, F::None};

// The order matters where two entries share a number. Take a reverb 1 type of 4 and a reverb 2
// type at its default: the first entry on 00 writes 4, and the second is then written too, because
// it also tests the reverb 1 type. So the last 00 in a song carries the reverb 2 type, as the
// reader expects. Reverb 2's level is written on 20 but sent on 02. The three entries on 2A test
// one volume each, and each carries all three.
constexpr std::array kEffectBlock{
    D(0x1D, Field::SongBalance),
    // Reverb 1: written into songs, not sent before playback.
    P(0x02, F::Rev1_Level, NotDefault(F::Rev1_Level), kNever),
    P(0x68, F::Rev1_Filter, NotDefault(F::Rev1_Filter), kNever),
    P(0x69, F::Rev1_Predelay, NotDefault(F::Rev1_Predelay), kNever),
    P(0x5F, F::Rev1_Delay, NotDefault(F::Rev1_Delay), kNever),
    P(0x6A, F::Rev1_Decay, NotDefault(F::Rev1_Decay), kNever),
    P(0x00, F::Rev1_Rev1Type, NotDefault(F::Rev1_Rev1Type), kNever),
    // Reverb 2 goes on the same numbers: its type remapped on 00, its level on 02.
    BlockEntry{EntryKind::Param,
               0x00,
               0,
               {F::Rev2_Rev2Type, F::None, F::None},
               F::Rev2_Rev2Type,
               NotDefault(F::Rev2_Rev2Type),
               NotDefault(F::Rev2_Rev2Type),
               false,
               F::Rev1_Rev1Type,
               NotDefault(F::Rev1_Rev1Type)},
    P(0x20, F::Rev2_Level, kAlways, kNever),
    P(0x02, F::Rev2_Level, kNever, NotDefault(F::Rev2_Level)),
    D(0x67, F::Rev2_Filter),
    D(0x66, F::Rev2_Delay),
    D(0x3B, F::Cho1_Level),
    D(0x74, F::Cho1_Delay),
    D(0x75, F::Cho1_Feedback),
    D(0x76, F::Cho1_Rate),
    D(0x77, F::Cho1_Depth),
    D(0x01, F::Cho1_Cho1Type),
    D(0x06, F::Del1_Del1Type),
    D3(0x2A, kDelayVolumes, F::Del1_VolC),
    D3(0x2A, kDelayVolumes, F::Del1_VolL),
    D3(0x2A, kDelayVolumes, F::Del1_VolR),
    D3(0x29, kDelayTimes, F::Del1_DelayC),
    D3(0x29, kDelayTimes, F::Del1_DelayL),
    D3(0x29, kDelayTimes, F::Del1_DelayR),
    D(0x2B, F::Del1_Feedback),
    D(0x2C, F::Del1_Filter),
    D(0x22, F::Dist1_Level),
    D(0x25, F::Dist1_Tone),
    D(0x26, F::Dist1_Resonance),
    D(0x11, F::Dist1_Dist1Type),
    D(0x78, Field::EquLow),
    D(0x79, Field::EquMid),
    D(0x7A, Field::EquHigh),
    D3(0x7D, kBassBoost, Field::Gain),
    D3(0x7D, kBassBoost, Field::Frequency),
};

constexpr BlockEntry NDiff(Byte msb, Byte lsb, Field f) {
  return N(msb, lsb, f, NotDefault(f), NotDefault(f));
}

// Mode and preset are written into every song that gets this block, even at their defaults of 2
// and 8, but are sent only when they differ from them. The other entries use one condition for
// both.
constexpr std::array kHarmonizerBlock{
    P(0x34, F::Voc_Mode, kAlways, NotDefault(F::Voc_Mode)),
    P(0x35, F::Voc_Preset, kAlways, NotDefault(F::Voc_Preset)),
    NDiff(0x60, 0x02, F::Voc_DirVol),
    NDiff(0x60, 0x03, F::Voc_VocVol),
    NDiff(0x64, 0x05, F::Voc_VibDepth),
    NDiff(0x64, 0x06, F::Voc_VibRate),
    NDiff(0x64, 0x07, F::Voc_VibDelay),
    NDiff(0x64, 0x14, F::Voc_DireLow),
    NDiff(0x64, 0x15, F::Voc_DireMid),
    NDiff(0x64, 0x16, F::Voc_DireHigh),
    NDiff(0x64, 0x1A, F::Voc_VocLow),
    NDiff(0x64, 0x1B, F::Voc_VocMid),
    NDiff(0x64, 0x1C, F::Voc_VocHigh),
    D(0x57, F::Voc_Reverb, true),
    D(0x58, F::Voc_Reverb),
    D(0x55, F::Voc_Delay, true),
    D(0x56, F::Voc_Delay),
    NDiff(0x64, 0x03, F::Voc_Limiter),  // value 0 when off
    D(0x6E, F::Voc_Lead),               // 7F when on
};

// These are values of a part, yet the number holds no part: index selects the part whose value is
// read, while the channel alone tells the receiver whom it is for. The LSBs must agree with
// kNrpnRows for the values to be read back into the same fields.
constexpr std::array kVoiceNrpns{
    NDiff(0x01, 0x63, F::TVAAttack),   NDiff(0x01, 0x64, F::TVADecay),  NDiff(0x01, 0x6B, F::TVASustain),
    NDiff(0x01, 0x66, F::TVARelease),  NDiff(0x01, 0x0A, F::LFODelay),  NDiff(0x01, 0x08, F::LFOVibRate),
    NDiff(0x01, 0x09, F::LFOVibDepth), NDiff(0x01, 0x20, F::TVFCufOff), NDiff(0x01, 0x21, F::TVFResonance),
};

constexpr std::array kFmNrpns{
    NDiff(0x01, 0x30, F::FMAmplitude1),
    NDiff(0x01, 0x31, F::FMAmplitude2),
    NDiff(0x01, 0x32, F::FMAmplitude3),
    NDiff(0x01, 0x33, F::FMAmplitude4),
};

// BuildEntryParam recognises these entries by their number through IsVelocityParam and then puts
// the part in front of the value. A new entry outside that range would go out without its part
// byte.
constexpr std::array kVelocityParams{
    D(0x41, F::VFilterOffset_value),
    D(0x40, F::VFilterSlope_value),
    D(0x3F, F::VOffset_value),
    D(0x3E, F::VSlope),
};

// The LSB of 0 is filled in later from the index. For group 3 the message carries LSB 3.
constexpr std::array kDrumGroupNrpns{
    NDiff(nrpn::DrumVolume, 0, F::DrumVolume),
    NDiff(nrpn::DrumPan, 0, F::DrumPan),
    NDiff(nrpn::DrumReverb, 0, F::DrumReverb),
    NDiff(nrpn::DrumChorus, 0, F::DrumChorus),
};

// These are due on every call, even with each value at its default, so it is up to the caller to
// choose which notes to ask for.
constexpr std::array kDrumNoteNrpns{
    N(nrpn::DrumVolume, 0, F::NoteVolume, kAlways, kAlways),
    N(nrpn::DrumPan, 0, F::NotePan, kAlways, kAlways),
    N(nrpn::DrumReverb, 0, F::NoteReverb, kAlways, kAlways),
    N(nrpn::DrumChorus, 0, F::NoteChorus, kAlways, kAlways),
    N(nrpn::NoteCoarse, 0, F::NoteCoarse, kAlways, kAlways),
    N(nrpn::NoteFine, 0, F::NoteFine, kAlways, kAlways),
};

// Relies on the velocity numbers lying next to each other with none of another form between them.
constexpr bool IsVelocityParam(Byte p) {
  return p >= param::VelocitySlope && p <= param::VelocityFilterOffset;
}

}  // namespace

// --- Fields -------------------------------------------------------------------

Byte DefaultOf(Field f) noexcept {
  return FieldDefault(f);
}

// Tells a reset what to do with a field. Marked fields become absent while a song is read, so a
// value the song never gave can be told from one it gave. Fields with the rule Default get their
// default in both modes and therefore cannot show that difference.
InitRule InitRuleOf(Field f) noexcept {
  switch (f) {
    case Field::Modulation:
      // Marked absent before a song is read, but left alone when the model is set to defaults.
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
      // The values of drum notes take their defaults; every field not named above is marked.
      return ScopeOf(f) == FieldScope::DrumNote ? InitRule::Default : InitRule::Marked;
  }
}

// The index is the part, group or note number, counted from 1 and not checked; song-wide fields
// ignore it. Source has an effect for parts and drum groups only, since song-wide values and drum
// notes have a single copy.
Byte GetField(Field f, int index, Source source) {
  switch (ScopeOf(f)) {
    case FieldScope::Song:
      // The switches are presented as the data bytes 0 and 127, so callers can treat them like any
      // other field. These tests must come before the table is used, as the rows hold no pointer.
      if (f == Field::Voc_Limiter) return Voc.Limiter ? 127 : 0;
      if (f == Field::Voc_Lead) return Voc.Lead ? 127 : 0;
      return *RowOf(f).song;
    case FieldScope::Part: {
      TParte& p = PartOf(index, source);
      if (f == Field::Bank) return p.Bank;
      if (f == Field::ProgCh) return p.ProgCh;
      return p.*RowOf(f).part;
    }
    case FieldScope::DrumGroup:
      return DrumGroupOf(index, source).*RowOf(f).group;
    case FieldScope::DrumNote:
      return DrumNotePar[index].*RowOf(f).note;
    case FieldScope::None:
      break;
  }
  // Reached for fields without a scope, so None reads as 0.
  return 0;
}

// Takes no source: it writes to the edited model and never to the held copy.
void SetField(Field f, int index, Byte value) {
  switch (ScopeOf(f)) {
    case FieldScope::Song:
      if (f == Field::Voc_Limiter) {
        // Only 127 turns the switch on. A value of 64 or 100 turns it off, and reading it back
        // then gives 0.
        Voc.Limiter = (value == 127);
      } else if (f == Field::Voc_Lead) {
        Voc.Lead = (value == 127);
      } else {
        *RowOf(f).song = value;
      }
      return;
    case FieldScope::Part: {
      TParte& p = Parte[index];
      if (f == Field::Bank) {
        p.Bank = value;
      } else if (f == Field::ProgCh) {
        p.ProgCh = value;
      } else {
        p.*RowOf(f).part = value;
      }
      return;
    }
    case FieldScope::DrumGroup:
      DrumGroupOf(index, Source::Edited).*RowOf(f).group = value;
      return;
    case FieldScope::DrumNote:
      DrumNotePar[index].*RowOf(f).note = value;
      return;
    case FieldScope::None:
      return;
  }
}

// --- Parameter messages ---------------------------------------------------------

std::span<const ParamRow> ParamRows() noexcept {
  return kParamRows;
}

// Returns null for a number above 7F and for one without a row. Otherwise the pointer leads into a
// constant table and stays valid for the whole run.
const ParamRow* FindParamRow(Byte p) noexcept {
  if (p >= kRowIndex.size() || kRowIndex[p] < 0) return nullptr;
  return &kParamRows[static_cast<std::size_t>(kRowIndex[p])];
}

// A lower bound: ParseSysEx refuses a message with fewer data bytes but accepts one with more. The
// forms that name a part count its byte too, so Velocity needs two, the part and the value.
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

// The string is built from a range, so zero bytes inside the message are kept and count towards
// its length.
std::string SysExMessage::ContainerText() const {
  const auto bytes = AfterF0();
  return std::string(bytes.begin(), bytes.end());
}

bool SysExMessage::Append(std::span<const Byte> bytes) noexcept {
  // Written as a subtraction so that a huge size cannot wrap round; size_ never exceeds kCapacity,
  // which keeps the right side from going below zero.
  if (bytes.size() > kCapacity - size_) {
    // On overflow the whole message is emptied, not just the new bytes refused, so a cut-off
    // message can never be sent.
    size_ = 0;
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
  size_ += bytes.size();
  return true;
}

// Lays out start byte, maker, model, p, x, the data and the end byte. The data bytes stand between
// fixed ones, so their number is the only thing that varies in length.
SysExMessage BuildParam(Byte p, std::span<const Byte> data, Byte x) noexcept {
  SysExMessage m;
  const std::array<Byte, 5> head{kSysExStart, kMakerId, kModelId, static_cast<Byte>(p & kDataMask),
                                 static_cast<Byte>(x & kDataMask)};
  // Checked before anything is added: five bytes of head, the data and one end byte, so the twelve
  // values of a scale need 18. If they do not fit, the result is an empty message, which the
  // caller has to test for.
  if (data.size() + head.size() + 1 > SysExMessage::kCapacity) return m;
  m.Append(head);
  for (const Byte d : data) {
    // The top bit is dropped without notice: 0xFF becomes 0x7F. A byte with that bit set would
    // otherwise be taken for a status byte by a receiver.
    const Byte b = d & kDataMask;
    m.Append({&b, 1});
  }
  const Byte end = kSysExEnd;
  m.Append({&end, 1});
  return m;
}

// The span does not own the listed bytes. They live until the call returns, which is long enough
// because the bytes are copied into the message.
SysExMessage BuildParam(Byte p, std::initializer_list<Byte> data, Byte x) noexcept {
  return BuildParam(p, std::span<const Byte>(data.begin(), data.size()), x);
}

// Number 0, meaning every part, becomes 7F; 1 to 9 become 00 to 08, and 11 to 16 become 0A to 0F.
// Number 10 and everything above 16 have no byte.
std::optional<Byte> ScalePartByte(Byte arabScalePart) noexcept {
  if (arabScalePart == 0) return Byte{0x7F};
  if (arabScalePart >= 1 && arabScalePart <= 9) return static_cast<Byte>(arabScalePart - 1);
  if (arabScalePart >= 11 && arabScalePart <= 16) return static_cast<Byte>(arabScalePart - 1);
  return std::nullopt;
}

// The exact inverse of ScalePartByte: 0A gives 11, which goes back to 0A. The byte 09 is refused,
// just as number 10 is there.
std::optional<Byte> ScalePartIndex(Byte x) noexcept {
  if (x == 0x7F) return Byte{0};
  if (x <= 0x08) return static_cast<Byte>(x + 1);
  if (x >= 0x0A && x <= 0x0F) return static_cast<Byte>(x + 1);
  return std::nullopt;
}

// A note that is not altered gives kUntuned whatever value is stored for it, so ScaleTuningMessage
// can tell an untouched scale by looking at the result alone.
std::array<Byte, 12> ScaleValues(const TAlterazioni& scale) noexcept {
  std::array<Byte, 12> values{};
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = scale.NotaAlterata[i] ? scale.ValoreAlterazione[i] : kUntuned;
  }
  return values;
}

// The part travels in the x byte, which leaves the twelve data bytes to the notes. A part without
// a byte, such as 10, gives no message at all.
std::optional<SysExMessage> BuildScale(Byte arabScalePart, const std::array<Byte, 12>& values) noexcept {
  const auto x = ScalePartByte(arabScalePart);
  if (!x) return std::nullopt;
  return BuildParam(param::ScaleTuning, values, *x);
}

// The part byte is offset by 15, so parts 1 to 16 go out as 10 to 1F. ParseSysEx subtracts the
// same 15, and the two must change together.
SysExMessage BuildRouting(int part, Byte routingValue) noexcept {
  return BuildParam(param::EffectRouting, {static_cast<Byte>(part + 15), routingValue});
}

// Here the offset is 16, not 15 as in BuildRouting: parts 1 to 16 go out as 11 to 20, the upper of
// the two ranges that ParseSysEx takes for this form.
SysExMessage BuildVelocity(Byte p, int part, Byte value) noexcept {
  return BuildParam(p, {static_cast<Byte>(part + 16), value});
}

// Counts parts from 0 in the message: part 1 goes out as 00 and part 16 as 0F. The number is not
// checked, and part 0 would end up as 7F, which ParseSysEx refuses.
SysExMessage BuildPartMode(int part, bool drum) noexcept {
  return BuildParam(param::PartMode, {static_cast<Byte>(part - 1), static_cast<Byte>(drum ? 1 : 0)});
}

SysExMessage BuildHarmonizerPart(int part, bool on) noexcept {
  return BuildParam(param::HarmonizerPart, {static_cast<Byte>(part - 1), static_cast<Byte>(on ? 1 : 0)});
}

SysExMessage BuildInit(Byte value) noexcept {
  return BuildParam(param::Initialisation, {value});
}

// The first data byte selects the kind of remix command. 01 announces a style and is followed by
// three bytes that pick it; the commands built below use other first bytes.
SysExMessage BuildRemixStyle(Byte bank, Byte program, Byte variation) noexcept {
  return BuildParam(param::DrumRemix, {0x01, bank, program, variation});
}

// Variations count from 0, so 0 to 3 become 04 to 07. Any other number gives an empty message.
SysExMessage BuildRemixArranger(int variation) noexcept {
  if (variation < 0 || variation > 3) return {};
  return BuildParam(param::DrumRemix, {static_cast<Byte>(0x04 + variation)});
}

// Fills count from 1, unlike the variations: 1 to 4 become 08 to 0B, directly after the arranger
// range. Without the limit, fill 5 would turn into 0C, the first byte of mute 1.
SysExMessage BuildRemixFill(int fill) noexcept {
  if (fill < 1 || fill > 4) return {};
  return BuildParam(param::DrumRemix, {static_cast<Byte>(0x08 + fill - 1)});
}

SysExMessage BuildRemixMute(int which) noexcept {
  // The three commands do not follow a pattern, so they are listed. Only the first carries a
  // second byte, and an unknown number gives an empty message.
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

// The length is compared first, because std::equal would otherwise read past the end of a short
// message.
bool StartsWith(std::span<const Byte> s, std::initializer_list<Byte> prefix) {
  return s.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), s.begin());
}

}  // namespace

// Expects the bytes without the leading F0. Any return before kind is set means the message was
// not recognised, even if count, d or part have been filled by then, so callers must look at kind
// first.
ParsedSysEx ParseSysEx(std::span<const Byte> s) noexcept {
  ParsedSysEx r;
  if (StartsWith(s, {0x7E, 0x7F, 0x09, 0x01})) {
    r.kind = SysExKind::GmSystemOn;
    return r;
  }
  // Skips s[1], the device number, so a reset for any device is accepted. kGsReset still has its
  // F0, hence index 3 there meets index 2 here. The six bytes compared end at s[7], which is why
  // eight are needed; what follows, such as the checksum, is not examined.
  if (s.size() >= 8 && s[0] == 0x41 &&
      std::equal(kGsReset.begin() + 3, kGsReset.begin() + 9, s.begin() + 2)) {
    r.kind = SysExKind::GsReset;
    return r;
  }
  // Four bytes are the least that hold maker, model, p and x; with fewer, reading s[3] would run
  // past the end.
  if (!StartsWith(s, {kMakerId, kModelId}) || s.size() < 4) return r;

  const Byte p = s[2];
  const Byte x = s[3];
  if (p > kDataMask || x > kDataMask) return r;
  const ParamRow* row = FindParamRow(p);
  // Numbers without a row and numbers marked NotRead, such as 10, 18 and 37, are treated alike:
  // both stay unrecognised.
  if (row == nullptr || row->read == ReadRule::NotRead) return r;

  // The data bytes run to F7 (or the end); nothing may follow F7, and every data
  // byte must be a data byte.
  std::size_t i = 4;
  for (; i < s.size() && s[i] != kSysExEnd; ++i) {
    if (s[i] > kDataMask) return r;
    // Bytes beyond the room in d are dropped, but the loop still checks them, so one bad byte late
    // in a long message still refuses it all.
    if (r.count < static_cast<int>(r.d.size())) r.d[static_cast<std::size_t>(r.count++)] = s[i];
  }
  // If F7 is the last byte, i + 1 equals the size; if F7 is absent, i itself does. Both pass,
  // while an F7 with something behind it is refused.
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
      // The reverse of BuildRouting: 10 to 1F give parts 1 to 16.
      if (r.d[0] < 16 || r.d[0] > 31) return r;
      r.part = r.d[0] - 15;
      break;
    case Form::Velocity:
      // Two ranges name the same parts: 5 and 21 both give part 5. BuildVelocity produces the
      // upper one, while the reader takes either.
      if (r.d[0] == 0 || r.d[0] > 32) return r;
      r.part = r.d[0] > 16 ? r.d[0] - 16 : r.d[0];
      break;
    case Form::PartMode:
    case Form::HarmonizerPart:
      // Parts are counted from 0 here, so the largest byte 0F gives part 16.
      if (r.d[0] > 15) return r;
      r.part = r.d[0] + 1;
      break;
    default:
      break;
  }
  // Set only after every test has passed, which is what makes kind a reliable sign that the other
  // members are valid.
  r.kind = SysExKind::Param;
  r.row = row;
  r.p = p;
  r.x = x;
  return r;
}

ParsedSysEx ParseSysEx(std::string_view s) noexcept {
  // Views the characters as unsigned bytes without copying them, so bytes from 80 up compare
  // correctly where char is signed. The data bytes are stored in the result by value.
  return ParseSysEx(std::span<const Byte>(reinterpret_cast<const Byte*>(s.data()), s.size()));
}

// --- NRPNs and controllers ------------------------------------------------------

ChannelMessage BuildCC(int channel, Byte controller, Byte value) noexcept {
  // The low four bits of the status byte hold the channel, counted from 0. A channel of 16 wraps
  // round to 0 because of the mask.
  return {static_cast<Byte>(0xB0 | (channel & 0x0F)), static_cast<Byte>(controller & kDataMask),
          static_cast<Byte>(value & kDataMask)};
}

ChannelMessage BuildProgram(int channel, Byte program) noexcept {
  // A program change has a single data byte; the final 0 just fills the third place of the struct.
  return {static_cast<Byte>(0xC0 | (channel & 0x0F)), static_cast<Byte>(program & kDataMask), 0};
}

// The order is part of the protocol: the two number bytes select the parameter, and the data entry
// then sets whatever is selected. Sent in another order, the value would land on the parameter
// selected earlier.
NrpnTriple BuildNrpn(int channel, Byte msb, Byte lsb, Byte value) noexcept {
  return {BuildCC(channel, cc::NrpnMsb, msb), BuildCC(channel, cc::NrpnLsb, lsb),
          BuildCC(channel, cc::DataEntry, value)};
}

std::optional<NrpnTarget> FindNrpn(Byte msb, Byte lsb) noexcept {
  // The second run of groups counts only in configuration 2. In any other, an LSB above
  // kDrumGroups1 is not taken for a group and goes on to the note search.
  const int groups = PROGRAM_CONFIG == 2 ? kDrumGroups1 + kDrumGroups2 : kDrumGroups1;
  for (const auto& [groupMsb, field] : kDrumGroupMsb) {
    // Groups are tried before notes because they share MSBs: a low LSB within the group range
    // means a group, and a larger one up to kDrumNotes means a note. An LSB of 0 fits neither.
    if (msb == groupMsb && lsb >= 1 && lsb <= groups) return NrpnTarget{field, lsb, ReadRule::First};
  }
  for (const auto& [noteMsb, field] : kDrumNoteMsb) {
    if (msb == noteMsb && lsb >= 1 && lsb <= kDrumNotes) return NrpnTarget{field, lsb, ReadRule::StaysStores};
  }
  for (const NrpnRow& row : kNrpnRows) {
    // The index is 0 because these numbers name neither a group nor a note.
    if (row.msb == msb && row.lsb == lsb) return NrpnTarget{row.field, 0, row.read};
  }
  return std::nullopt;
}

// Looks up the number for a field, the opposite direction to FindNrpn. Unlike that one it accepts
// both runs of groups in every configuration.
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
    // Song-wide and part fields ignore the index. Those without an NRPN, such as Volume, end in
    // nullopt.
    default:
      for (const NrpnRow& row : kNrpnRows) {
        if (row.field == f) return NrpnNumber{row.msb, row.lsb};
      }
      return std::nullopt;
  }
}

// Covers six controllers; the rest give nullopt, and none of them leads to Field::Modulation.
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
  // This view and those below refer to constant tables, so they stay valid for the whole run and
  // can be kept.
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
  // An entry of the NRPN kind gives an empty message, since its number would make no sense as a
  // parameter.
  if (e.kind != EntryKind::Param) return {};
  if (IsVelocityParam(e.number)) return BuildVelocity(e.number, index, GetField(e.values[0], index, source));
  std::array<Byte, 3> data{};
  std::size_t n = 0;
  for (const Field f : e.values) {
    // Values must be packed at the front: whatever stands behind the first None is not sent.
    if (f == Field::None) break;
    const Byte v = GetField(f, index, source);
    // Only the reverb 2 type is remapped. The reverb 1 type uses the same number 00 and goes out
    // as stored.
    data[n++] = (f == Field::Rev2_Rev2Type) ? Rev2TypeByte(v) : v;
  }
  return BuildParam(e.number, std::span<const Byte>(data.data(), n));
}

// Does not look at the entry's kind, so the caller has to have checked it, as DueEntryMessage
// does.
NrpnTriple BuildEntryNrpn(const BlockEntry& e, int channel, int index, Source source) noexcept {
  const FieldScope scope = ScopeOf(e.values[0]);
  const bool indexedLsb = scope == FieldScope::DrumGroup || scope == FieldScope::DrumNote;
  const Byte lsb = indexedLsb ? static_cast<Byte>(index) : e.lsb;
  return BuildNrpn(channel, e.number, lsb, GetField(e.values[0], index, source));
}

// Decides and builds in one step: nullopt means the entry is not due, so a caller can walk a whole
// block and pass on what comes back. The channel goes into NRPN messages only; a velocity
// parameter names its part by the index instead.
std::optional<EntryMessage> DueEntryMessage(const BlockEntry& e, BlockUser user, int channel, int index,
                                            Source source) {
  // Song-wide fields have no index.
  const int i = ScopeOf(e.test) == FieldScope::Song ? 0 : index;
  // The writer and the sender can judge one entry differently: 20 is always written but never
  // sent.
  const Condition& condition = user == BlockUser::Writer ? e.write : e.send;
  // The second condition counts for the writer alone. With the reverb 1 type at 4 instead of 10
  // and the reverb 2 type at its default of 5, the main test fails but this one holds, and the
  // message then carries the entry's own value, not the one tested here.
  const bool also =
      user == BlockUser::Writer && e.alsoTest != Field::None &&
      e.alsoWrite.Holds(GetField(e.alsoTest, ScopeOf(e.alsoTest) == FieldScope::Song ? 0 : index, source));
  if (!condition.Holds(GetField(e.test, i, source)) && !also) return std::nullopt;
  if (e.kind == EntryKind::Param) return EntryMessage{EntryKind::Param, BuildEntryParam(e, i, source)};
  return EntryMessage{EntryKind::Nrpn, {}, BuildEntryNrpn(e, channel, i, source)};
}

// Gives nothing in configuration 0 or when no note is altered. A single altered note is enough to
// send all twelve bytes, the others as kUntuned.
std::optional<SysExMessage> ScaleTuningMessage() noexcept {
  if (PROGRAM_CONFIG == 0) return std::nullopt;
  const std::array<Byte, 12> values = ScaleValues(Alterazioni);
  if (std::all_of(values.begin(), values.end(), [](Byte v) { return v == kUntuned; })) return std::nullopt;
  // Can still end in nullopt, namely when ArabScalePart has no byte, as with 10.
  return BuildScale(ArabScalePart, values);
}

std::optional<int> HarmonizerPart() noexcept {
  const int part = Voc.PartAss;
  // The marker for "no part" is tested on its own as well as the range, so it counts as none
  // wherever its value lies.
  if (part == kNoHarmonizerPart || part < 1 || part > kParts) return std::nullopt;
  return part;
}

namespace {

// The switches and editor values of a part that both modes reset, the kind
// of the part with them: a song's parts are drum, live-drum, harmonizer or
// preset parts only as that song makes them, never as an earlier song made
// them. Modulation, PortTime and PortOnoff keep their values.
void ResetPartSwitches(TParte& p, int n) {
  p.Nome_Voice.clear();
  p.RotorBtn_status = false;
  p.DistorsorBtn_status = false;
  p.DelayBtn_status = false;
  p.SoloBtn_status = false;
  p.MuteBtn_status = false;
  p.KeyShift_value = std::int8_t{0};
  p.VelOffset_value = Byte{64};
  p.CompExp_index = Byte{3};
  p.Amount = 0;
  p.Time = 0;
  p.WhaBtn_status = false;
  p.PortBtn_status = false;
  p.FMSounds = false;
  p.VFilterOffset_Index = 0;
  p.FMControl_Index = 0;
  // Part kDrumPart starts as a drum part and all others do not; this is the one value here that
  // depends on the part number.
  p.DrumPart = (n == kDrumPart);
  p.LiveDrum = false;
  p.VocalizerPart = false;
  p.Preset = false;
  p.Mono = false;
  p.Legato = false;
}

}  // namespace

// Declared with the model (GlobalVar.h): it resets the model by the field
// table above.
void Inizializza_Valori_Parti(Byte Default) {
  // Any value other than kMarkAbsent selects the defaults mode, so there is no invalid argument.
  const bool markAbsent = (Default == kMarkAbsent);

  SelectPart = 1;
  // Every value a set-up message carries, by the model's default table: absent
  // while a song is read, else its default. Expression gets its default (127)
  // in the defaults mode too, so it is never silent before the first song.
  ForEachFieldValue([markAbsent](Field f, int index) {
    // One rule per field covers both modes, so a field added to the table is reset without a
    // change here.
    switch (InitRuleOf(f)) {
      case InitRule::Marked:
        SetField(f, index, markAbsent ? kAbsent : DefaultOf(f));
        break;
      case InitRule::Default:
        SetField(f, index, DefaultOf(f));
        break;
      case InitRule::MarkedWhenRead:
        if (markAbsent) SetField(f, index, kAbsent);
        break;
      case InitRule::Kept:
        break;
    }
  });
  // Slot 0 is left alone because parts count from 1. ResetPartSwitches touches no member named in
  // the field table, so it cannot undo what the loop above has set.
  for (int n = 1; n <= kParts; ++n) {
    ResetPartSwitches(Parte[n], n);
    // A song read sets the portamento switch, or leaves it off.
    if (markAbsent) Parte[n].PortOnoff = false;
  }

  // Nothing read from one song carries into the next: no drum note is edited
  // and the scale tuning is for every part until a song says otherwise.
  for (TDrumNotePar& note : DrumNotePar) note.Modificata = false;
  ArabScalePart = 0;
  Alterazioni.NotaAlterata.fill(false);
  // Has no effect on messages while the flags above are false, since ScaleValues then returns
  // kUntuned for every note.
  Alterazioni.ValoreAlterazione.fill(14);
}

}  // namespace engine
