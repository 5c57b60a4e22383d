#include "engine/SetupBlock.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <span>
#include <unordered_map>
#include <utility>

#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "engine/ParamSelection.h"

namespace engine {

// ---- TSetupBlock ------------------------------------------------------------

void TSetupBlock::Place(Tick time, EventRecord record, std::span<const Byte> bytes, bool after) {
  if (records_.capacity() == 0) {
    // Room for a whole block of many parts at once.
    records_.reserve(1024);
    next_.reserve(1024);
    bytes_.reserve(4096);
    ticks_.reserve(512);
  }
  const auto index = static_cast<std::int32_t>(records_.size());
  if (record.CarriesBytes()) {
    // A parameter message is short: its length fits the length byte.
    const std::size_t length = std::min<std::size_t>(bytes.size(), 0xFF);
    record.text = static_cast<std::uint32_t>(bytes_.size());
    bytes_.push_back(static_cast<char>(length));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
  }
  records_.push_back(record);
  next_.push_back(-1);

  // The list of the tick: mostly the one of the message placed last or the
  // next one (each part's block goes over the same ticks again).
  const auto holds = [&](std::size_t i) { return i < ticks_.size() && ticks_[i].tick == time; };
  std::size_t l = last_list_;
  if (holds(l)) {
    // the same tick
  } else if (holds(l + 1)) {
    ++l;
  } else if (ticks_.empty() || ticks_.back().tick < time) {
    l = ticks_.size();
    ticks_.push_back({time, -1, -1});
  } else {
    const auto it = std::lower_bound(ticks_.begin(), ticks_.end(), time,
                                     [](const TickList& t, Tick tick) { return t.tick < tick; });
    l = static_cast<std::size_t>(it - ticks_.begin());
    if (it->tick != time) ticks_.insert(it, {time, -1, -1});
  }
  last_list_ = l;
  TickList* list = &ticks_[l];
  const auto at = [&](std::int32_t i) -> std::int32_t& { return next_[static_cast<std::size_t>(i)]; };
  if (list->head < 0) {
    list->head = list->tail = index;
  } else if (!after) {
    at(index) = list->head;
    list->head = index;
  } else if (last_ >= 0 && records_[static_cast<std::size_t>(last_)].time == time) {
    // Right after the message placed last, which stands at this tick.
    at(index) = at(last_);
    at(last_) = index;
    if (list->tail == last_) list->tail = index;
  } else {
    at(list->tail) = index;
    list->tail = index;
  }
  last_ = index;
}

void TSetupBlock::MoveInto(TMIDI_Container& container) {
  ForEach([&](const EventRecord& r, std::string_view bytes) { container.append_record(r, bytes); });
  *this = TSetupBlock();
}

namespace {

// Set while a block with every parameter it may carry is built.
bool everyParameter = false;

// A parameter message at STEP_COUNTER (the counter is moved by the caller).
void PlaceParam(TSetupBlock& block, const SysExMessage& m) {
  if (m.Empty()) return;
  block.Insert(STEP_COUNTER, m.AfterF0());
}

void WriteParam(TSetupBlock& block, const SysExMessage& m) {
  PlaceParam(block, m);
  STEP_COUNTER += kParamStep;
}

// An NRPN at STEP_COUNTER: inserted CC6, CC98, CC99, so that the song holds
// them as CC99, CC98, CC6.
void PlaceNrpn(TSetupBlock& block, const NrpnTriple& nrpn) {
  for (auto it = nrpn.rbegin(); it != nrpn.rend(); ++it) block.Insert(STEP_COUNTER, *it);
}

void WriteController(TSetupBlock& block, int channel, Byte controller, Byte value) {
  block.Insert(STEP_COUNTER, BuildCC(channel, controller, value));
  ++STEP_COUNTER;
}

// An entry's message, whatever its condition.
EntryMessage BuildEntry(const BlockEntry& e, int channel, int index) {
  if (e.kind == EntryKind::Param) return EntryMessage{EntryKind::Param, BuildEntryParam(e, index), {}};
  return EntryMessage{EntryKind::Nrpn, {}, BuildEntryNrpn(e, channel, index)};
}

// The parameter an entry's message sets.
std::optional<SetupKey> KeyOf(const EntryMessage& m, int channel) {
  if (m.kind == EntryKind::Param) {
    const auto after = m.param.AfterF0();
    return ParamKeyOf({reinterpret_cast<const char*>(after.data()), after.size()});
  }
  return SetupKey{SetupKey::Kind::Nrpn, static_cast<std::uint8_t>(channel & 0x0F), m.nrpn[0].data2,
                  m.nrpn[1].data2};
}

// How many messages for the parameter the song read last needs on its first
// ticks (SongSetKeys).
std::ptrdiff_t SetBySong(const std::optional<SetupKey>& key) {
  if (!key) return 0;
  const auto [first, last] = std::equal_range(SongSetKeys.begin(), SongSetKeys.end(), key->Packed());
  return last - first;
}

// Where the block would have placed entries it leaves out: the tick each
// one's message would have, were it written.
void SkipEntries(TSetupBlock& block, std::span<const BlockEntry> entries, int channel, int index) {
  for (const BlockEntry& e : entries)
    if (const auto key = KeyOf(BuildEntry(e, channel, index), channel)) block.Skip(STEP_COUNTER, *key);
}

// The entries of a block whose writing condition holds, in order; and for a
// parameter the song set on its first ticks (SongSetKeys), further entries
// of its key, the first ones, until the key has as many messages as the song
// needs. NRPNs go on `channel`; an entry paired with the next shares its
// tick.
void WriteEntries(TSetupBlock& block, std::span<const BlockEntry> entries, int channel, int index) {
  struct Due {
    std::optional<EntryMessage> message;
    std::optional<SetupKey> key;
  };
  std::vector<Due> due;
  due.reserve(entries.size());
  // For each key: the messages its conditions give, and those still to come.
  std::vector<std::pair<std::uint32_t, std::ptrdiff_t>> given;
  for (const BlockEntry& e : entries) {
    Due d{DueEntryMessage(e, BlockUser::Writer, channel, index), std::nullopt};
    if (e.write.when != When::Never) {
      d.key = KeyOf(d.message ? *d.message : BuildEntry(e, channel, index), channel);
      if (d.key && d.message) given.emplace_back(d.key->Packed(), 1);
    }
    due.push_back(std::move(d));
  }
  const auto givenFor = [&](std::uint32_t key) {
    std::ptrdiff_t n = 0;
    for (const auto& [k, count] : given)
      if (k == key) n += count;
    return n;
  };
  std::vector<std::pair<std::uint32_t, std::ptrdiff_t>> added;  // further messages so far
  bool pairPending = false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const BlockEntry& e = entries[i];
    std::optional<EntryMessage> message = std::move(due[i].message);
    if (!message && e.write.when != When::Never) {
      bool write = everyParameter;
      if (!write && due[i].key) {
        const std::uint32_t key = due[i].key->Packed();
        auto it = std::find_if(added.begin(), added.end(), [&](const auto& a) { return a.first == key; });
        if (it == added.end()) it = added.insert(added.end(), {key, 0});
        write = givenFor(key) + it->second < SetBySong(due[i].key);
        if (write) ++it->second;
      }
      if (write) message = BuildEntry(e, channel, index);
    }
    const bool holds = message.has_value();
    if (holds) {
      if (message->kind == EntryKind::Param)
        PlaceParam(block, message->param);
      else
        PlaceNrpn(block, message->nrpn);
    } else if (e.write.when != When::Never) {
      SkipEntries(block, std::span<const BlockEntry>(&e, 1), channel, index);
    }
    if (e.pairedWithNext) {
      pairPending = pairPending || holds;
      continue;
    }
    if (holds || pairPending) STEP_COUNTER += e.kind == EntryKind::Param ? kParamStep : 1;
    pairPending = false;
  }
}

// The drum remix: the chosen style with the variation, then the drum mutes,
// all on one tick and in that order.
void WriteRemix(TSetupBlock& block) {
  Byte variation = 0;  // the last arranger variation set, A..D = 0..3
  for (int i = 1; i <= 4; ++i)
    if (Arranger[i]) variation = static_cast<Byte>(i - 1);
  bool first = true;
  const auto place = [&](const SysExMessage& m) {
    if (m.Empty()) return;
    if (first)
      block.Insert(STEP_COUNTER, m.AfterF0());
    else
      block.Append(STEP_COUNTER, m.AfterF0());  // right after the message before it
    first = false;
  };
  // No style is written while none of the family is chosen.
  if (StyleIndex >= 0 && static_cast<std::size_t>(StyleIndex) < Style_nella_Famiglia.size()) {
    const TStyle& style = Style_nella_Famiglia[static_cast<std::size_t>(StyleIndex)];
    place(BuildRemixStyle(style.Bank, style.PC, variation));
  }
  for (int i = 1; i <= 3; ++i)
    if (MuteDrum[i]) place(BuildRemixMute(i));
  STEP_COUNTER += kParamStep;
}

// The scale tuning, in the configurations that have it, when a note is tuned
// and the scale part has a byte (the "none" entry has none).
void WriteScale(TSetupBlock& block) {
  if (const auto message = ScaleTuningMessage()) WriteParam(block, *message);
}

// Whether a part needs its part-mode message to read back as it is: a reader
// takes part 10 as the drum part and the harmonizer's part as a voice part of
// the harmonizer; the part-mode message makes a part a drum part or a plain
// voice part. A bank of 4 (a live drum kit) makes any part a drum part
// unless a part-mode message says otherwise.
bool NeedsPartMode(int part) {
  const TParte& p = Parte[part];
  // A part-mode message reads back as written whatever the bank: a part on
  // the live drum bank needs one only to be a voice part.
  if (p.Bank == kLiveDrumBank) return !p.DrumPart;
  const bool harmonizer = HarmonizerPart() == part;
  const bool drum = part == kDrumPart && !harmonizer;
  return p.DrumPart != drum || (harmonizer && !p.VocalizerPart);
}

// A note whose edits can be told apart from the drum groups' NRPNs, which use
// the same numbers with the group as LSB: groups 1..10, and 11..15 in the
// configuration that has them.
bool DrumNoteHasItsOwnNumbers(int note) {
  return note > (PROGRAM_CONFIG == 2 ? kDrumGroups1 + kDrumGroups2 : kDrumGroups1);
}

}  // namespace

