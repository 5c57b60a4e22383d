#pragma once
// Generated songs for the engine tests: a song with its own set-up on the
// first ticks, music on every part it uses, split and unterminated System
// Exclusive messages and later set-up changes; and edits of the held set-up as
// a user makes them in the mixers and editors. Both draw from a seeded
// generator, so that a seed always gives the same song and the same edits.

#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engine/ParamMap.h"
#include "engine/SetupBlock.h"
#include "midi/MidiData.h"
#include "tests/engine/SongReading.h"

namespace engine::testing {

// Set-up changes of a generated song come after this tick, well after the
// block; its set-up messages before the block's first part tick.
inline constexpr Tick kLaterTick = 1200;

// ---- generated songs ------------------------------------------------------------

inline void PutVarLen(Bytes& out, std::uint32_t v) {
  WriteVarLen(out, v);
}

// One track of a song: events at ticks, encoded with deltas in the order
// they were added at each tick.
class Track {
 public:
  void Add(Tick tick, Bytes bytes) { events_.push_back({tick, order_++, std::move(bytes)}); }
  void Cc(Tick tick, int ch, int cc, int v) { Add(tick, {Byte(0xB0 | ch), Byte(cc), Byte(v)}); }
  void Nrpn(Tick tick, int ch, int msb, int lsb, int v) {
    Cc(tick, ch, 99, msb);
    Cc(tick, ch, 98, lsb);
    Cc(tick, ch, 6, v);
  }
  void SysEx(Tick tick, const SysExMessage& m) {
    Bytes b{0xF0};
    PutVarLen(b, static_cast<std::uint32_t>(m.Size() - 1));
    const auto after = m.AfterF0();
    b.insert(b.end(), after.begin(), after.end());
    Add(tick, b);
  }
  Bytes Encode() {
    std::stable_sort(events_.begin(), events_.end(), [](const E& a, const E& b) { return a.tick < b.tick; });
    Bytes out;
    Tick last = 0;
    for (const E& e : events_) {
      PutVarLen(out, static_cast<std::uint32_t>(e.tick - last));
      out.insert(out.end(), e.bytes.begin(), e.bytes.end());
      last = e.tick;
    }
    out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    return out;
  }

 private:
  struct E {
    Tick tick;
    int order;
    Bytes bytes;
  };
  std::vector<E> events_;
  int order_ = 0;
};

struct Song {
  Bytes bytes;
  std::set<SetupKey> laterExceptions;  // System Exclusive and NRPN parameters the song changes later
};

// With `performance`, the song also plays with its controllers after the
// set-up: modulation, wah and portamento moves, mono and poly sections,
// expression, pitch bend, channel pressure, reset-alls and other makers'
// System Exclusive messages, some between the block and kLaterTick, most
// after it; and its set-up may switch a part to mono and back to poly, or
// reset its controllers. Without it nothing more is drawn from `rng`.
inline void AddPerformance(std::mt19937& rng, const std::vector<int>& channels, Track& setup, Track& music) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto chance = [&](int percent) { return pick(1, 100) <= percent; };
  for (const int ch : channels) {
    if (chance(15)) setup.Cc(3, ch, 127, 0);  // mono, if it was, and back to poly in the set-up
    if (chance(10)) setup.Cc(1, ch, 121, 0);
    // Moves between the block and kLaterTick, and after it.
    for (int i = 0; i < 3; ++i) {
      const Tick at = i == 0 ? pick(200, kLaterTick - 100) : kLaterTick + pick(0, 1200);
      switch (pick(0, 6)) {
        case 0:
          music.Cc(at, ch, 1, pick(1, 127));
          music.Cc(at + pick(1, 300), ch, 1, 0);
          break;
        case 1:
          music.Cc(at, ch, 84, chance(50) ? 127 : 0);
          break;
        case 2:
          music.Cc(at, ch, 65, 127);
          music.Cc(at + pick(1, 300), ch, 65, 0);
          break;
        case 3:  // a poly section with a chord, then mono again, or the other way
          music.Cc(at, ch, chance(50) ? 127 : 126, 0);
          for (int k = 0; k < 3; ++k) {
            const Byte key = Byte(pick(40, 80));
            music.Add(at, {Byte(0x90 | ch), key, Byte(pick(1, 127))});
            music.Add(at + 90, {Byte(0x80 | ch), key, 0});
          }
          music.Cc(at + pick(100, 300), ch, chance(50) ? 126 : 127, 0);
          break;
        case 4:
          music.Cc(at, ch, 11, pick(0, 127));
          music.Add(at + pick(0, 50), {Byte(0xE0 | ch), Byte(pick(0, 127)), Byte(pick(0, 127))});
          break;
        case 5:
          music.Add(at, {Byte(0xD0 | ch), Byte(pick(0, 127))});
          if (chance(30)) music.Cc(at + 1, ch, 121, 0);
          break;
        default:
          music.Add(at, {0xF0, 0x06, 0x43, 0x10, 0x4C, 0x02, Byte(pick(0, 127)), 0xF7});
          break;
      }
      // A note after each move, which plays with it.
      const Byte key = Byte(pick(30, 90));
      music.Add(at + 1, {Byte(0x90 | ch), key, Byte(pick(1, 127))});
      music.Add(at + 40, {Byte(0x80 | ch), key, 0});
    }
  }
}

