#pragma once
// The instrument's parameter map: every message that sets the instrument up,
// in one place (nothing else spells these bytes): the parameter message
// F0 26 7B p x d1..dn F7 (a container holds the bytes after F0), NRPNs (CC99,
// CC98, CC6 in that order), controllers and program changes (part n on
// channel n-1), and the GM and GS resets the reader takes out of songs. The
// builders write into fixed-size values and never allocate, so the live
// senders may use them anywhere.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/GlobalVar.h"

namespace engine {

// ---------------------------------------------------------------------------
// Model fields that set-up messages carry.

enum class Field : Byte {
  None,
  // Song-wide values.
  SongBalance,
  Rev1Level,
  Rev2Level,
  ChoLevel,
  EquLow,
  EquMid,
  EquHigh,
  Gain,
  Frequency,
  Rev1_Level,
  Rev1_Filter,
  Rev1_Predelay,
  Rev1_Decay,
  Rev1_Delay,
  Rev1_Rev1Type,
  Rev2_Level,
  Rev2_Filter,
  Rev2_Delay,
  Rev2_Rev2Type,
  Cho1_Level,
  Cho1_Delay,
  Cho1_Feedback,
  Cho1_Rate,
  Cho1_Depth,
  Cho1_Cho1Type,
  Del1_VolC,
  Del1_VolL,
  Del1_VolR,
  Del1_DelayC,
  Del1_DelayL,
  Del1_DelayR,
  Del1_Feedback,
  Del1_Filter,
  Del1_Del1Type,
  Dist1_Level,
  Dist1_Tone,
  Dist1_Resonance,
  Dist1_Dist1Type,
  Voc_Mode,
  Voc_Preset,
  Voc_DirVol,
  Voc_VocVol,
  Voc_VibDepth,
  Voc_VibRate,
  Voc_VibDelay,
  Voc_DireLow,
  Voc_DireMid,
  Voc_DireHigh,
  Voc_VocLow,
  Voc_VocMid,
  Voc_VocHigh,
  Voc_Reverb,
  Voc_Delay,
  Voc_PartAss,
  Voc_Limiter,  // a switch: reads 127 when on, 0 when off; set on by 127 only
  Voc_Lead,     // a switch, like Voc_Limiter
  // Values of one part (index = part 1..16).
  Volume,
  Pan,
  Reverb,
  Chorus,
  ProgCh,
  Bank,
  Expression,
  Modulation,
  Rotor,
  Distorsor,
  Delay,
  TVAAttack,
  TVADecay,
  TVASustain,
  TVARelease,
  LFODelay,
  LFOVibRate,
  LFOVibDepth,
  TVFCufOff,
  TVFResonance,
  FMAmplitude1,
  FMAmplitude2,
  FMAmplitude3,
  FMAmplitude4,
  VFilterOffset_value,
  VFilterSlope_value,
  VOffset_value,
  VSlope,
  // Values of one drum group (index = group 1..15; 11..15 are ParteDrum2).
  DrumVolume,
  DrumPan,
  DrumReverb,
  DrumChorus,
  // Values of one drum note (index = note 1..127).
  NoteVolume,
  NotePan,
  NoteReverb,
  NoteChorus,
  NoteCoarse,
  NoteFine,
  Count_
};

enum class FieldScope : Byte { None, Song, Part, DrumGroup, DrumNote };

// What a field's index counts, and the field's default: the value the model's
// defaults mode writes and the reader gives a value the song left unset.
// (Inline: the model's loops ask it of every field.)
constexpr FieldScope ScopeOf(Field f) noexcept {
  const auto in = [f](Field first, Field last) {
    return static_cast<Byte>(f) >= static_cast<Byte>(first) &&
           static_cast<Byte>(f) <= static_cast<Byte>(last);
  };
  if (in(Field::SongBalance, Field::Voc_Lead)) return FieldScope::Song;
  if (in(Field::Volume, Field::VSlope)) return FieldScope::Part;
  if (in(Field::DrumVolume, Field::DrumChorus)) return FieldScope::DrumGroup;
  if (in(Field::NoteVolume, Field::NoteFine)) return FieldScope::DrumNote;
  return FieldScope::None;
}
Byte DefaultOf(Field f) noexcept;

// What putting the model to its defaults, or marking it for a song to be read,
// does with a field (Inizializza_Valori_Parti).
enum class InitRule : Byte {
  Marked,          // absent while a song is read, its default otherwise
  Default,         // its default in both modes: no song leaves it unset
  MarkedWhenRead,  // absent while a song is read, untouched otherwise: modulation
  Kept             // untouched
};
InitRule InitRuleOf(Field f) noexcept;

// Calls fn(field, index) for every value of the model that a field names: a
// song-wide field once with index 0, a part field for parts 1..16, a drum-group
// field for groups 1..15, a drum-note field for notes 1..127.
template <typename Fn>
void ForEachFieldValue(Fn&& fn) {
  for (int i = static_cast<int>(Field::None) + 1; i < static_cast<int>(Field::Count_); ++i) {
    const auto f = static_cast<Field>(i);
    int last = 0;
    switch (ScopeOf(f)) {
      case FieldScope::Song:
        fn(f, 0);
        continue;
      case FieldScope::Part:
        last = kParts;
        break;
      case FieldScope::DrumGroup:
        last = kDrumGroups1 + kDrumGroups2;
        break;
      case FieldScope::DrumNote:
        last = kDrumNotes;
        break;
      case FieldScope::None:
        continue;
    }
    for (int index = 1; index <= last; ++index) fn(f, index);
  }
}

// Where part and drum-group values are read: the edited set-up or the held song
// header. Song-wide values and drum notes have no held copy.
enum class Source : Byte { Edited, Held };

// Reads and writes a field of the model. `index` is the part, drum group or drum
// note for fields of those scopes (ignored for song-wide fields); an index out
// of range stops the program (callers check what they read from a song).
Byte GetField(Field f, int index = 0, Source source = Source::Edited);
void SetField(Field f, int index, Byte value);

// ---------------------------------------------------------------------------
// What the reader does with a recognised message.

enum class ReadRule : Byte {
  NotRead,          // not recognised by the reader: the message stays in the song
  First,            // absorbed when its field is still absent (7D: either field); always stores
  StaysStores,      // always stays; stores
  StaysNothing,     // recognised, stores nothing, stays
  AbsorbedStores,   // always absorbed; stores
  Absorbed,         // always absorbed; stores nothing
  StoresNeverStays  // stores; the message never stays
};

// Who uses a row (bit set).
enum Users : Byte {
  kUserReader = 1,  // reads it from songs
  kUserWriter = 2,  // writes it into saved songs
  kUserSender = 4,  // sends it before playback
  kUserLive = 8     // sends it live while the user edits
};

// ---------------------------------------------------------------------------
// The instrument's parameter messages.

inline constexpr Byte kSysExStart = 0xF0;
inline constexpr Byte kSysExEnd = 0xF7;
inline constexpr Byte kMakerId = 0x26;
inline constexpr Byte kModelId = 0x7B;

// Parameter numbers.
namespace param {
inline constexpr Byte ReverbType = 0x00, ChorusType = 0x01, ReverbLevel = 0x02, DelayType = 0x06,
                      ScaleTuning = 0x0A, EffectRouting = 0x0B, Initialisation = 0x0E, PartMode = 0x0F,
                      DrumRemix = 0x10, DistortionType = 0x11, VoicePresetMode = 0x18, SongBalance = 0x1D,
                      Reverb2Level = 0x20, DistortionLevel = 0x22, DistortionTone = 0x25,
                      DistortionResonance = 0x26, DelayTimes = 0x29, DelayVolumes = 0x2A,
                      DelayFeedback = 0x2B, DelayFilter = 0x2C, HarmonizerPart = 0x33, HarmonizerMode = 0x34,
                      HarmonizerPreset = 0x35, VoiceBrowser = 0x37, ChorusLevel = 0x3B, VelocitySlope = 0x3E,
                      VelocityOffset = 0x3F, VelocityFilterSlope = 0x40, VelocityFilterOffset = 0x41,
                      HarmonizerDelay1 = 0x55, HarmonizerDelay2 = 0x56, HarmonizerReverb1 = 0x57,
                      HarmonizerReverb2 = 0x58, Reverb1Delay = 0x5F, Reverb2Delay = 0x66,
                      Reverb2Filter = 0x67, Reverb1Filter = 0x68, Reverb1Predelay = 0x69, Reverb1Decay = 0x6A,
                      HarmonizerLead = 0x6E, ChorusDelay = 0x74, ChorusFeedback = 0x75, ChorusRate = 0x76,
                      ChorusDepth = 0x77, EqualiserLow = 0x78, EqualiserMid = 0x79, EqualiserHigh = 0x7A,
                      BassBoost = 0x7D;
}  // namespace param

// The layout of a message's bytes after the part byte x.
enum class Form : Byte {
  Value1,          // d1
  Value2,          // d1 d2 (7D: Gain, Frequency)
  Value3,          // d1 d2 d3 (29, 2A: centre, left, right)
  Scale,           // x = scale part byte, then 12 tuning values
  Routing,         // d1 = part + 15, d2 = routing value
  Initialisation,  // d1: 00 in songs, 01 live
  PartMode,        // d1 = part - 1, d2 = 01 drum
  HarmonizerPart,  // d1 = part - 1, d2 = 01 on (00 off)
  Velocity,        // d1 = part + 16 (a reader also takes 1..16 as the part), d2 = value
  Remix,           // sub-code and its bytes
  Opaque           // bytes of the voice browser
};

// One parameter of the instrument. `fields` are the fields the data bytes carry
// (in data order); `mirror` is a second field that the reader sets to the first
// field's value (02, 20, 3B set the effect record and the master level).
struct ParamRow {
  Byte p;
  Form form;
  std::array<Field, 3> fields;
  Field mirror;
  ReadRule read;
  Byte users;
};

// Every parameter of the map, by number.
std::span<const ParamRow> ParamRows() noexcept;
const ParamRow* FindParamRow(Byte p) noexcept;

// Number of data bytes after x that a message of this form needs at least.
int MinDataBytes(Form form) noexcept;

// A parameter message (or any short System Exclusive message), F0 .. F7, built
// in place. An empty message (Size() == 0) means the data did not fit.
class SysExMessage {
 public:
  static constexpr std::size_t kCapacity = 32;