// ---- the blocks -------------------------------------------------------------

void SalvaParametriGlobali(TSetupBlock& block) {
  WriteParam(block, BuildInit(kInitInSong));
  if (RemixActive) WriteRemix(block);
  WriteScale(block);
  WriteEntries(block, EffectBlock(), 0, 0);
  if (const auto harmonizerPart = HarmonizerPart()) {
    WriteParam(block, BuildHarmonizerPart(*harmonizerPart));
    WriteEntries(block, HarmonizerBlock(), *harmonizerPart - 1, 0);
  }
}

void Salva_parametri_comuni(TSetupBlock& block, int Part) {
  const TParte& p = Parte[Part];
  const int channel = Part - 1;
  // A part whose drum mode its bank and number do not give carries its part
  // mode, on the block's first tick, ahead of its bank.
  if (NeedsPartMode(Part) || everyParameter) PlaceParam(block, BuildPartMode(Part, p.DrumPart));

  const ChannelMessage basics[] = {
      BuildCC(channel, cc::Bank, p.Bank),
      BuildProgram(channel, p.ProgCh),
      BuildCC(channel, cc::Volume, p.Volume),
      BuildCC(channel, cc::Pan, p.Pan),
      BuildCC(channel, cc::Reverb, p.Reverb),
      BuildCC(channel, cc::Chorus, p.Chorus),
      BuildCC(channel, cc::Expression, p.Expression),
      BuildCC(channel, cc::Modulation, p.Modulation),
  };
  for (const ChannelMessage& m : basics) {
    ++STEP_COUNTER;
    block.Insert(STEP_COUNTER, m);
  }

  // The routing message, then the level of each routed effect on the chorus
  // send. A part routed to the rotor goes to the rotor alone: the message
  // cannot route it anywhere else, so no other level follows.
  const Byte routing = RoutingValue(p.RotorBtn_status, p.DistorsorBtn_status, p.DelayBtn_status);
  if (routing != 0 || everyParameter) {
    const SysExMessage m = BuildRouting(Part, routing);
    block.Append(STEP_COUNTER, m.AfterF0());
    STEP_COUNTER += kParamStep;
  }
  const RoutedEffects routed = RoutedBy(routing);
  if (routed.rotor) WriteController(block, channel, cc::Chorus, p.Rotor);
  if (routed.distorsor) WriteController(block, channel, cc::Chorus, p.Distorsor);
  if (routed.delay) WriteController(block, channel, cc::Chorus, p.Delay);

  // Mono: CC65 0 then CC126 0. Legato is mono with portamento on: CC126 0
  // then CC65 127, in that order, or the instrument (and the reader) takes
  // the part as plain mono.
  if (p.Legato) {
    block.Insert(STEP_COUNTER, BuildCC(channel, cc::Portamento, 127));
    block.Insert(STEP_COUNTER, BuildCC(channel, cc::Mono, 0));
    ++STEP_COUNTER;
  } else if (p.Mono) {
    block.Insert(STEP_COUNTER, BuildCC(channel, cc::Mono, 0));
    block.Insert(STEP_COUNTER, BuildCC(channel, cc::Portamento, 0));
    ++STEP_COUNTER;
  }
}