inline Song GenerateSong(std::mt19937& rng, bool performance = false) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto chance = [&](int percent) { return pick(1, 100) <= percent; };
  Track tempo, setup, music, drums;
  tempo.Add(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
  tempo.Add(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  tempo.Add(960, {0xFF, 0x51, 0x03, 0x06, 0x1A, 0x80});

  // Voice channels, and channel 9 (part 10) for the drums.
  std::vector<int> voices;
  for (int ch = 0; ch < 16; ++ch)
    if (ch != 9 && chance(25)) voices.push_back(ch);
  if (voices.empty()) voices.push_back(pick(0, 8));
  const bool withDrums = chance(80);
  const int harmonizerPart =
      chance(40) ? voices[static_cast<std::size_t>(pick(0, int(voices.size()) - 1))] + 1 : 0;

  // The song's own set-up on its first ticks, with repeats on tick 0.
  for (int ch : voices) {
    setup.Cc(0, ch, 0, pick(0, 2));
    setup.Add(0, {Byte(0xC0 | ch), Byte(pick(0, 127))});
    for (int cc : {7, 10, 91, 93, 11, 1}) setup.Cc(pick(0, 3), ch, cc, pick(0, 127));
    if (chance(60)) setup.Cc(0, ch, 7, pick(0, 127));  // a second volume on tick 0
    if (chance(40)) {                                  // a pile of modulations on one tick
      for (int i = 0; i < 3; ++i) setup.Cc(5, ch, 1, pick(0, 127));
    }
    setup.Cc(2, ch, 84, chance(50) ? 127 : 0);
    if (chance(30)) setup.Cc(2, ch, 126, 0);
    setup.Cc(2, ch, 65, chance(50) ? 127 : 0);
    for (const BlockEntry& e : VoiceNrpns())
      if (chance(40)) setup.Nrpn(pick(0, 4), ch, e.number, e.lsb, pick(0, 127));
    for (const Byte p : {param::VelocitySlope, param::VelocityOffset, param::VelocityFilterSlope,
                         param::VelocityFilterOffset})
      if (chance(30)) setup.SysEx(pick(0, 4), BuildVelocity(p, ch + 1, Byte(pick(0, 127))));
    if (chance(25)) {
      const Byte routing = std::array<Byte, 4>{1, 2, 4, 7}[static_cast<std::size_t>(pick(0, 3))];
      setup.SysEx(6, BuildRouting(ch + 1, routing));
      const RoutedEffects r = RoutedBy(routing);
      for (int i = 0; i < int(r.rotor) + int(r.distorsor) + int(r.delay); ++i)
        setup.Cc(7, ch, 93, pick(0, 127));
    }
    if (chance(10) && ch + 1 != harmonizerPart) setup.SysEx(0, BuildPartMode(ch + 1, true));
  }
  if (withDrums) {
    drums.Cc(0, 9, 0, chance(30) ? 4 : 0);
    drums.Add(0, {0xC9, Byte(pick(0, 40))});
    drums.Cc(0, 9, 7, pick(0, 127));
    drums.Cc(0, 9, 7, pick(0, 127));
    for (int g = 1; g <= 10; ++g)
      if (chance(30)) drums.Nrpn(pick(0, 3), 9, std::array{0x1A, 0x1C, 0x1D, 0x1E}[g % 4], g, pick(0, 127));
    for (int i = 0; i < 3; ++i)
      drums.Nrpn(pick(0, 3), 9,
                 std::array{0x1A, 0x1C, 0x1D, 0x1E, 0x18, 0x19}[static_cast<std::size_t>(pick(0, 5))],
                 pick(35, 81), pick(0, 127));
  }
  // Song-wide set-up: effects, repeated bass boost and delay, the harmonizer.
  for (const BlockEntry& e : EffectBlock()) {
    if (e.write.when == When::Never || !chance(30)) continue;
    std::array<Byte, 3> data{Byte(pick(0, 127)), Byte(pick(0, 127)), Byte(pick(0, 127))};
    const std::size_t n = e.values[1] == Field::None ? 1 : e.values[2] == Field::None ? 2 : 3;
    Byte value = data[0];
    if (e.number == param::ReverbType) value = REV1REMAP[static_cast<std::size_t>(pick(0, 6))];
    data[0] = value;
    setup.SysEx(pick(0, 4), BuildParam(e.number, std::span<const Byte>(data.data(), n)));
  }
  if (harmonizerPart != 0) {
    const int part = harmonizerPart;
    setup.SysEx(0, BuildHarmonizerPart(part));
    for (const BlockEntry& e : HarmonizerBlock()) {
      if (!chance(40)) continue;
      if (e.kind == EntryKind::Nrpn)
        setup.Nrpn(1, part - 1, e.number, e.lsb, e.values[0] == Field::Voc_Limiter ? 0 : pick(0, 127));
      else
        setup.SysEx(1,
                    BuildParam(e.number, {e.values[0] == Field::Voc_Lead ? Byte(0x7F) : Byte(pick(0, 127))}));
    }
  }
  if (chance(30)) setup.SysEx(0, *BuildScale(0, {64, 50, 64, 64, 70, 64, 64, 64, 64, 64, 64, 64}));

  // The music: notes, bends, pressures, sustain, texts, other makers' System
  // Exclusive messages (one sent in packets, one without its F7).
  std::vector<int> channels = voices;
  if (withDrums) channels.push_back(9);
  for (int ch : channels) {
    for (int i = 0; i < 8; ++i) {
      const Tick on = i == 0 ? 0 : pick(0, 2400);
      const Byte key = Byte(pick(30, 90));
      music.Add(on, {Byte(0x90 | ch), key, Byte(pick(1, 127))});
      music.Add(on + pick(1, 200), {Byte((chance(50) ? 0x80 : 0x90) | ch), key, 0});
    }
    music.Add(pick(0, 2400), {Byte(0xE0 | ch), Byte(pick(0, 127)), Byte(pick(0, 127))});
    music.Add(pick(0, 2400), {Byte(0xD0 | ch), Byte(pick(0, 127))});
    music.Add(pick(0, 2400), {Byte(0xA0 | ch), Byte(pick(30, 90)), Byte(pick(0, 127))});
    music.Cc(pick(0, 2400), ch, 64, chance(50) ? 127 : 0);
  }
  music.Add(0, {0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'});
  music.Add(480, {0xFF, 0x06, 0x05, 'V', 'e', 'r', 's', 'e'});
  music.Add(10, {0xF0, 0x03, 0x43, 0x10, 0x4C});  // a message in two packets
  music.Add(10, {0xF7, 0x03, 0x00, 0x7E, 0xF7});
  music.Add(700, {0xF0, 0x02, 0x43, 0x11});  // a message without its F7

  // Later set-up changes of the song's own.
  Song song;
  for (int i = 0; i < 4; ++i) {
    const int ch = channels[static_cast<std::size_t>(pick(0, int(channels.size()) - 1))];
    music.Cc(kLaterTick + pick(0, 1000), ch, std::array{7, 10, 91, 11}[static_cast<std::size_t>(i)],
             pick(0, 127));
  }
  if (chance(50)) {
    music.SysEx(kLaterTick + 100, BuildParam(param::SongBalance, {Byte(pick(0, 127))}));
    song.laterExceptions.insert(SetupKey{SetupKey::Kind::Param, 0, param::SongBalance, 0});
  }
  if (chance(50)) {
    const int ch = voices.front();
    music.Nrpn(kLaterTick + 200, ch, 0x01, 0x20, pick(0, 127));
    song.laterExceptions.insert(SetupKey{SetupKey::Kind::Nrpn, Byte(ch), 0x01, 0x20});
  }
  if (performance) AddPerformance(rng, channels, setup, music);
  song.bytes = Smf({tempo.Encode(), setup.Encode(), music.Encode(), drums.Encode()}, chance(50) ? 96 : 480);
  return song;
}

// A song whose first ticks set its keys several times, from several tracks,
// with reset-alls, bends and pressures between them and notes among them:
// every controller, program, NRPN and parameter message the set-up block
// writes, at ticks on both sides of the block's ticks for them; then a few
// later changes of the same keys, and notes all along.
inline Bytes GenerateRegionSong(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const auto chance = [&](int percent) { return pick(1, 100) <= percent; };
  std::vector<Track> tracks(static_cast<std::size_t>(pick(2, 4)));
  const auto track = [&]() -> Track& {
    return tracks[static_cast<std::size_t>(pick(0, int(tracks.size()) - 1))];
  };
  Track tempo;
  tempo.Add(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});
  // The block's ticks reach about 60 with many parameters; the region
  // messages stand around them.
  const auto early = [&] { return chance(50) ? 0 : pick(0, 70); };
  std::vector<int> channels;
  for (int ch = 0; ch < 16; ++ch)
    if (chance(20)) channels.push_back(ch);
  if (channels.empty()) channels.push_back(pick(0, 15));
  for (const int ch : channels) {
    const int n = pick(2, 6);
    for (int i = 0; i < n; ++i) {
      const Tick at = early();
      switch (pick(0, 9)) {
        case 0:
          track().Add(at, {Byte(0xC0 | ch), Byte(pick(0, 127))});
          break;
        case 1:
          track().Cc(at, ch, 0, pick(0, 2));
          break;
        case 2:
          track().Cc(at, ch, 121, 0);
          break;
        case 3:
          track().Add(at, {Byte(0xE0 | ch), Byte(pick(0, 127)), Byte(pick(0, 127))});
          if (chance(50)) track().Add(at + pick(0, 20), {Byte(0xE0 | ch), 0, 0x40});
          break;
        case 4:
          track().Add(at, {Byte(0xD0 | ch), Byte(pick(0, 3))});
          break;
        case 5: {
          const BlockEntry& e = VoiceNrpns()[static_cast<std::size_t>(pick(0, int(VoiceNrpns().size()) - 1))];
          track().Nrpn(at, ch, e.number, e.lsb, pick(0, 127));
          break;
        }
        case 6:
          track().SysEx(at, BuildVelocity(param::VelocitySlope, ch + 1, Byte(pick(60, 70))));
          break;
        default:
          for (int k = 0; k < 3; ++k)
            track().Cc(at + k * pick(0, 10), ch, std::array{7, 10, 91, 93, 11, 1, 65}[pick(0, 6)],
                       pick(0, 127));
          break;
      }
    }
    if (chance(30)) track().Cc(early(), ch, 126, 0);
    if (chance(20)) track().Cc(early(), ch, 127, 0);
    // Notes from the first tick on, one a beat.
    for (Tick t = pick(0, 1) * 96; t < 3000; t += pick(48, 200)) {
      const Byte key = Byte(pick(40, 80));
      Track& at = track();
      at.Add(t, {Byte(0x90 | ch), key, Byte(pick(1, 127))});
      at.Add(t + pick(1, 40), {Byte(0x80 | ch), key, 0});
    }
    // Later changes of the same keys.
    for (int i = 0; i < 3; ++i)
      track().Cc(pick(100, 2500), ch, std::array{7, 10, 91, 93, 11, 1, 121}[pick(0, 6)],
                 pick(0, 127) * chance(90));
    if (chance(40)) track().Add(pick(100, 2500), {Byte(0xC0 | ch), Byte(pick(0, 127))});
    if (chance(30)) track().Nrpn(pick(100, 2500), ch, 0x01, 0x63, pick(0, 127));
  }
  for (int i = 0; i < 3; ++i)
    if (chance(40)) track().SysEx(early(), BuildParam(param::SongBalance, {Byte(pick(0, 127))}));
  std::vector<Bytes> encoded{tempo.Encode()};
  for (Track& t : tracks) encoded.push_back(t.Encode());
  return Smf(encoded, 96);
}

// ---- held edits -----------------------------------------------------------------

// Edits as a user makes them in the mixers and editors, within what the block's
// messages can say: a part on a live drum bank is a drum part, the FM flag
// follows the voice, the harmonizer's part is a voice part, a part routed to
// the rotor goes to the rotor alone, the reverb-1 type keeps its default (the
// two types share one number), the master gauges show the effect levels.
inline void EditHeld(std::mt19937& rng) {
  const auto pick = [&](int lo, int hi) { return Byte(std::uniform_int_distribution<int>(lo, hi)(rng)); };
  const auto chance = [&](int percent) { return pick(1, 100) <= percent; };
  const auto maybe = [&](Byte& b, int lo = 0, int hi = 127) {
    if (chance(30)) b = pick(lo, hi);
  };
  for (int n = 1; n <= kParts; ++n) {
    TParte& p = Parte[n];
    if (Present_Channel[n] == 0) continue;
    for (Byte* b : {&p.Volume,
                    &p.Pan,
                    &p.Reverb,
                    &p.Chorus,
                    &p.Expression,
                    &p.Modulation,
                    &p.TVAAttack,
                    &p.TVADecay,
                    &p.TVASustain,
                    &p.TVARelease,
                    &p.LFODelay,
                    &p.LFOVibRate,
                    &p.LFOVibDepth,
                    &p.TVFCufOff,
                    &p.TVFResonance,
                    &p.FMAmplitude1,
                    &p.FMAmplitude4,
                    &p.VSlope,
                    &p.VOffset_value,
                    &p.VFilterSlope_value,
                    &p.VFilterOffset_value,
                    &p.Rotor,
                    &p.Distorsor,
                    &p.Delay})
      maybe(*b);
    if (chance(20) && !p.VocalizerPart) {
      p.Bank = pick(0, 1);
      p.ProgCh = chance(50) ? pick(0, 127) : std::array<Byte, 3>{84, 87, 13}[pick(0, 2)];
      p.LiveDrum = false;
      p.DrumPart = n == kDrumPart;
    }
    if (chance(10) && !p.VocalizerPart && p.Bank != kLiveDrumBank) p.DrumPart = !p.DrumPart;
    if (p.DrumPart) p.VocalizerPart = false;
    // The voice browser sets the FM flag from the voice.
    p.FMSounds = (p.Bank == 0 && (p.ProgCh == 84 || p.ProgCh == 87)) ||
                 (p.Bank == 1 && (p.ProgCh == 6 || p.ProgCh == 7 || p.ProgCh == 13 || p.ProgCh == 112));
    if (chance(30)) p.WhaBtn_status = !p.WhaBtn_status;
    if (chance(30)) p.PortOnoff = !p.PortOnoff;
    // The routing switches are not edited here: a song's routing messages
    // stay where they stand, so a routing written by one save is a message
    // of the song, not a set-up, for the next.
    if (chance(15)) {  // mono and legato live in the edited set-up, not the held one
      p.Mono = chance(50);
      p.Legato = !p.Mono && chance(50);
    }
  }
  for (int g = 1; g <= kDrumGroups1; ++g) maybe(ParteDrum[g].Volume), maybe(ParteDrum[g].Pan);
  for (int g = 1; g <= kDrumGroups2; ++g) maybe(ParteDrum2[g].Chorus);
  if (chance(40)) {
    TDrumNotePar& note = DrumNotePar[pick(20, 90)];
    note.Modificata = true;
    maybe(note.Volume), maybe(note.Pan), maybe(note.Coarse), maybe(note.Fine);
  }
  for (Byte* b :
       {&SongBalance, &Rev1.Level, &Rev1.Filter, &Rev1.Decay,    &Rev2.Level,  &Rev2.Delay, &Cho1.Level,
        &Cho1.Rate,   &Del1.VolL,  &Del1.DelayR, &Del1.Feedback, &Dist1.Tone,  &EquMid,     &Gain,
        &Frequency,   &Voc.Mode,   &Voc.Preset,  &Voc.VocVol,    &Voc.VibRate, &Voc.Reverb, &Voc.Delay})
    maybe(*b);
  maybe(Rev2.Rev2Type, 0, 6);
  Rev1.Rev1Type = 10;
  Rev1Level = Rev1.Level;
  Rev2Level = Rev2.Level;
  ChoLevel = Cho1.Level;
  if (chance(20)) Voc.Limiter = !Voc.Limiter;
  if (chance(30)) Voc.Lead = !Voc.Lead;
  if (chance(20)) {
    const int n = pick(1, 16);
    // Part 10 as the harmonizer's part means "none".
    if (Present_Channel[n] != 0 && !Parte[n].DrumPart && n != kNoHarmonizerPart) {
      if (const auto old = HarmonizerPart()) Parte[*old].VocalizerPart = false;
      Voc.PartAss = Byte(n);
      Parte[n].VocalizerPart = true;
    }
  }
  if (PROGRAM_CONFIG != 0 && chance(40)) {
    ArabScalePart = std::array<Byte, 4>{0, 3, 12, 10}[pick(0, 3)];
    const std::size_t i = pick(0, 11);
    Alterazioni.NotaAlterata[i] = !Alterazioni.NotaAlterata[i];
    Alterazioni.ValoreAlterazione[i] = pick(0, 127);
  }
}

}  // namespace engine::testing
