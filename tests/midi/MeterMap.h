#pragma once
// Bar:beat:tick of a song's ticks reckoned straight from its list of time
// signatures, as a sequencer counts them: 4/4 until the song says otherwise,
// each time signature taking effect at its tick, one that falls inside a bar
// starting a new bar there, of several at one tick the last counting. Bars and
// beats from 0. For checking the position arithmetic against, and for making
// songs whose meter changes.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <random>
#include <vector>

namespace metermap {

struct Signature {
  std::int64_t tick = 0;
  int num = 4;
  int denCode = 2;  // the denominator as a power of two
};

struct BarBeatTick {
  std::int64_t bar = 0, beat = 0, tick = 0;
  friend bool operator==(const BarBeatTick&, const BarBeatTick&) = default;
  friend std::ostream& operator<<(std::ostream& o, const BarBeatTick& p) {
    return o << p.bar << ":" << p.beat << ":" << p.tick;
  }
};

class Meter {
 public:
  // `signatures` in song order.
  Meter(int ppqn, const std::vector<Signature>& signatures) : ppqn_(ppqn) {
    segments_.push_back({0, 0, 4, TicksPerBeat(2)});
    for (const Signature& s : signatures) {
      Segment& last = segments_.back();
      const std::int64_t bars = (s.tick - last.start + last.BarTicks() - 1) / last.BarTicks();
      Segment next{s.tick, last.bar + bars, s.num, TicksPerBeat(s.denCode)};
      if (s.tick == last.start)
        last = {s.tick, last.bar, s.num, next.beatTicks};
      else
        segments_.push_back(next);
    }
  }

  BarBeatTick At(std::int64_t tick) const {
    const Segment& s = SegmentAtTick(tick);
    const std::int64_t d = tick - s.start;
    return {s.bar + d / s.BarTicks(), d % s.BarTicks() / s.beatTicks, d % s.beatTicks};
  }

  // The tick of a place that exists (its beat and tick inside their bar and
  // beat, its bar not cut short before it).
  std::int64_t TickOf(const BarBeatTick& p) const {
    const Segment* s = &segments_.front();
    for (const Segment& seg : segments_)
      if (seg.bar <= p.bar) s = &seg;
    return s->start + (p.bar - s->bar) * s->BarTicks() + p.beat * s->beatTicks + p.tick;
  }

  int BeatsPerBar(std::int64_t tick) const { return SegmentAtTick(tick).num; }

 private:
  struct Segment {
    std::int64_t start = 0;  // tick
    std::int64_t bar = 0;    // the bar that starts there
    int num = 4;
    std::int64_t beatTicks = 0;
    std::int64_t BarTicks() const { return num * beatTicks; }
  };
  std::int64_t TicksPerBeat(int denCode) const {
    return denCode <= 2 ? std::int64_t{ppqn_} << (2 - denCode) : std::int64_t{ppqn_} >> (denCode - 2);
  }
  const Segment& SegmentAtTick(std::int64_t tick) const {
    const Segment* s = &segments_.front();
    for (const Segment& seg : segments_)
      if (seg.start <= tick) s = &seg;
    return *s;
  }

  int ppqn_;
  std::vector<Segment> segments_;
};

// The meters songs are made with: numerator and denominator code.
struct Kind {
  int num, denCode;
};
inline constexpr Kind kKinds[] = {{4, 2}, {2, 2}, {3, 2}, {6, 3}, {5, 3}, {2, 1}, {7, 4}, {12, 3}, {1, 2}};

// A meter of `changes` time signatures over about `bars` bars of 4/4 at
// `ppqn`: the first at tick 0 or later, some on bar lines, some inside a bar,
// now and then two at one tick. Only beats of whole ticks at `ppqn` are chosen.
inline std::vector<Signature> RandomMeter(std::mt19937& rng, int ppqn, int changes, int bars) {
  std::vector<Signature> out;
  std::int64_t tick = rng() % 2 == 0 ? 0 : static_cast<std::int64_t>(rng() % (ppqn * 4));
  for (int i = 0; i < changes; ++i) {
    Kind k{};
    do {
      k = kKinds[rng() % std::size(kKinds)];
    } while (k.denCode > 2 && (ppqn >> (k.denCode - 2)) << (k.denCode - 2) != ppqn);
    out.push_back({tick, k.num, k.denCode});
    if (rng() % 6 == 0) continue;  // the next at the same tick
    const std::int64_t beatTicks = k.denCode <= 2 ? ppqn << (2 - k.denCode) : ppqn >> (k.denCode - 2);
    const std::int64_t barTicks = k.num * beatTicks;
    const std::int64_t span = 1 + static_cast<std::int64_t>(rng() % std::max(1, bars / std::max(changes, 1)));
    tick += span * barTicks;
    if (rng() % 3 == 0 && barTicks > 1)
      tick += 1 + static_cast<std::int64_t>(rng() % (barTicks - 1));  // inside a bar
  }
  return out;
}

}  // namespace metermap