void Salva_parametri_voce(TSetupBlock& block, int Part) {
  const TParte& p = Parte[Part];
  const int channel = Part - 1;
  Salva_parametri_comuni(block, Part);
  WriteEntries(block, VoiceNrpns(), channel, Part);
  WriteController(block, channel, cc::Wah, p.WhaBtn_status ? 127 : 0);
  // The portamento switch of a mono or legato part is the one its mono pair
  // sets: a later CC65 127 would turn a mono part legato.
  if ((!p.Legato && !p.Mono) || everyParameter)
    WriteController(block, channel, cc::Portamento, p.PortOnoff ? 127 : 0);
  else
    block.Skip(STEP_COUNTER,
               SetupKey{SetupKey::Kind::Controller, static_cast<std::uint8_t>(channel), cc::Portamento, 0});
  // The FM amplitudes belong to an FM voice: for any other voice the block
  // neither writes nor carries them, and the song's own stay in it.
  if (p.FMSounds) WriteEntries(block, FmNrpns(), channel, Part);
  WriteEntries(block, VelocityParams(), channel, Part);
}

void Salva_parametri_DrumSet(TSetupBlock& block, int Part) {
  const int channel = Part - 1;
  Salva_parametri_comuni(block, Part);
  for (int group = 1; group <= kDrumGroups1; ++group) WriteEntries(block, DrumGroupNrpns(), channel, group);
  if (PROGRAM_CONFIG == 2) {
    for (int group = kDrumGroups1 + 1; group <= kDrumGroups1 + kDrumGroups2; ++group)
      WriteEntries(block, DrumGroupNrpns(), channel, group);
  }
  for (int note = 1; note <= kDrumNotes; ++note)
    if (DrumNotePar[note].Modificata && DrumNoteHasItsOwnNumbers(note))
      WriteEntries(block, DrumNoteNrpns(), channel, note);
}

void BuildSetupBlock(TSetupBlock& block, bool every) {
  everyParameter = every;
  STEP_COUNTER = 0;
  SalvaParametriGlobali(block);
  const int start = STEP_COUNTER;  // every part's block starts here
  for (int part = 1; part <= kParts; ++part) {
    if (Present_Channel[part] == 0) continue;
    STEP_COUNTER = start;
    if (Parte[part].DrumPart)
      Salva_parametri_DrumSet(block, part);
    else if (Parte[part].VocalizerPart)
      Salva_parametri_comuni(block, part);
    else
      Salva_parametri_voce(block, part);
  }
  everyParameter = false;
}

// ---- what the block supersedes --------------------------------------------------

std::optional<SetupKey> ParamKeyOf(std::string_view afterF0) {
  const auto* b = reinterpret_cast<const Byte*>(afterF0.data());
  const std::size_t n = afterF0.size();
  if (n < 4 || b[0] != kMakerId || b[1] != kModelId) return std::nullopt;
  const ParsedSysEx m = ParseSysEx(afterF0);
  // A routing message is no set-up the song's regions take: it stays where
  // it stands.
  if (m.kind == SysExKind::Param && m.row->form == Form::Routing) return std::nullopt;
  if (m.kind == SysExKind::Param) {
    const bool perPart = m.row->form == Form::Velocity || m.row->form == Form::PartMode;
    return SetupKey{SetupKey::Kind::Param, 0, m.p, static_cast<std::uint8_t>(perPart ? m.part : 0)};
  }
  // The drum remix: one parameter per sub-code.
  if (b[2] == param::DrumRemix && n >= 6 && b[4] <= 0x7F)
    return SetupKey{SetupKey::Kind::Param, 0, param::DrumRemix, b[4]};
  return std::nullopt;
}

namespace {

// What the passes below ask of a record (of a container or of a block) and
// its bytes, read from them directly.
struct RecordView {
  const EventRecord& r;
  std::string_view bytes;
  EventKind get_kind() const { return r.kind(); }
  std::uint8_t get_type() const { return r.type; }
  std::uint8_t get_value() const { return r.value; }
  std::uint8_t get_speed() const { return r.speed; }
  TMIDI_Range get_channel() const { return r.channel(); }
  Tick get_time() const { return r.time; }
  std::string_view get_text() const { return bytes; }
};

}  // namespace