  std::span<const Byte> Bytes() const noexcept { return {bytes_.data(), size_}; }  // F0 .. F7
  std::span<const Byte> AfterF0() const noexcept {                                 // 26 .. F7
    return size_ == 0 ? std::span<const Byte>{} : std::span<const Byte>{bytes_.data() + 1, size_ - 1};
  }
  // The container's text of the message: the bytes after F0.
  std::string ContainerText() const;
  std::size_t Size() const noexcept { return size_; }
  bool Empty() const noexcept { return size_ == 0; }

  friend bool operator==(const SysExMessage& a, const SysExMessage& b) noexcept {
    return a.size_ == b.size_ && a.bytes_ == b.bytes_;
  }

  // Appends raw bytes; returns false (and empties the message) when they do not fit.
  bool Append(std::span<const Byte> bytes) noexcept;

 private:
  std::array<Byte, kCapacity> bytes_{};
  std::size_t size_ = 0;
};

// F0 26 7B p x d.. F7. Data bytes are limited to 7 bits.
SysExMessage BuildParam(Byte p, std::span<const Byte> data, Byte x = 0) noexcept;
SysExMessage BuildParam(Byte p, std::initializer_list<Byte> data, Byte x = 0) noexcept;

// The reverb-2 type's byte: REV1REMAP at the type index 0..6; a type above 6
// (only read from a song) is sent as it is.
inline constexpr std::array<Byte, 7> REV1REMAP{0, 2, 4, 6, 8, 10, 13};
constexpr Byte Rev2TypeByte(Byte rev2Type) noexcept {
  return rev2Type < REV1REMAP.size() ? REV1REMAP[rev2Type] : static_cast<Byte>(rev2Type & 0x7F);
}

// The reverb-2 type index whose byte is `b`; a byte of no index (a song may
// carry any) is taken as it is.
constexpr Byte Rev2TypeIndex(Byte b) noexcept {
  for (std::size_t i = 0; i < REV1REMAP.size(); ++i)
    if (REV1REMAP[i] == b) return static_cast<Byte>(i);
  return b;
}

// Scale tuning. The scale part index is that of the scale editor's list:
// 0 all parts, 1..9 and 11..16 the part, 10 none. Its byte: 7F for all parts,
// else part - 1; part 10 has none.
std::optional<Byte> ScalePartByte(Byte arabScalePart) noexcept;
std::optional<Byte> ScalePartIndex(Byte x) noexcept;
// The 12 values sent: the note's value when it is altered, else 64.
std::array<Byte, 12> ScaleValues(const TAlterazioni& scale) noexcept;
inline constexpr Byte kUntuned = 64;
// 0A with the scale part's byte; nothing when the index has no byte.
std::optional<SysExMessage> BuildScale(Byte arabScalePart, const std::array<Byte, 12>& values) noexcept;

// Effect routing: 01 rotor (wins over the others), 07 distortion and delay,
// 02 distortion, 04 delay, 0 when the part is not routed.
constexpr Byte RoutingValue(bool rotor, bool distorsor, bool delay) noexcept {
  if (rotor) return 0x01;
  if (distorsor && delay) return 0x07;
  if (distorsor) return 0x02;
  if (delay) return 0x04;
  return 0;
}
// What a routing value routes a part to: 01 the rotor alone; otherwise 02
// the distortion, 04 the delay (07 both).
struct RoutedEffects {
  bool rotor = false;
  bool distorsor = false;
  bool delay = false;
};
constexpr RoutedEffects RoutedBy(Byte routingValue) noexcept {
  if (routingValue == 0x01) return {true, false, false};
  return {false, (routingValue & 0x02) != 0, (routingValue & 0x04) != 0};
}
SysExMessage BuildRouting(int part, Byte routingValue) noexcept;
// How many effects a routing value routes: the instrument takes the part's
// next chorus sends as their levels, one each.
constexpr int RoutedLevels(Byte routingValue) noexcept {
  const RoutedEffects r = RoutedBy(routingValue);
  return int(r.rotor) + int(r.distorsor) + int(r.delay);
}

// The bank of a live drum kit: a part on it is a drum part.
inline constexpr Byte kLiveDrumBank = 4;

// 3E..41 for a part: d1 = part + 16.
SysExMessage BuildVelocity(Byte p, int part, Byte value) noexcept;
// 0F: part mode (drum or not); 33: the harmonizer's part (on = 01, off = 00).
SysExMessage BuildPartMode(int part, bool drum) noexcept;
SysExMessage BuildHarmonizerPart(int part, bool on = true) noexcept;
// 0E: the initialisation, 00 in songs and 01 live.
inline constexpr Byte kInitInSong = 0x00;
inline constexpr Byte kInitLive = 0x01;
SysExMessage BuildInit(Byte value) noexcept;
// Drum remix: the style message (bank, program, arranger variation 0..3) and the
// mute messages for MuteDrum 1 (all: 0C 00), 2 (song: 02), 3 (style: 03).
SysExMessage BuildRemixStyle(Byte bank, Byte program, Byte variation) noexcept;
SysExMessage BuildRemixMute(int which) noexcept;
// The arranger variation A..D (0..3: 04..07) and fill 1..4 (08..0B); empty
// for any other value.
SysExMessage BuildRemixArranger(int variation) noexcept;
SysExMessage BuildRemixFill(int fill) noexcept;

// General MIDI System On and GS Reset, as the reader recognises them.
inline constexpr std::array<Byte, 6> kGmSystemOn{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
inline constexpr std::array<Byte, 11> kGsReset{0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                               0x00, 0x7F, 0x00, 0x41, 0xF7};

// A parsed System Exclusive message.
enum class SysExKind : Byte { NotRecognised, Param, GmSystemOn, GsReset };

struct ParsedSysEx {
  SysExKind kind = SysExKind::NotRecognised;
  const ParamRow* row = nullptr;  // Param: the map's row
  Byte p = 0;                     // Param: the parameter number
  Byte x = 0;                     // Param: the part byte as read
  int part = 0;                   // 0B, 0F, 33, 3E..41: the part 1..16 the message is for
  Byte scalePart = 0;             // 0A: the ArabScalePart index
  std::array<Byte, 16> d{};       // data bytes after x (F7 excluded), each 0..127
  int count = 0;                  // number of data bytes

  bool Recognised() const noexcept { return kind != SysExKind::NotRecognised; }
};

// Parses a message as the song container holds it: the bytes after F0, up to
// and including F7 (an F7 missing at the end is tolerated). Not recognised: an
// unknown number, a message too short for its row, a byte above 7F among the
// data, a part byte out of range (a decoded part 0 or above 16) or a scale part
// byte 09 or above 0F.
ParsedSysEx ParseSysEx(std::span<const Byte> afterF0) noexcept;
ParsedSysEx ParseSysEx(std::string_view afterF0) noexcept;

// ---------------------------------------------------------------------------
// NRPNs.

namespace nrpn {
inline constexpr Byte Part = 0x01;  // envelope, vibrato, filter, FM amplitudes
inline constexpr Byte DrumVolume = 0x1A, DrumPan = 0x1C, DrumReverb = 0x1D, DrumChorus = 0x1E,
                      NoteCoarse = 0x18, NoteFine = 0x19;  // LSB = drum group or note
inline constexpr Byte Harmonizer60 = 0x60, Harmonizer64 = 0x64;
}  // namespace nrpn

// One NRPN of the map. For drum groups and notes the LSB is the group or note
// number (lsb is 0 in the row).
struct NrpnRow {
  Byte msb;
  Byte lsb;
  Field field;
  ReadRule read;
};

// A channel message: status then one or two data bytes.
struct ChannelMessage {
  Byte status = 0;
  Byte data1 = 0;
  Byte data2 = 0;  // 0 for a program change, which has one data byte on the wire
  friend bool operator==(const ChannelMessage&, const ChannelMessage&) = default;
};

using NrpnTriple = std::array<ChannelMessage, 3>;

// CC99 msb, CC98 lsb, CC6 value on channel 0..15.
NrpnTriple BuildNrpn(int channel, Byte msb, Byte lsb, Byte value) noexcept;

// The field an NRPN that the reader stores selects, with its index: the drum
// group for 1A/1C/1D/1E with LSB 1..10 (and 11..15 in program configuration
// 2, where those groups exist), the drum note for the other LSBs of those
// numbers and for 18/19; 0 for part fields, which take the part of the
// channel; 0 for song-wide fields. Nothing for unknown numbers.
struct NrpnTarget {
  Field field;
  int index;
  ReadRule read;
};
std::optional<NrpnTarget> FindNrpn(Byte msb, Byte lsb) noexcept;

// The NRPN number of a field (drum group or note: LSB = index).
struct NrpnNumber {
  Byte msb;
  Byte lsb;
};
std::optional<NrpnNumber> NrpnOf(Field f, int index = 0) noexcept;

// ---------------------------------------------------------------------------
// Controllers and program changes.

namespace cc {
inline constexpr Byte Bank = 0, Modulation = 1, PortTime = 5, DataEntry = 6, Volume = 7, Pan = 10,
                      Expression = 11, BankLsb = 32, DataEntryLsb = 38, Portamento = 65, Wah = 84,
                      PartEditor85 = 85, Reverb = 91, Chorus = 93, DataIncrement = 96, DataDecrement = 97,
                      NrpnLsb = 98, NrpnMsb = 99, RpnLsb = 100, RpnMsb = 101, AllSoundOff = 120,
                      ResetAll = 121, AllNotesOff = 123, Mono = 126, Poly = 127;
// The controllers that reach the parameter selected by an NRPN or RPN:
// data entry (MSB and LSB), increment and decrement.
constexpr bool IsDataEntry(Byte controller) noexcept {
  return controller == DataEntry || controller == DataEntryLsb || controller == DataIncrement ||
         controller == DataDecrement;
}
// The controllers that select a parameter (NRPN and RPN, MSB and LSB).
constexpr bool IsSelection(Byte controller) noexcept {
  return controller >= NrpnLsb && controller <= RpnMsb;
}
// Whether a controller takes part in which parameter a data entry reaches:
// data entries, selections and the reset-all (which drops the selection).
constexpr bool FollowsSelection(Byte controller) noexcept {
  return IsDataEntry(controller) || IsSelection(controller) || controller == ResetAll;
}
// The values of a switch controller (portamento, wah).
inline constexpr Byte SwitchOn = 127, SwitchOff = 0;
}  // namespace cc

ChannelMessage BuildCC(int channel, Byte controller, Byte value) noexcept;
ChannelMessage BuildProgram(int channel, Byte program) noexcept;

// The controllers whose first occurrence the reader takes into a part's field
// (bank, volume, pan, expression, reverb, chorus); nothing for the others.
std::optional<Field> FirstControllerField(Byte controller) noexcept;

// ---------------------------------------------------------------------------
// Set-up blocks: the messages that the remaster writer and the set-up sender
// emit, in their order, each with its condition.

enum class When : Byte { Never, Always, IfDiffers };
struct Condition {
  When when = When::Never;
  Byte value = 0;
  constexpr bool Holds(Byte v) const noexcept {
    return when == When::Always || (when == When::IfDiffers && v != value);
  }
};
constexpr Condition Differs(Byte v) noexcept {
  return {When::IfDiffers, v};
}
inline constexpr Condition kNever{When::Never, 0};
inline constexpr Condition kAlways{When::Always, 0};

enum class EntryKind : Byte { Param, Nrpn };

struct BlockEntry {
  EntryKind kind;
  Byte number;                  // Param: p; Nrpn: MSB
  Byte lsb;                     // Nrpn: LSB (drum groups and notes: 0, the LSB is the index)
  std::array<Field, 3> values;  // the data bytes, in order
  Field test;                   // the field the conditions test
  Condition write;              // remaster writer
  Condition send;               // set-up sender
  bool pairedWithNext = false;  // placed on one tick with the next entry
  // The remaster writer also writes the entry when this second field's
  // condition holds.
  Field alsoTest = Field::None;
  Condition alsoWrite = {};
};

// The effect and master block (after the scale tuning): balance, reverb 1,
// reverb 2, chorus, delay, distortion, equaliser, bass boost. Both reverb
// types go on 00 (the reverb-2 type remapped, written last and whenever the
// reverb-1 type is, so that it is the type a reader ends with). A saved song
// tells the two reverb levels apart: reverb 1 on 02, reverb 2 on 20, the
// number a reader takes as the reverb-2 level; before playback the reverb-2
// level is sent on 02.
std::span<const BlockEntry> EffectBlock() noexcept;
// The harmonizer block after 33: mode, preset, its NRPNs (on the harmonizer
// part's channel), reverb and delay pairs, limiter (NRPN 64/03 with 0 when off)
// and lead (6E 7F when on).
std::span<const BlockEntry> HarmonizerBlock() noexcept;
// A voice part: the envelope, vibrato and filter NRPNs; the FM amplitudes (FM
// voices only); the velocity messages 41, 40, 3F, 3E (part byte part + 16).
std::span<const BlockEntry> VoiceNrpns() noexcept;
std::span<const BlockEntry> FmNrpns() noexcept;
std::span<const BlockEntry> VelocityParams() noexcept;
// A drum part: per group 1A, 1C, 1D, 1E; per edited note 1A, 1C, 1D, 1E, 18, 19.
std::span<const BlockEntry> DrumGroupNrpns() noexcept;
std::span<const BlockEntry> DrumNoteNrpns() noexcept;

// The message of an entry with its data from the model. `index` is the part
// (Param entries of part fields), drum group or note (Nrpn entries of those).
// Param entries of part fields (velocity) get the part byte part + 16.
SysExMessage BuildEntryParam(const BlockEntry& e, int index = 0, Source source = Source::Edited) noexcept;
NrpnTriple BuildEntryNrpn(const BlockEntry& e, int channel, int index = 0,
                          Source source = Source::Edited) noexcept;

// Who emits a block: the remaster writer (an entry's `write` condition) or the
// set-up sender before playback (its `send` condition).
enum class BlockUser : Byte { Writer, Sender };

// The message of one block entry, when the entry's condition for `user` holds
// for the model's value; nothing otherwise. `index` is the part, drum group or
// drum note of the entry's fields (song-wide entries ignore it); NRPNs go on
// `channel`.
struct EntryMessage {
  EntryKind kind;
  SysExMessage param;  // kind Param
  NrpnTriple nrpn{};   // kind Nrpn
};
std::optional<EntryMessage> DueEntryMessage(const BlockEntry& e, BlockUser user, int channel, int index = 0,
                                            Source source = Source::Edited);

// The scale tuning that a saved song and the set-up before playback carry: in
// every configuration but 0, when at least one note is tuned and the scale part
// has a byte. The "none" scale part leaves out this message alone.
std::optional<SysExMessage> ScaleTuningMessage() noexcept;

// The harmonizer's part, 1..16, when one is set; nothing for "no part" (10)
// or a value out of range (a song may carry any part byte).
std::optional<int> HarmonizerPart() noexcept;

}  // namespace engine
