/*
 * Checks the two-way mapping between a global sound model and the instrument's System Exclusive
 * and NRPN messages. Model values go through GetField into the builders, whose bytes are compared
 * with literal ones or handed to ParseSysEx and FindNrpn, which must name the row or field they
 * came from. The model lives in globals that tests set directly, so a value has to be in place
 * before the builder call that reads it, and the fixture resets the globals around each test.
 * Further cases cover refused input, range edges, the conditions under which block entries go out,
 * and the held copy of the model that Salva_header fills.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ParamMap.h"
#include "tests/engine/ProgramStart.h"

namespace engine {
namespace {

using Bytes = std::vector<Byte>;

// The result includes the leading F0 and the closing F7, so expected values are written as whole
// messages.
Bytes ToBytes(const SysExMessage& m) {
  return {m.Bytes().begin(), m.Bytes().end()};
}
// Flattens the three channel messages in sending order: controller 63 with the number's high part,
// 62 with its low part, 06 with the value. Drum group 3 at volume 100 on channel 9 gives B9 63 1A,
// B9 62 03, B9 06 64.
Bytes ToBytes(const NrpnTriple& t) {
  Bytes out;
  for (const ChannelMessage& m : t) out.insert(out.end(), {m.status, m.data1, m.data2});
  return out;
}
// ParseSysEx expects the bytes that follow F0, so the status byte is dropped before a built
// message is read back.
ParsedSysEx Parse(const SysExMessage& m) {
  return ParseSysEx(m.AfterF0());
}

class ParamMapTest : public ::testing::Test {
 protected:
  // The reset comes first, so that Inizializza_Valori_Parti works on a model without the values of
  // an earlier test.
  void SetUp() override {
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
  }
  // The globals outlive the fixture, so they are reset once more for whatever test runs next in
  // the same process.
  void TearDown() override { ResetGlobalVar(); }
};

// The worked examples of the instrument's messages, byte for byte.
TEST_F(ParamMapTest, DocumentedExamples) {
  // This is an index, not the byte sent: index 6 goes out as 0D, the last value that
  // Rev2TypeByte's table gives.
  Rev2.Rev2Type = 6;
  // The entry is picked by its position in the block. The assertion after it pins the field, so a
  // reordered block fails there and not as a puzzling byte mismatch.
  const auto rev2Type = EffectBlock()[7];
  ASSERT_EQ(rev2Type.values[0], Field::Rev2_Rev2Type);

  // The table below calls the builders while it is being initialised, so the model values have to
  // be set before it. Here 70 becomes 46 hex.
  Parte[5].VSlope = 70;
  // A note's value counts together with its flag: note 1 goes out as 32 hex (50), while the eleven
  // others go out as 40 hex (64).
  Alterazioni.NotaAlterata[0] = true;
  Alterazioni.ValoreAlterazione[0] = 50;
  ParteDrum[3].Volume = 100;

  // The part is coded differently from message to message. Routing adds 0F hex to it (part 3 gives
  // 12), velocity adds 10 hex (part 5 gives 15), part mode and harmonizer send it less one (part 4
  // gives 03), and a scale for all parts sends 7F. BuildProgram and BuildEntryNrpn take a channel
  // counted from 0, so 9 stands for part 10.
  const struct {
    const char* what;
    Bytes bytes;
    Bytes expected;
  } cases[] = {
      {"part 3 routed to distortion and delay",
       ToBytes(BuildRouting(3, RoutingValue(false, true, true))),
       {0xF0, 0x26, 0x7B, 0x0B, 0x00, 0x12, 0x07, 0xF7}},
      {"rotor wins",
       ToBytes(BuildRouting(1, RoutingValue(true, true, true))),
       {0xF0, 0x26, 0x7B, 0x0B, 0x00, 0x10, 0x01, 0xF7}},
      {"velocity slope 70 for part 5",
       ToBytes(BuildEntryParam(VelocityParams()[3], 5)),
       {0xF0, 0x26, 0x7B, 0x3E, 0x00, 0x15, 0x46, 0xF7}},
      {"scale for all parts, note 1 at 50",
       ToBytes(*BuildScale(0, ScaleValues(Alterazioni))),
       {0xF0, 0x26, 0x7B, 0x0A, 0x7F, 0x32, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40,
        0xF7}},
      {"reverb-2 type index 6",
       ToBytes(BuildEntryParam(rev2Type)),
       {0xF0, 0x26, 0x7B, 0x00, 0x00, 0x0D, 0xF7}},
      {"drum group 3 volume 100 on part 10",
       ToBytes(BuildEntryNrpn(DrumGroupNrpns()[0], 9, 3)),
       {0xB9, 0x63, 0x1A, 0xB9, 0x62, 0x03, 0xB9, 0x06, 0x64}},
      {"remix style bank 2 program 14, arranger A",
       ToBytes(BuildRemixStyle(2, 14, 0)),
       {0xF0, 0x26, 0x7B, 0x10, 0x00, 0x01, 0x02, 0x0E, 0x00, 0xF7}},
      {"mute all drums", ToBytes(BuildRemixMute(1)), {0xF0, 0x26, 0x7B, 0x10, 0x00, 0x0C, 0x00, 0xF7}},
      {"harmonizer on part 2",
       ToBytes(BuildHarmonizerPart(2)),
       {0xF0, 0x26, 0x7B, 0x33, 0x00, 0x01, 0x01, 0xF7}},
      {"part 4 drum mode", ToBytes(BuildPartMode(4, true)), {0xF0, 0x26, 0x7B, 0x0F, 0x00, 0x03, 0x01, 0xF7}},
      {"live initialisation", ToBytes(BuildInit(kInitLive)), {0xF0, 0x26, 0x7B, 0x0E, 0x00, 0x01, 0xF7}},
      {"program change",
       {BuildProgram(2, 5).status, BuildProgram(2, 5).data1, BuildProgram(2, 5).data2},
       {0xC2, 0x05, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.bytes, c.expected) << c.what;

  EXPECT_EQ(Bytes(kGmSystemOn.begin(), kGmSystemOn.end()), (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  // The container form leaves out F0 but keeps F7. The length 6 is given because the zero bytes
  // would otherwise end the string early.
  EXPECT_EQ(BuildInit(kInitInSong).ContainerText(), std::string("\x26\x7B\x0E\x00\x00\xF7", 6));
}

// Every field reads and writes a byte of its own: changing one value of the
// model through SetField changes what GetField gives for that value alone.
TEST_F(ParamMapTest, EveryFieldValueIsAByteOfItsOwn) {
  // The order of this list fixes the order of the snapshots: position i in a snapshot is the value
  // of values[i].
  std::vector<std::pair<Field, int>> values;
  ForEachFieldValue([&](Field f, int index) { values.emplace_back(f, index); });
  // Reads the whole model through GetField, so a write that spills into another field is seen as
  // well as one that gets lost.
  const auto snapshot = [&] {
    std::vector<Byte> all;
    all.reserve(values.size());
    for (const auto& [f, index] : values) all.push_back(GetField(f, index));
    return all;
  };
  std::vector<Byte> before = snapshot();
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto [f, index] = values[i];
    // 0 and 127 are the two values every field holds, the switches included.
    const Byte changed = before[i] == 127 ? 0 : 127;
    // A value of 64 becomes 127 and one of 127 becomes 0, so the write always has to show up as a
    // change.
    SetField(f, index, changed);
    // The expected state is the previous one with position i alone replaced. Two fields sharing a
    // byte would differ at a second position, and a field that stores nothing would differ at i.
    std::vector<Byte> expected = before;
    expected[i] = changed;
    const std::vector<Byte> after = snapshot();
    ASSERT_EQ(after, expected) << "field " << int(f) << " index " << index;
    // Changes are not undone. The next round compares with the state left by this one, so the
    // baseline has to move along.
    before = after;
  }
}

// The song-wide fields and the fields of parts, drum groups and drum notes
// reach the members of the model that carry their names, and start from the
// defaults of the parameter map's tables.
TEST_F(ParamMapTest, FieldsReachTheirNamedMembersAndStartAtTheirDefaults) {
  struct SongCase {
    Field field;
    Byte* member;
    Byte def;
  };
  // Pairs a field with the address of the global it must reach and with the default the parameter
  // map must report. The default comes from DefaultOf, not from what the model holds at the
  // moment.
  const SongCase songCases[] = {
      {Field::SongBalance, &SongBalance, 110},
      {Field::Rev1Level, &Rev1Level, 10},
      {Field::Rev2Level, &Rev2Level, 10},
      {Field::ChoLevel, &ChoLevel, 127},
      {Field::EquLow, &EquLow, 6},
      {Field::EquMid, &EquMid, 6},
      {Field::EquHigh, &EquHigh, 6},
      {Field::Gain, &Gain, 3},
      {Field::Frequency, &Frequency, 2},
      {Field::Rev1_Level, &Rev1.Level, 10},
      {Field::Rev1_Filter, &Rev1.Filter, 32},
      {Field::Rev1_Predelay, &Rev1.Predelay, 32},
      {Field::Rev1_Decay, &Rev1.Decay, 32},
      {Field::Rev1_Delay, &Rev1.Delay, 32},
      {Field::Rev1_Rev1Type, &Rev1.Rev1Type, 10},
      {Field::Rev2_Level, &Rev2.Level, 10},
      {Field::Rev2_Filter, &Rev2.Filter, 64},
      {Field::Rev2_Delay, &Rev2.Delay, 108},
      {Field::Rev2_Rev2Type, &Rev2.Rev2Type, 5},
      {Field::Cho1_Level, &Cho1.Level, 90},
      {Field::Cho1_Delay, &Cho1.Delay, 90},
      {Field::Cho1_Feedback, &Cho1.Feedback, 20},
      {Field::Cho1_Rate, &Cho1.Rate, 3},
      {Field::Cho1_Depth, &Cho1.Depth, 70},
      {Field::Cho1_Cho1Type, &Cho1.Cho1Type, 0},
      {Field::Del1_VolC, &Del1.VolC, 0},
      {Field::Del1_VolL, &Del1.VolL, 100},
      {Field::Del1_VolR, &Del1.VolR, 50},
      {Field::Del1_DelayC, &Del1.DelayC, 24},
      {Field::Del1_DelayL, &Del1.DelayL, 12},
      {Field::Del1_DelayR, &Del1.DelayR, 24},
      {Field::Del1_Feedback, &Del1.Feedback, 35},
      {Field::Del1_Filter, &Del1.Filter, 64},
      {Field::Del1_Del1Type, &Del1.Del1Type, 0},
      {Field::Dist1_Level, &Dist1.Level, 40},
      {Field::Dist1_Tone, &Dist1.Tone, 90},
      {Field::Dist1_Resonance, &Dist1.Resonance, 127},
      {Field::Dist1_Dist1Type, &Dist1.Dist1Type, 0},
      {Field::Voc_Mode, &Voc.Mode, 2},
      {Field::Voc_Preset, &Voc.Preset, 8},
      {Field::Voc_DirVol, &Voc.DirVol, 80},
      {Field::Voc_VocVol, &Voc.VocVol, 127},
      {Field::Voc_VibDepth, &Voc.VibDepth, 0},
      {Field::Voc_VibRate, &Voc.VibRate, 48},
      {Field::Voc_VibDelay, &Voc.VibDelay, 100},
      {Field::Voc_DireLow, &Voc.DireLow, 64},
      {Field::Voc_DireMid, &Voc.DireMid, 64},
      {Field::Voc_DireHigh, &Voc.DireHigh, 88},
      {Field::Voc_VocLow, &Voc.VocLow, 64},
      {Field::Voc_VocMid, &Voc.VocMid, 64},
      {Field::Voc_VocHigh, &Voc.VocHigh, 64},
      {Field::Voc_Reverb, &Voc.Reverb, 92},
      {Field::Voc_Delay, &Voc.Delay, 0},
      {Field::Voc_PartAss, &Voc.PartAss, 10},
  };
  for (const SongCase& c : songCases) {
    EXPECT_EQ(DefaultOf(c.field), c.def) << "field " << int(c.field);
    // Both directions are tried with different numbers: 77 goes in through SetField and is read
    // from the member, then 33 goes into the member and is read through GetField. Song-wide fields
    // take index 0.
    SetField(c.field, 0, 77);
    EXPECT_EQ(*c.member, 77) << "field " << int(c.field);
    *c.member = 33;
    EXPECT_EQ(GetField(c.field), 33) << "field " << int(c.field);
  }

  struct PartCase {
    Field field;
    // A pointer to member lets one row be applied to the live parts and to the held ones in
    // Header_Parte.
    Byte TParte::*member;
    Byte def;
  };
  const PartCase partCases[] = {
      {Field::Volume, &TParte::Volume, 100},
      {Field::Pan, &TParte::Pan, 64},
      {Field::Reverb, &TParte::Reverb, 64},
      {Field::Chorus, &TParte::Chorus, 64},
      {Field::Expression, &TParte::Expression, 127},
      {Field::Modulation, &TParte::Modulation, 0},
      {Field::Rotor, &TParte::Rotor, 0},
      {Field::Distorsor, &TParte::Distorsor, 0},
      {Field::Delay, &TParte::Delay, 0},
      {Field::TVAAttack, &TParte::TVAAttack, 64},
      {Field::TVADecay, &TParte::TVADecay, 64},
      {Field::TVASustain, &TParte::TVASustain, 64},
      {Field::TVARelease, &TParte::TVARelease, 64},
      {Field::LFODelay, &TParte::LFODelay, 64},
      {Field::LFOVibRate, &TParte::LFOVibRate, 64},
      {Field::LFOVibDepth, &TParte::LFOVibDepth, 64},
      {Field::TVFCufOff, &TParte::TVFCufOff, 64},
      {Field::TVFResonance, &TParte::TVFResonance, 64},
      {Field::FMAmplitude1, &TParte::FMAmplitude1, 64},
      {Field::FMAmplitude2, &TParte::FMAmplitude2, 64},
      {Field::FMAmplitude3, &TParte::FMAmplitude3, 64},
      {Field::FMAmplitude4, &TParte::FMAmplitude4, 64},
      {Field::VFilterOffset_value, &TParte::VFilterOffset_value, 64},
      {Field::VFilterSlope_value, &TParte::VFilterSlope_value, 64},
      {Field::VOffset_value, &TParte::VOffset_value, 64},
      {Field::VSlope, &TParte::VSlope, 64},
  };
  for (const PartCase& c : partCases) {
    EXPECT_EQ(DefaultOf(c.field), c.def) << "field " << int(c.field);
    // Parts count from 1, and the part number serves as the value written. Part 3 holds 3 live and
    // 103 in the header, so a Held read that went to the live part would return 3 and fail.
    for (int part = 1; part <= kParts; ++part) {
      SetField(c.field, part, static_cast<Byte>(part));
      EXPECT_EQ(Parte[part].*c.member, part) << "field " << int(c.field);
      Header_Parte[part].*c.member = static_cast<Byte>(100 + part);
      EXPECT_EQ(GetField(c.field, part, Source::Held), 100 + part) << "field " << int(c.field);
    }
  }
  // Bank and ProgCh have no row in the table above, so they are tried on part 7 alone and read
  // back by name.
  for (const auto& [field, def] : {std::pair{Field::Bank, 0}, std::pair{Field::ProgCh, 0}}) {
    EXPECT_EQ(DefaultOf(field), def);
    SetField(field, 7, 44);
  }
  EXPECT_EQ(Parte[7].Bank, 44);
  EXPECT_EQ(Parte[7].ProgCh, 44);

  // One row covers a drum group field and the drum note field of the same kind, which share a
  // default. Field::None with a null member marks a parameter that exists for notes only.
  struct DrumCase {
    Field group, note;
    Byte TParteDrum::*groupMember;
    Byte TDrumNotePar::*noteMember;
    Byte def;
  };
  const DrumCase drumCases[] = {
      {Field::DrumVolume, Field::NoteVolume, &TParteDrum::Volume, &TDrumNotePar::Volume, 126},
      {Field::DrumPan, Field::NotePan, &TParteDrum::Pan, &TDrumNotePar::Pan, 64},
      {Field::DrumReverb, Field::NoteReverb, &TParteDrum::Reverb, &TDrumNotePar::Reverb, 64},
      {Field::DrumChorus, Field::NoteChorus, &TParteDrum::Chorus, &TDrumNotePar::Chorus, 64},
      {Field::None, Field::NoteCoarse, nullptr, &TDrumNotePar::Coarse, 64},
      {Field::None, Field::NoteFine, nullptr, &TDrumNotePar::Fine, 64},
  };
  for (const DrumCase& c : drumCases) {
    // Rows without a group field must skip this half, since applying a null pointer to member is
    // undefined.
    if (c.groupMember != nullptr) {
      EXPECT_EQ(DefaultOf(c.group), c.def) << "field " << int(c.group);
      // Group numbers run on across two arrays, both used from index 1. With ten groups in the
      // first, group 11 is ParteDrum2[1].
      for (int group = 1; group <= kDrumGroups1 + kDrumGroups2; ++group) {
        SetField(c.group, group, static_cast<Byte>(group));
        const TParteDrum& g = group <= kDrumGroups1 ? ParteDrum[group] : ParteDrum2[group - kDrumGroups1];
        EXPECT_EQ(g.*c.groupMember, group) << "field " << int(c.group);
      }
    }
    EXPECT_EQ(DefaultOf(c.note), c.def) << "field " << int(c.note);
    for (int note = 1; note <= kDrumNotes; ++note) {
      SetField(c.note, note, static_cast<Byte>(note));
      EXPECT_EQ(DrumNotePar[note].*c.noteMember, note) << "field " << int(c.note);
    }
  }
}

// Every row the reader knows: build it, parse the container form back, and find
// the same row, part and data.
TEST_F(ParamMapTest, EveryReadRowRoundTrips) {
  // The row is taken by reference because the parser's result is compared with its address further
  // down; a copy would never match.
  for (const ParamRow& row : ParamRows()) {
    if (row.read == ReadRule::NotRead) continue;
    SCOPED_TRACE(testing::Message() << "p = " << int(row.p));
    SysExMessage m;
    int part = 0;
    Byte scalePart = 0;
    // Holds what the parser should report as data. The cases below replace it where the form has a
    // fixed layout, and the default case shortens it.
    Bytes data{11, 22, 33};
    switch (row.form) {
      // The part byte of a scale is reported decoded in scalePart and is not among the data, so
      // the data are just the twelve note values and part stays 0.
      case Form::Scale:
        scalePart = 13;
        data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        m = *BuildScale(scalePart, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        break;
      // Routing keeps the coded part byte as its first data byte: part 16 is 1F, followed by the
      // routing value. The parser reports the decoded part as well.
      case Form::Routing:
        part = 16;
        data = {0x1F, 0x04};
        m = BuildRouting(part, 0x04);
        break;
      // Part 9 is coded as 16 + 9 = 25. The parameter number comes from the row because several
      // velocity parameters share this form.
      case Form::Velocity:
        part = 9;
        data = {25, 99};
        m = BuildVelocity(row.p, part, 99);
        break;
      // Both forms send the part less one, then a value: part 12 gives 11, 1. BuildHarmonizerPart
      // takes no value and supplies the 1 itself.
      case Form::PartMode:
      case Form::HarmonizerPart:
        part = 12;
        data = {11, 1};
        m = row.form == Form::PartMode ? BuildPartMode(part, true) : BuildHarmonizerPart(part);
        break;
      // Sends just as many bytes as the form requires, so the shortest acceptable message is the
      // one tested: a form with two values gets 11, 22.
      default:
        data.resize(static_cast<std::size_t>(MinDataBytes(row.form)));
        m = BuildParam(row.p, data);
        break;
    }
    const ParsedSysEx r = Parse(m);
    ASSERT_EQ(r.kind, SysExKind::Param);
    EXPECT_EQ(r.row, &row);
    EXPECT_EQ(r.p, row.p);
    EXPECT_EQ(r.part, part);
    EXPECT_EQ(r.scalePart, scalePart);
    // Only the first count entries of r.d belong to the message.
    EXPECT_EQ(Bytes(r.d.begin(), r.d.begin() + r.count), data);
  }
}

// The set-up blocks read back into the fields they were built from, except the
// two reverb types sharing 00: both read back as the reverb-2 type (the block
// writes the reverb-2 type last). The two levels are told apart: 02 and 20.
TEST_F(ParamMapTest, BlockEntriesReadBackIntoTheirFields) {
  for (const auto block : {EffectBlock(), HarmonizerBlock(), VelocityParams()}) {
    for (const BlockEntry& e : block) {
      // The reverb-2 level sent before playback on 02 is not written into songs.
      if (e.kind != EntryKind::Param || e.write.when == When::Never) continue;
      // A part field needs a part to read its value from and to code into the message. Other
      // fields take 0, and the parser must then report part 0.
      const bool partField = ScopeOf(e.values[0]) == FieldScope::Part;
      const ParsedSysEx r = Parse(BuildEntryParam(e, partField ? 4 : 0));
      ASSERT_EQ(r.kind, SysExKind::Param) << int(e.number);
      EXPECT_EQ(r.part, partField ? 4 : 0);
      // An entry can carry up to three fields, as the delay volumes do, and the row that is found
      // must list the same ones in the same order.
      std::array<Field, 3> expected = e.values;
      if (e.values[0] == Field::Rev1_Rev1Type) expected[0] = Field::Rev2_Rev2Type;
      EXPECT_EQ(r.row->fields, expected) << int(e.number);
    }
  }
  // The harmonizer block mixes both kinds of entry, so it goes through both loops: the first takes
  // its parameter messages and this one its NRPNs.
  for (const auto block : {HarmonizerBlock(), VoiceNrpns(), FmNrpns(), DrumGroupNrpns()}) {
    for (const BlockEntry& e : block) {
      if (e.kind != EntryKind::Nrpn) continue;
      const FieldScope scope = ScopeOf(e.values[0]);
      // Group 7 lies in the first drum array, so it reads back as a group without any change of
      // PROGRAM_CONFIG.
      const int group = scope == FieldScope::DrumGroup ? 7 : 0;
      // The last argument selects where the value is read: part 4 or the drum group. Channel 3
      // only goes into the status bytes, and FindNrpn never sees it.
      const NrpnTriple t = BuildEntryNrpn(e, 3, scope == FieldScope::Part ? 4 : group);
      // The first two messages carry the high and low part of the number in data2; the value in
      // the third plays no role in the lookup.
      const auto target = FindNrpn(t[0].data2, t[1].data2);
      ASSERT_TRUE(target.has_value()) << int(e.number) << "/" << int(e.lsb);
      EXPECT_EQ(target->field, e.values[0]);
      // For a drum group the index comes from the low number. Other fields give 0, even those of a
      // part, since the number does not say which part is meant.
      EXPECT_EQ(target->index, group);
      EXPECT_EQ(NrpnOf(e.values[0], group)->lsb, t[1].data2);
    }
  }
  // Drum groups 11..15 read as groups where they exist; every other LSB of
  // the drum numbers is a drum note.
  EXPECT_EQ(FindNrpn(nrpn::DrumVolume, 11)->field, Field::NoteVolume);
  // FindNrpn depends on this global: the low number 11 was a drum note just before and is a drum
  // group from here on, while 16 remains a note.
  PROGRAM_CONFIG = 2;
  EXPECT_EQ(FindNrpn(nrpn::DrumVolume, 11)->field, Field::DrumVolume);
  EXPECT_EQ(FindNrpn(nrpn::DrumVolume, 16)->field, Field::NoteVolume);
  EXPECT_EQ(FindNrpn(nrpn::NoteCoarse, 36)->field, Field::NoteCoarse);
  EXPECT_EQ(FindNrpn(nrpn::NoteCoarse, 36)->index, 36);
  // Drum groups and notes count from 1, so a low number of 0 finds nothing.
  EXPECT_FALSE(FindNrpn(nrpn::DrumVolume, 0).has_value());
  EXPECT_FALSE(FindNrpn(0x00, 0x00).has_value());
}

TEST_F(ParamMapTest, MalformedMessagesAreNotRecognised) {
  // Several cases are one step away from a message that is read, such as 26 7B 1D 00 50 F7. The
  // part cases sit just outside the coded range: routing accepts 10 to 1F hex, so 0F and 20 are
  // tried, and velocity for part 17 would be 21 hex.
  const struct {
    const char* what;
    Bytes afterF0;
  } cases[] = {
      {"empty", {}},
      {"maker only", {0x26}},
      {"no part byte", {0x26, 0x7B, 0x1D}},
      {"other model", {0x26, 0x7C, 0x1D, 0x00, 0x50, 0xF7}},
      {"unknown number", {0x26, 0x7B, 0x03, 0x00, 0x50, 0xF7}},
      {"number above 7F", {0x26, 0x7B, 0x9D, 0x00, 0x50, 0xF7}},
      {"one value missing", {0x26, 0x7B, 0x1D, 0x00, 0xF7}},
      {"delay times with two values", {0x26, 0x7B, 0x29, 0x00, 0x10, 0x20, 0xF7}},
      {"bass boost with one value", {0x26, 0x7B, 0x7D, 0x00, 0x03, 0xF7}},
      {"scale with eleven values",
       {0x26, 0x7B, 0x0A, 0x7F, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 0xF7}},
      {"scale part byte 09", {0x26, 0x7B, 0x0A, 0x09, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 0xF7}},
      {"scale part byte 10", {0x26, 0x7B, 0x0A, 0x10, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 0xF7}},
      {"velocity for part 0", {0x26, 0x7B, 0x3E, 0x00, 0x00, 0x46, 0xF7}},
      {"velocity for part 17", {0x26, 0x7B, 0x3F, 0x00, 0x21, 0x46, 0xF7}},
      {"routing below part 1", {0x26, 0x7B, 0x0B, 0x00, 0x0F, 0x01, 0xF7}},
      {"routing above part 16", {0x26, 0x7B, 0x0B, 0x00, 0x20, 0x01, 0xF7}},
      {"part mode for part 17", {0x26, 0x7B, 0x0F, 0x00, 0x10, 0x01, 0xF7}},
      {"harmonizer part 17", {0x26, 0x7B, 0x33, 0x00, 0x10, 0x01, 0xF7}},
      {"status byte among the data", {0x26, 0x7B, 0x1D, 0x00, 0x90, 0xF7}},
      {"bytes after F7", {0x26, 0x7B, 0x1D, 0x00, 0x50, 0xF7, 0x00}},
      {"drum remix is not read", {0x26, 0x7B, 0x10, 0x00, 0x02, 0xF7}},
      {"voice browser message is not read", {0x26, 0x7B, 0x37, 0x00, 0x05, 0xF7}},
      {"reset of another maker", {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x01, 0x41, 0xF7}},
      {"GS reset cut short", {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F}},
      {"System On cut short", {0x7E, 0x7F, 0x09}},
  };
  for (const auto& c : cases) EXPECT_FALSE(ParseSysEx(c.afterF0).Recognised()) << c.what;
}

TEST_F(ParamMapTest, RecognisedEdgeForms) {
  // A velocity part byte of 1..16 is the part itself.
  const ParsedSysEx direct = ParseSysEx(Bytes{0x26, 0x7B, 0x41, 0x00, 0x05, 0x46, 0xF7});
  ASSERT_TRUE(direct.Recognised());
  EXPECT_EQ(direct.part, 5);
  // A message whose F7 is missing is still read.
  const ParsedSysEx noEnd = ParseSysEx(Bytes{0x26, 0x7B, 0x1D, 0x00, 0x60});
  ASSERT_TRUE(noEnd.Recognised());
  // The last byte is data here and must not be dropped as if it were the end mark.
  EXPECT_EQ(noEnd.d[0], 0x60);
  // Resets: any device byte for GS Reset, checksum not examined.
  EXPECT_EQ(ParseSysEx(Bytes{0x7E, 0x7F, 0x09, 0x01, 0xF7}).kind, SysExKind::GmSystemOn);
  EXPECT_EQ(ParseSysEx(Bytes{0x41, 0x17, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x00, 0xF7}).kind,
            SysExKind::GsReset);
  EXPECT_EQ(ParseSysEx(Bytes(kGsReset.begin() + 1, kGsReset.end())).kind, SysExKind::GsReset);
  // The string form the container holds.
  EXPECT_EQ(ParseSysEx(std::string("\x26\x7B\x0A\x0F\x40\x40\x40\x40\x40\x40\x40\x40\x40\x40\x40\x41\xF7"))
                .scalePart,
            16);
}

TEST_F(ParamMapTest, ReverbTwoTypeNeverIndexedOutsideTheTable) {
  // The byte is twice the index up to 5, but index 6 gives 13 and not 12, so the table cannot be
  // replaced by a multiplication.
  const Byte expected[] = {0, 2, 4, 6, 8, 10, 13};
  for (Byte i = 0; i < 7; ++i) EXPECT_EQ(Rev2TypeByte(i), expected[i]);
  // A type read raw from a song stays as it is.
  EXPECT_EQ(Rev2TypeByte(7), 7);
  // The builder must pass on an index far beyond the table unchanged: 100 is sent as 100.
  Rev2.Rev2Type = 100;
  EXPECT_EQ(ToBytes(BuildEntryParam(EffectBlock()[7])), (Bytes{0xF0, 0x26, 0x7B, 0x00, 0x00, 100, 0xF7}));
}

// Which entries a block holds at the model's defaults: the writer always puts
// the reverb-2 level (on 20, whatever its value) and the harmonizer
// mode and preset; the sender puts nothing.
TEST_F(ParamMapTest, DefaultModelConditions) {
  // An entry has separate conditions for being written into a song and for being sent. Both are
  // asked about the current value of the same test field.
  std::vector<Bytes> written, sent;
  for (const auto block : {EffectBlock(), HarmonizerBlock()}) {
    for (const BlockEntry& e : block) {
      if (e.write.Holds(GetField(e.test))) written.push_back(ToBytes(BuildEntryParam(e)));
      if (e.send.Holds(GetField(e.test))) sent.push_back(ToBytes(BuildEntryParam(e)));
    }
  }
  // The order is that of the blocks, effects first. The values are the defaults: level 10 (0A),
  // mode 2 and preset 8.
  EXPECT_EQ(written, (std::vector<Bytes>{{0xF0, 0x26, 0x7B, 0x20, 0x00, 0x0A, 0xF7},
                                         {0xF0, 0x26, 0x7B, 0x34, 0x00, 0x02, 0xF7},
                                         {0xF0, 0x26, 0x7B, 0x35, 0x00, 0x08, 0xF7}}));
  EXPECT_TRUE(sent.empty());

  // Limiter off and lead on: NRPN 64/03 with 0 on the harmonizer's channel, and 6E 7F.
  Voc.Limiter = false;
  Voc.Lead = true;
  const auto harmonizer = HarmonizerBlock();
  // Limiter and lead are found by counting from the end of the block, so an entry appended there
  // would shift both.
  const BlockEntry& limiter = harmonizer[harmonizer.size() - 2];
  const BlockEntry& lead = harmonizer[harmonizer.size() - 1];
  EXPECT_TRUE(limiter.write.Holds(GetField(limiter.test)));
  EXPECT_EQ(ToBytes(BuildEntryNrpn(limiter, 1)),
            (Bytes{0xB1, 0x63, 0x64, 0xB1, 0x62, 0x03, 0xB1, 0x06, 0x00}));
  EXPECT_TRUE(lead.send.Holds(GetField(lead.test)));
  // A switch that is on goes out as 7F, and one that is off as 00, as the limiter shows.
  EXPECT_EQ(ToBytes(BuildEntryParam(lead)), (Bytes{0xF0, 0x26, 0x7B, 0x6E, 0x00, 0x7F, 0xF7}));
}

TEST_F(ParamMapTest, DelayAndBassBoostCarryAllTheirValues) {
  // One volume is changed, yet the message must also carry its neighbours at their defaults:
  // centre 0, left 90, right 50. In the same way gain 5 travels with frequency 2.
  Del1.VolL = 90;
  Gain = 5;
  std::vector<Bytes> written;
  for (const BlockEntry& e : EffectBlock()) {
    // The reverb-2 level is written whatever its value, so it is left out to keep the expected
    // list to the two changed entries.
    if (e.write.Holds(GetField(e.test)) && e.number != param::Reverb2Level) {
      written.push_back(ToBytes(BuildEntryParam(e)));
    }
  }
  EXPECT_EQ(written, (std::vector<Bytes>{{0xF0, 0x26, 0x7B, 0x2A, 0x00, 0x00, 90, 50, 0xF7},
                                         {0xF0, 0x26, 0x7B, 0x7D, 0x00, 5, 2, 0xF7}}));
}

TEST_F(ParamMapTest, HeldSourceReadsTheHeader) {
  Parte[4].TVAAttack = 70;
  ParteDrum2[2].Volume = 100;  // group 12
  // The order matters: this call stores 70 and 100 in the held copy, and the live values changed
  // after it must not show through Source::Held.
  Salva_header();
  Parte[4].TVAAttack = 30;
  ParteDrum2[2].Volume = 90;
  EXPECT_EQ(ToBytes(BuildEntryNrpn(VoiceNrpns()[0], 3, 4, Source::Held)),
            (Bytes{0xB3, 0x63, 0x01, 0xB3, 0x62, 0x63, 0xB3, 0x06, 70}));
  EXPECT_EQ(ToBytes(BuildEntryNrpn(DrumGroupNrpns()[0], 9, 12, Source::Held)),
            (Bytes{0xB9, 0x63, 0x1A, 0xB9, 0x62, 12, 0xB9, 0x06, 100}));
  // Without a source argument the live model is read, so the later values 90 and 30 come back.
  EXPECT_EQ(GetField(Field::DrumVolume, 12), 90);
  EXPECT_EQ(GetField(Field::TVAAttack, 4), 30);
}

TEST_F(ParamMapTest, BuildersKeepDataBytesAndCapacity) {
  // Data bytes never turn into status bytes.
  EXPECT_EQ(ToBytes(BuildParam(0x1D, {0xFF})), (Bytes{0xF0, 0x26, 0x7B, 0x1D, 0x00, 0x7F, 0xF7}));
  // Values are cut to the bits they have room for: channel 17 keeps its low four bits and becomes
  // 1, 81 hex becomes 01, and 200 (C8 hex) becomes 48 hex.
  EXPECT_EQ(ToBytes(BuildNrpn(17, 0x81, 0x01, 200)),
            (Bytes{0xB1, 0x63, 0x01, 0xB1, 0x62, 0x01, 0xB1, 0x06, 0x48}));
  // Data that do not fit give an empty message, never a cut one.
  const Bytes tooLong(SysExMessage::kCapacity, 1);
  EXPECT_TRUE(BuildParam(0x18, tooLong).Empty());
  // Six bytes are fixed: F0, 26, 7B, the number, 00 and F7. Capacity less six is therefore the
  // largest amount of data that fits.
  EXPECT_FALSE(BuildParam(0x18, Bytes(SysExMessage::kCapacity - 6, 1)).Empty());
  // Scale parts without a byte give no message.
  EXPECT_FALSE(BuildScale(10, ScaleValues(Alterazioni)).has_value());
  // The part is sent less one, so part 10 would be byte 09 and part 17 byte 10 hex, the two values
  // the parser refuses as well.
  EXPECT_FALSE(BuildScale(17, ScaleValues(Alterazioni)).has_value());
}

}  // namespace
}  // namespace engine