namespace {

void SortOnce(std::vector<SetupKey>& keys) {
  std::sort(keys.begin(), keys.end(),
            [](const SetupKey& a, const SetupKey& b) { return a.Packed() < b.Packed(); });
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

// LayoutOf, its carried keys not yet sorted.
SetupLayout UnsortedLayoutOf(const TSetupBlock& block) {
  SetupLayout layout;
  SetupKeyReader reader;
  std::vector<SetupTicks::value_type> written;
  written.reserve(block.size());
  layout.carried.reserve(block.size());
  block.ForEach([&](const EventRecord& r, std::string_view bytes) {
    layout.end = std::max(layout.end, r.time);
    const std::optional<SetupKey> key = reader.Next(RecordView{r, bytes});
    if (!key) return;
    written.emplace_back(*key, r.time);
    layout.carried.push_back(*key);
    if (key->kind == SetupKey::Kind::Param || key->kind == SetupKey::Kind::Nrpn)
      layout.messages.push_back(key->Packed());
  });
  std::sort(layout.messages.begin(), layout.messages.end());
  layout.written = SetupTicks(std::move(written));
  std::vector<SetupTicks::value_type> unwritten;
  for (const auto& [key, tick] : block.skipped())
    if (layout.written.find(key) == layout.written.end()) unwritten.emplace_back(key, tick);
  layout.unwritten = SetupTicks(std::move(unwritten));
  return layout;
}

}  // namespace

SetupLayout LayoutOf(const TSetupBlock& block) {
  SetupLayout layout = UnsortedLayoutOf(block);
  SortOnce(layout.carried);
  return layout;
}

SetupLayout CurrentSetupLayout() {
  const int counter = STEP_COUNTER;
  TSetupBlock block;
  BuildSetupBlock(block);
  STEP_COUNTER = counter;
  return CurrentSetupLayout(block);
}

SetupLayout CurrentSetupLayout(const TSetupBlock& block) {
  const int counter = STEP_COUNTER;
  TSetupBlock every;
  BuildSetupBlock(every, true);
  STEP_COUNTER = counter;
  SetupLayout layout = UnsortedLayoutOf(block);
  // What the block with every parameter carries: its keys alone.
  SetupKeyReader reader;
  layout.carried.reserve(layout.carried.size() + every.size());
  every.ForEach([&](const EventRecord& r, std::string_view bytes) {
    if (const auto key = reader.Next(RecordView{r, bytes})) layout.carried.push_back(*key);
  });
  SortOnce(layout.carried);
  return layout;
}

SetupTicks::SetupTicks(std::vector<value_type> pairs) : ticks_(std::move(pairs)) {
  // By key, then tick: the last of each key's run has its latest tick.
  std::sort(ticks_.begin(), ticks_.end(), [](const value_type& a, const value_type& b) {
    return a.first.Packed() != b.first.Packed() ? a.first.Packed() < b.first.Packed() : a.second < b.second;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ticks_.size(); ++i) {
    if (i + 1 < ticks_.size() && ticks_[i + 1].first == ticks_[i].first) continue;
    ticks_[kept++] = ticks_[i];
  }
  ticks_.resize(kept);
}

SetupTicks::const_iterator SetupTicks::find(const SetupKey& key) const {
  const auto it = std::lower_bound(ticks_.begin(), ticks_.end(), key.Packed(),
                                   [](const value_type& t, std::uint32_t k) { return t.first.Packed() < k; });
  return it != ticks_.end() && it->first == key ? it : ticks_.end();
}

bool SetupLayout::Carries(const SetupKey& key) const {
  return std::binary_search(carried.begin(), carried.end(), key);
}

bool SameRegions(const SetupLayout& a, const SetupLayout& b) {
  const auto same = [](const SetupTicks& x, const SetupTicks& y) {
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin());
  };
  return a.end == b.end && a.carried == b.carried && same(a.written, b.written) &&
         same(a.unwritten, b.unwritten);
}

namespace {

// The tick up to which the song's controllers and program changes stand in
// their regions, by channel and controller (read from a table: a song has
// many of them).
class ChannelLimits {
 public:
  explicit ChannelLimits(const SetupLayout& layout) : limits_(16 * 257, kNever) {
    // Every parameter written is carried too; a written one goes by its own tick.
    for (const SetupKey& key : layout.carried)
      if (const auto at = IndexOf(key)) limits_[*at] = layout.end;
    for (const auto& [key, tick] : layout.unwritten)
      if (const auto at = IndexOf(key)) limits_[*at] = tick;
    for (const auto& [key, tick] : layout.written)
      if (const auto at = IndexOf(key)) limits_[*at] = tick;
    // The poly switch belongs to the part's mode, which the mono pair sets.
    for (std::size_t channel = 0; channel < 16; ++channel)
      limits_[channel * 257 + cc::Poly] = limits_[channel * 257 + cc::Mono];
  }
  // For a controller or program change key: its limit, kNever for none;
  // nothing for another kind of key.
  std::optional<Tick> Of(const SetupKey& key) const {
    const auto at = IndexOf(key);
    if (!at) return std::nullopt;
    return limits_[*at];
  }
  static constexpr Tick kNever = std::numeric_limits<Tick>::min();

 private:
  static std::optional<std::size_t> IndexOf(const SetupKey& key) {
    const std::size_t channel = key.channel & 0x0F;
    if (key.kind == SetupKey::Kind::Controller) return channel * 257 + key.number;
    if (key.kind == SetupKey::Kind::Program) return channel * 257 + 256;
    return std::nullopt;
  }
  std::vector<Tick> limits_;
};

}  // namespace

std::array<std::ptrdiff_t, 16> LatchingPrograms(std::span<const EventRecord> records,
                                                const SetupLayout& layout) {
  std::array<std::ptrdiff_t, 16> latch;
  latch.fill(-1);
  const ChannelLimits limits(layout);
  for (std::size_t i = 0; i < records.size() && records[i].time <= layout.end; ++i) {
    const EventRecord& r = records[i];
    if (r.kind() != EventKind::Patch || r.type != 0xC0) continue;
    const auto channel = static_cast<std::uint8_t>(r.channel() - 1U);
    const auto limit = limits.Of(SetupKey{SetupKey::Kind::Program, channel, 0, 0});
    if (limit && *limit != ChannelLimits::kNever && r.time <= *limit)
      latch[channel] = static_cast<std::ptrdiff_t>(i);
  }
  return latch;
}

namespace {

// What a reset-all sets a controller to.
constexpr Byte ResetValue(Byte controller) {
  return controller == cc::Expression ? 127 : 0;
}

}  // namespace

// What the follower follows: the limits, the keys of the song's events so
// far, and per channel what a reset-all would undo that no model value holds
// (the pedals, pitch bend and pressures; its dropping of the parameter
// selection SupersededEvents keeps where it matters).
struct RegionFollower::State {
  explicit State(const SetupLayout& l) : layout(l), limits(l) {}

  const SetupLayout& layout;
  const ChannelLimits limits;
  SetupKeyReader reader;
  // The controllers a reset-all sets, as the song has them (-1: not set).
  static constexpr std::array<Byte, 6> kTargets{cc::Modulation, cc::Expression, 64, cc::Portamento, 66, 67};
  struct Channel {
    std::array<int, 6> target{-1, -1, -1, -1, -1, -1};
    bool bent = false, pressed = false, keyPressed = false;
    Tick stayingReset = -1;  // the tick of the last reset-all that stayed
    int routedLevels = 0;    // chorus sends still to come that carry routed levels
  };
  std::array<Channel, 16> channels;

  std::optional<Tick> Limit(const SetupKey& key) const {
    if (const auto tick = limits.Of(key)) {
      if (*tick == ChannelLimits::kNever) return std::nullopt;
      return tick;
    }
    if (const auto it = layout.written.find(key); it != layout.written.end()) return it->second;
    if (const auto it = layout.unwritten.find(key); it != layout.unwritten.end()) return it->second;
    if (layout.Carries(key)) return layout.end;
    return std::nullopt;
  }
  std::optional<Tick> ControllerLimit(std::size_t channel, Byte controller) const {
    return Limit(SetupKey{SetupKey::Kind::Controller, static_cast<std::uint8_t>(channel), controller, 0});
  }

  RegionVerdict Next(const EventRecord& r, std::string_view bytes) {
    RegionVerdict v;
    const RecordView e{r, bytes};
    const EventKind kind = r.kind();
    if (kind == EventKind::Meta) return v;
    if (kind == EventKind::Sys) {
      v.key = reader.Next(e);
      if (v.key) {
        v.leaves = Stands(*v.key, r.time, nullptr);
      } else if (r.type == 0xF0) {
        // A routing message: the part's next chorus sends are the routed
        // effects' levels, the song's own.
        const ParsedSysEx m = ParseSysEx(bytes);
        if (m.kind == SysExKind::Param && m.row->form == Form::Routing)
          channels[static_cast<std::size_t>(m.part - 1)].routedLevels = RoutedLevels(m.d[1]);
      }
      return v;
    }
    const std::size_t ch = r.channel() - 1U;
    Channel& c = channels[ch];
    switch (r.type) {
      case 0xA0:
        c.keyPressed = c.keyPressed || r.speed != 0;
        return v;
      case 0xD0:
        c.pressed = r.value != 0;
        return v;
      case 0xE0:
        c.bent = (r.value | r.speed << 7) != 8192;
        return v;
      case 0xB0:
        break;
      case 0xC0:
        v.key = reader.Next(e);
        v.leaves = Stands(*v.key, r.time, nullptr);
        return v;
      default:
        return v;
    }
    const Byte controller = r.value;
    if (controller == cc::ResetAll && r.speed == 0) {
      reader.Next(e);  // it drops the selection: a data entry after it sets nothing up
      return Reset(ch, r.time);
    }
    if (controller == cc::Chorus && c.routedLevels > 0) {
      --c.routedLevels;
      return v;
    }
    v.key = reader.Next(e);
    for (std::size_t t = 0; t < kTargets.size(); ++t)
      if (kTargets[t] == controller) c.target[t] = r.speed;
    if (v.key) v.leaves = Stands(*v.key, r.time, &c);
    return v;
  }

  // Whether a message for `key` at `time` stands in the key's region.
  bool Stands(const SetupKey& key, Tick time, const Channel* c) const {
    const auto limit = Limit(key);
    if (!limit || time > *limit) return false;
    // A reset-all that stayed at the region's last tick ends the region of
    // the keys it sets.
    if (c && time == *limit && c->stayingReset == time && key.kind == SetupKey::Kind::Controller &&
        std::find(kResetKeys.begin(), kResetKeys.end(), key.number) != kResetKeys.end())
      return false;
    return true;
  }

  RegionVerdict Reset(std::size_t ch, Tick time) {
    Channel& c = channels[ch];
    RegionVerdict v;
    v.reset = true;
    v.key = SetupKey{SetupKey::Kind::Controller, static_cast<std::uint8_t>(ch), cc::ResetAll, 0};
    // (Its dropping of the parameter selection is kept where it matters by
    // SupersededEvents.)
    bool read = !c.bent && !c.pressed && !c.keyPressed;
    std::uint8_t in = 0;
    for (std::size_t t = 0; t < kTargets.size(); ++t) {
      const Byte controller = kTargets[t];
      const auto limit = ControllerLimit(ch, controller);
      const auto key = std::find(kResetKeys.begin(), kResetKeys.end(), controller);
      if (limit && key != kResetKeys.end()) {
        if (time <= *limit) in |= static_cast<std::uint8_t>(1U << (key - kResetKeys.begin()));
        read = read && time <= *limit;
      } else {
        read = read && (c.target[t] < 0 || c.target[t] == ResetValue(controller));
      }
    }
    v.leaves = read;
    if (!read) {
      // One that stays is in the regions it stands before; at a region's
      // last tick it ends that region.
      for (std::size_t k = 0; k < kResetKeys.size(); ++k)
        if (const auto limit = ControllerLimit(ch, kResetKeys[k]); limit && time == *limit)
          in &= static_cast<std::uint8_t>(~(1U << k));
      c.stayingReset = time;
    }
    v.resetIn = in;
    const int routedLevels = c.routedLevels;  // not the reset-all's
    c = Channel{};
    c.routedLevels = routedLevels;
    c.stayingReset = read ? -1 : time;
    for (std::size_t t = 0; t < kTargets.size(); ++t) c.target[t] = ResetValue(kTargets[t]);
    return v;
  }
};

RegionFollower::RegionFollower(const SetupLayout& layout) : state_(std::make_unique<State>(layout)) {}
RegionFollower::~RegionFollower() = default;

RegionVerdict RegionFollower::Next(const EventRecord& r, std::string_view bytes) {
  return state_->Next(r, bytes);
}

std::optional<Tick> RegionFollower::Limit(const SetupKey& key) const {
  return state_->Limit(key);
}

Tick RegionFollower::End() const {
  return state_->layout.end;
}

// What the filter follows: the region of each event, and the CC99 and CC98
// in force on each channel with the data entries each selected.
struct SupersededFilter::State {
  explicit State(const SetupLayout& l, const std::array<std::ptrdiff_t, 16>* latching = nullptr)
      : follower(l), latch(latching) {}

  RegionFollower follower;
  // Reading a song: the program changes that latch the voice (a bank select
  // before one in its region leaves). Saving: none (a bank select stays).
  const std::array<std::ptrdiff_t, 16>* latch;
  // What each channel selects, by the indices of the song's events.
  std::array<ParamSelection, 16> selection;
  // By the index of a CC99 or CC98: the data entries it selected, and how
  // many of those leave.
  struct Users {
    int users = 0, leaving = 0;
  };
  std::unordered_map<std::size_t, Users> users;

  bool Judge(std::size_t i, const EventRecord& r, std::string_view bytes) {
    const RegionVerdict v = follower.Next(r, bytes);
    if (r.kind() != EventKind::Note_On || r.type != 0xB0) return v.leaves;
    const auto channel = static_cast<std::size_t>(r.channel() - 1);
    if (r.value == cc::Bank) return v.leaves && latch && static_cast<std::ptrdiff_t>(i) < (*latch)[channel];
    selection[channel].Follow(r.value, r.speed, static_cast<Tick>(i));
    if (cc::IsSelection(r.value)) return false;
    // A data entry LSB, increment or decrement is never read: it stays, and
    // so does the selection it reaches.
    const bool staysWithSelection = cc::IsDataEntry(r.value) && r.value != cc::DataEntry;
    if ((v.key && v.key->kind == SetupKey::Kind::Nrpn) || staysWithSelection) {
      for (const std::optional<Tick> s : selection[channel].NrpnSetAt()) {
        if (!s) continue;
        Users& u = users[static_cast<std::size_t>(*s)];
        ++u.users;
        if (v.leaves) ++u.leaving;
      }
    }
    return v.leaves;
  }

  std::vector<std::size_t> LeavingSelections() const {
    std::vector<std::size_t> drop;
    for (const auto& [i, u] : users)
      if (u.users > 0 && u.users == u.leaving) drop.push_back(i);
    std::sort(drop.begin(), drop.end());
    return drop;
  }
};

SupersededFilter::SupersededFilter(const SetupLayout& layout)
    : state_(std::make_unique<State>(layout)), end_(layout.end) {}
SupersededFilter::~SupersededFilter() = default;

bool SupersededFilter::Judge(std::size_t index, const EventRecord& r, std::string_view bytes) {
  return state_->Judge(index, r, bytes);
}

std::vector<std::size_t> SupersededFilter::LeavingSelections() const {
  return state_->LeavingSelections();
}

namespace {

bool IsControllerRecord(const EventRecord& r, Byte controller) {
  return r.kind() == EventKind::Note_On && r.type == 0xB0 && r.value == controller;
}

// Events that move to another tick when a song is read: each with its index
// and its record at the new tick; or (kNoIndex) a message added there.
using Moves = std::vector<std::pair<std::size_t, EventRecord>>;
constexpr std::size_t kNoIndex = static_cast<std::size_t>(-1);

// The bank selects that move across the block's program change (see
// SupersededEvents). `dropped`: the events that leave (ascending).
void BankMoves(std::span<const EventRecord> records, std::size_t n, const RegionFollower& follower,
               const std::array<std::ptrdiff_t, 16>& latch, const std::vector<std::size_t>& dropped,
               Moves& moves) {
  std::array<std::optional<Tick>, 16> programTick{};
  for (std::uint8_t channel = 0; channel < 16; ++channel)
    programTick[channel] = follower.Limit(SetupKey{SetupKey::Kind::Program, channel, 0, 0});
  for (std::size_t i = 0; i < n; ++i) {
    const EventRecord& r = records[i];
    if (!IsControllerRecord(r, cc::Bank) && !IsControllerRecord(r, cc::BankLsb)) continue;
    const std::size_t channel = r.channel() - 1U;
    const auto at = programTick[channel];
    if (!at || *at < 1 || std::binary_search(dropped.begin(), dropped.end(), i)) continue;
    const bool after = static_cast<std::ptrdiff_t>(i) > latch[channel];
    EventRecord m = r;
    if (after && r.time < *at)
      m.time = *at;
    else if (!after && r.value == cc::BankLsb && r.time == *at)
      m.time = *at - 1;
    else
      continue;
    moves.emplace_back(i, m);
  }
}

// The routing messages that would take the block's chorus send for a level
// of the effects they route, with the levels they were given before it: they
// move to the tick of the block's chorus send, after it.
void RoutingMoves(std::span<const EventRecord> records, std::size_t n, const TMIDI_Container& events,
                  const RegionFollower& follower, Moves& moves) {
  struct Routing {
    std::size_t index;
    int levels;                      // still to come
    std::vector<std::size_t> given;  // the levels given so far
  };
  std::array<std::optional<Routing>, 16> open{};
  std::array<std::optional<Tick>, 16> chorusTick{};
  for (std::uint8_t channel = 0; channel < 16; ++channel)
    chorusTick[channel] = follower.Limit(SetupKey{SetupKey::Kind::Controller, channel, cc::Chorus, 0});
  const auto settle = [&](std::size_t channel) {
    std::optional<Routing>& o = open[channel];
    if (o && o->levels > 0) {
      const Tick at = *chorusTick[channel];
      EventRecord m = records[o->index];
      m.time = at;
      moves.emplace_back(o->index, m);
      for (const std::size_t g : o->given) {
        EventRecord level = records[g];
        level.time = at;
        moves.emplace_back(g, level);
      }
    }
    o.reset();
  };
  for (std::size_t i = 0; i < n; ++i) {
    const EventRecord& r = records[i];
    if (r.kind() == EventKind::Sys && r.type == 0xF0) {
      const ParsedSysEx m = ParseSysEx(events.text_of(r));
      if (m.kind != SysExKind::Param || m.row->form != Form::Routing) continue;
      const auto channel = static_cast<std::size_t>(m.part - 1);
      if (!chorusTick[channel] || r.time >= *chorusTick[channel]) continue;
      settle(channel);
      open[channel] = Routing{i, RoutedLevels(m.d[1]), {}};
      continue;
    }
    if (!IsControllerRecord(r, cc::Chorus)) continue;
    const std::size_t channel = r.channel() - 1U;
    std::optional<Routing>& o = open[channel];
    if (!o || o->levels == 0) continue;
    // A level given before the block's chorus send counts; from its tick on
    // the block's send would come first.
    if (r.time < *chorusTick[channel]) {
      o->given.push_back(i);
      if (--o->levels == 0) o.reset();
    } else {
      settle(channel);
    }
  }
  for (std::size_t channel = 0; channel < 16; ++channel) settle(channel);
}

// The data increments and decrements of an NRPN the block writes that stand
// before the block's message for it, after the song's last data entry for it
// there: the block's data entry would undo them, so they move to its tick,
// after it. Where the song selects another parameter on the channel before
// that tick, the moved step selects its own again, and the selection in
// force there is given back after it.
void StepMoves(std::span<const EventRecord> records, std::size_t n, const RegionFollower& follower,
               Moves& moves) {
  struct Step {
    std::size_t index;
    SetupKey key;
    Tick to;
    bool reselect = false;
  };
  std::array<std::vector<Step>, 16> waiting{};
  std::array<ParamSelection, 16> selected{};
  const auto isParameterController = [](const EventRecord& r) {
    return r.kind() == EventKind::Note_On && r.type == 0xB0 && cc::FollowsSelection(r.value);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const EventRecord& r = records[i];
    if (!isParameterController(r)) continue;
    const std::size_t channel = r.channel() - 1U;
    ParamSelection& sel = selected[channel];
    std::vector<Step>& steps = waiting[channel];
    if (cc::IsSelection(r.value) || r.value == cc::ResetAll) {
      sel.Follow(r.value, r.speed);
      for (Step& s : steps)
        if (r.time < s.to) s.reselect = true;
      continue;
    }
    const auto nrpn = sel.Nrpn();
    if (!nrpn) continue;
    const SetupKey key{SetupKey::Kind::Nrpn, static_cast<std::uint8_t>(channel), nrpn->first, nrpn->second};
    if (r.value == cc::DataEntry) {
      // A data entry up to the block's tick (the block's own included)
      // undoes the steps before it.
      steps.erase(std::remove_if(steps.begin(), steps.end(),
                                 [&](const Step& s) { return s.key == key && r.time <= s.to; }),
                  steps.end());
    } else if (r.value == cc::DataIncrement || r.value == cc::DataDecrement) {
      if (const auto to = follower.Limit(key); to && r.time < *to) steps.push_back({i, key, *to});
    }
  }
  for (const std::vector<Step>& steps : waiting)
    for (const Step& s : steps) {
      const EventRecord& r = records[s.index];
      EventRecord m = r;
      m.time = s.to;
      if (!s.reselect) {
        moves.emplace_back(s.index, m);
        continue;
      }
      // The selection in force on the channel just before the block's tick.
      ParamSelection there;
      for (std::size_t j = 0; j < n && records[j].time < s.to; ++j)
        if (records[j].kind() == EventKind::Note_On && records[j].type == 0xB0 &&
            records[j].channel() == r.channel())
          there.Follow(records[j].value, records[j].speed);
      const auto add = [&](Byte controller, Byte value) {
        moves.emplace_back(kNoIndex,
                           EventRecord::Make(EventKind::Note_On, s.to, r.channel(), 0xB0, controller, value));
      };
      add(cc::NrpnMsb, s.key.number);
      add(cc::NrpnLsb, s.key.sub);
      moves.emplace_back(s.index, m);
      if (there.Nrpn() != std::pair{s.key.number, s.key.sub})
        for (const ChannelMessage& c : there.SelectAgain(r.channel() - 1)) add(c.data1, c.data2);
    }
}

// Takes the moved events out of the song and puts each in again right before
// the first event at its new tick or later: those moved to one tick in song
// order, an earlier new tick first.
void ApplyMoves(std::span<const EventRecord> records, const Moves& moves, SongEdits& edits) {
  if (moves.empty()) return;
  std::vector<std::size_t> indices;
  for (const auto& [index, m] : moves)
    if (index != kNoIndex) indices.push_back(index);
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::vector<std::size_t> drop;
  std::merge(edits.drop.begin(), edits.drop.end(), indices.begin(), indices.end(), std::back_inserter(drop));
  drop.erase(std::unique(drop.begin(), drop.end()), drop.end());
  edits.drop = std::move(drop);
  // Each at most once, in the order given.
  std::vector<std::pair<std::size_t, std::pair<Tick, std::size_t>>> order;  // first, (new tick, k)
  std::vector<std::size_t> placed;
  for (std::size_t k = 0; k < moves.size(); ++k) {
    const auto& [index, m] = moves[k];
    if (index != kNoIndex) {
      if (std::find(placed.begin(), placed.end(), index) != placed.end()) continue;
      placed.push_back(index);
    }
    const Tick before = m.time + (index != kNoIndex && records[index].time > m.time ? 1 : 0);
    const auto first =
        static_cast<std::size_t>(std::lower_bound(records.begin(), records.end(), before,
                                                  [](const EventRecord& e, Tick t) { return e.time < t; }) -
                                 records.begin());
    order.push_back({first, {m.time, k}});
  }
  std::sort(order.begin(), order.end());
  std::vector<std::pair<std::size_t, EventRecord>> add;
  for (const auto& [first, key] : order) add.emplace_back(first, moves[key.second].second);
  std::vector<std::pair<std::size_t, EventRecord>> merged;
  std::merge(edits.add.begin(), edits.add.end(), add.begin(), add.end(), std::back_inserter(merged),
             [](const auto& a, const auto& b) { return a.first < b.first; });
  edits.add = std::move(merged);
}

// Where what leaves the song or moves in it would have a data entry that
// stays reach another parameter than in the song (after a selection half set
// alone, say), the song's selection there is given back right before it.
// `edits`: all else that leaves and is added.
void KeepTargets(std::span<const EventRecord> records, std::size_t n,
                 std::span<const std::size_t> parameterControllers, SongEdits& edits) {
  const auto isParameterController = [](const EventRecord& r) {
    return r.kind() == EventKind::Note_On && r.type == 0xB0 && cc::FollowsSelection(r.value);
  };
  std::array<ParamSelection, 16> song{}, kept{};  // by the song's events, by what stays and is added
  std::vector<std::pair<std::size_t, EventRecord>> given;
  auto added = edits.add.begin();
  auto dropped = edits.drop.begin();
  const auto visit = [&](std::size_t i) {
    for (; added != edits.add.end() && added->first <= i; ++added)
      if (isParameterController(added->second))
        kept[added->second.channel() - 1U].Follow(added->second.value, added->second.speed);
    const EventRecord& r = records[i];
    if (!isParameterController(r)) return;
    const std::size_t channel = r.channel() - 1U;
    while (dropped != edits.drop.end() && *dropped < i) ++dropped;
    const bool stays = dropped == edits.drop.end() || *dropped != i;
    if (stays && cc::IsDataEntry(r.value) && kept[channel].Reached() != song[channel].Reached())
      for (const ChannelMessage& m : song[channel].GiveBack(static_cast<int>(channel))) {
        given.emplace_back(
            i, EventRecord::Make(EventKind::Note_On, r.time, r.channel(), 0xB0, m.data1, m.data2));
        kept[channel].Follow(m.data1, m.data2);
      }
    song[channel].Follow(r.value, r.speed);
    if (stays) kept[channel].Follow(r.value, r.speed);
  };
  for (std::size_t i = 0; i < n; ++i) visit(i);
  for (const std::size_t i : parameterControllers)
    if (i >= n && i < records.size()) visit(i);
  if (given.empty()) return;
  std::vector<std::pair<std::size_t, EventRecord>> merged;
  std::merge(edits.add.begin(), edits.add.end(), given.begin(), given.end(), std::back_inserter(merged),
             [](const auto& a, const auto& b) { return a.first < b.first; });
  edits.add = std::move(merged);
}

}  // namespace

SongEdits SupersededEvents(const TMIDI_Container& events, const SetupLayout& layout,
                           std::span<const std::size_t> parameterControllers) {
  // Past the block's end no region reaches: only the selections of data
  // entries are followed there.
  const std::span<const EventRecord> records = events.records();
  const auto n =
      static_cast<std::size_t>(std::upper_bound(records.begin(), records.end(), layout.end,
                                                [](Tick t, const EventRecord& r) { return t < r.time; }) -
                               records.begin());
  const std::array<std::ptrdiff_t, 16> latch = LatchingPrograms(records, layout);
  SupersededFilter::State filter(layout, &latch);
  SongEdits edits;
  std::vector<std::size_t>& drop = edits.drop;
  for (std::size_t i = 0; i < n; ++i) {
    const EventRecord& r = records[i];
    if (r.kind() == EventKind::Note_On && r.type == 0x90) continue;
    if (filter.Judge(i, r, events.text_of(r))) drop.push_back(i);
  }
  for (const std::size_t i : parameterControllers)
    if (i >= n && i < records.size() && filter.Judge(i, records[i], events.text_of(records[i])))
      drop.push_back(i);
  const std::vector<std::size_t> selections = filter.LeavingSelections();
  if (!selections.empty()) {
    std::vector<std::size_t> merged;
    merged.reserve(drop.size() + selections.size());
    std::merge(drop.begin(), drop.end(), selections.begin(), selections.end(), std::back_inserter(merged));
    drop = std::move(merged);
  }

  // A reset-all that leaves drops the selection of its channel: where a data
  // entry follows before the song selects again, the null RPN stands in its
  // place.
  std::vector<std::pair<std::size_t, EventRecord>> resets;
  for (const std::size_t i : drop) {
    const EventRecord& r = records[i];
    if (!IsControllerRecord(r, cc::ResetAll) || r.speed != 0) continue;
    const auto channel = r.channel();
    const auto reaches = [&](std::size_t j) -> std::optional<bool> {
      const EventRecord& e = records[j];
      if (e.kind() != EventKind::Note_On || e.type != 0xB0 || e.channel() != channel ||
          !cc::FollowsSelection(e.value))
        return std::nullopt;
      return cc::IsDataEntry(e.value);
    };
    std::optional<bool> entry;
    for (std::size_t j = i + 1; j < n && !entry; ++j) entry = reaches(j);
    if (!entry)
      for (auto it =
               std::upper_bound(parameterControllers.begin(), parameterControllers.end(), std::max(i, n - 1));
           it != parameterControllers.end() && !entry; ++it)
        if (*it < records.size()) entry = reaches(*it);
    if (!entry.value_or(false)) continue;
    for (const Byte controller : {cc::RpnMsb, cc::RpnLsb})
      resets.emplace_back(i + 1,
                          EventRecord::Make(EventKind::Note_On, r.time, channel, 0xB0, controller, 0x7F));
  }
  edits.add = std::move(resets);
  Moves moves;
  BankMoves(records, n, filter.follower, latch, edits.drop, moves);
  RoutingMoves(records, n, events, filter.follower, moves);
  StepMoves(records, n, filter.follower, moves);
  ApplyMoves(records, moves, edits);
  KeepTargets(records, n, parameterControllers, edits);
  return edits;
}

}  // namespace engine
