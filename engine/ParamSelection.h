#pragma once
// What one channel's controllers select, by the instrument's rules: CC99 and
// CC98 set the MSB and LSB of an NRPN, CC101 and CC100 those of an RPN.
// Selecting one kind drops the other's halves (to 127); a reset-all
// (controller 121, value 0) drops all four. A half never set since it was
// dropped is 127, and 127/127 selects nothing. A data entry (CC6, CC38) or an
// increment (CC96, CC97) reaches what is selected at its place. Who merges
// someone else's NRPN selections into a channel's messages learns here what
// to select again, and from which tick on it would be needed.

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <utility>

#include "engine/EventKinds.h"
#include "engine/ParamMap.h"

namespace engine {

class ParamSelection {
 public:
  static constexpr Byte kNull = 0x7F;

  // Follows one controller of the channel, standing at `tick` (or at any
  // place the caller counts by, such as its index among the song's events);
  // any other controller changes nothing.
  void Follow(Byte controller, Byte value, Tick tick = -1) {
    if (controller == cc::ResetAll) {
      if (value == 0) *this = Dropped(tick);
      return;
    }
    if (!cc::IsSelection(controller)) return;
    const bool nrpn = controller == cc::NrpnMsb || controller == cc::NrpnLsb;
    kind_ = nrpn ? Kind::Nrpn : Kind::Rpn;
    for (Half& h : Halves(nrpn ? Kind::Rpn : Kind::Nrpn)) h = Half{kNull, tick, false};
    Halves(kind_)[controller == cc::NrpnMsb || controller == cc::RpnMsb ? 0 : 1] = Half{value, tick, true};
  }

  // The NRPN a data entry reaches here (MSB, LSB), or nothing.
  std::optional<std::pair<Byte, Byte>> Nrpn() const {
    if (kind_ != Kind::Nrpn || Null()) return std::nullopt;
    return std::pair{nrpn_[0].value, nrpn_[1].value};
  }

  // Where the controllers that set the NRPN's halves stand, for each half
  // set since it was last dropped.
  std::array<std::optional<Tick>, 2> NrpnSetAt() const {
    std::array<std::optional<Tick>, 2> at{};
    for (std::size_t i = 0; i < 2; ++i)
      if (nrpn_[i].set) at[i] = nrpn_[i].tick;
    return at;
  }

  // What a data entry here reaches, told apart as far as the selection
  // tells it: the kind and both halves, each with whether the song set it
  // since it was last dropped; nothing with nothing selected or the null
  // parameter.
  struct Target {
    bool nrpn;
    Byte msb, lsb;
    bool msbSet, lsbSet;
    bool operator==(const Target&) const = default;
  };
  std::optional<Target> Reached() const {
    if (kind_ == Kind::None || Null()) return std::nullopt;
    const auto& h = kind_ == Kind::Rpn ? rpn_ : nrpn_;
    return Target{kind_ == Kind::Nrpn, h[0].value, h[1].value, h[0].set, h[1].set};
  }

  // Controllers that select something (one or two).
  struct Again {
    std::array<ChannelMessage, 2> message;
    std::size_t size;
    const ChannelMessage* begin() const { return message.data(); }
    const ChannelMessage* end() const { return message.data() + size; }
  };
  // The controllers that select again what stands selected here, after
  // someone else's NRPN selection: the NRPN as GiveBack gives it; the halves
  // of the RPN set since it was last dropped (that selection dropped the
  // others); with nothing selected since the start or a reset-all, the null
  // RPN, which leaves the NRPN dropped.
  Again SelectAgain(int channel) const {
    if (kind_ == Kind::Nrpn) return GiveBack(channel);
    if (kind_ == Kind::None)
      return {{BuildCC(channel, cc::RpnMsb, kNull), BuildCC(channel, cc::RpnLsb, kNull)}, 2};
    return SetHalves(channel, Kind::Rpn);
  }
  // The controllers that select what stands selected here whatever the
  // channel selects: both halves; one half set alone after the other kind's
  // MSB (127), which drops the other half; with nothing selected, the null
  // RPN.
  Again GiveBack(int channel) const {
    const auto& h = kind_ == Kind::Rpn ? rpn_ : nrpn_;
    if (kind_ == Kind::None || (!h[0].set && !h[1].set))
      return {{BuildCC(channel, cc::RpnMsb, kNull), BuildCC(channel, cc::RpnLsb, kNull)}, 2};
    if (h[0].set && h[1].set) return SetHalves(channel, kind_);
    Again again = SetHalves(channel, kind_);
    again.message[1] = again.message[0];
    again.message[0] = BuildCC(channel, kind_ == Kind::Rpn ? cc::NrpnMsb : cc::RpnMsb, kNull);
    again.size = 2;
    return again;
  }
  // The earliest tick after which someone else's NRPN selection would
  // change what stands selected here: that of either half of the NRPN (set
  // or dropped: such a selection sets both), or of the halves of the RPN
  // set since it was last dropped (it would drop them; a dropped one stays
  // dropped).
  Tick Since() const {
    if (kind_ != Kind::Rpn) return std::min(nrpn_[0].tick, nrpn_[1].tick);
    Tick since = std::numeric_limits<Tick>::max();
    for (const Half& h : rpn_)
      if (h.set) since = std::min(since, h.tick);
    return since;
  }

 private:
  enum class Kind : std::uint8_t { None, Nrpn, Rpn };
  struct Half {
    Byte value = kNull;
    Tick tick = -1;    // when it was set or dropped
    bool set = false;  // set by the song's controller since it was last dropped
  };
  // Nothing selected, every half dropped at `tick`.
  static ParamSelection Dropped(Tick tick) {
    ParamSelection s;
    for (Half& h : s.nrpn_) h.tick = tick;
    for (Half& h : s.rpn_) h.tick = tick;
    return s;
  }
  std::array<Half, 2>& Halves(Kind kind) { return kind == Kind::Rpn ? rpn_ : nrpn_; }
  // The halves of `kind` set since they were last dropped, MSB first.
  Again SetHalves(int channel, Kind kind) const {
    const bool rpn = kind == Kind::Rpn;
    const auto& h = rpn ? rpn_ : nrpn_;
    Again again{{}, 0};
    for (std::size_t i = 0; i < 2; ++i)
      if (h[i].set)
        again.message[again.size++] =
            BuildCC(channel, i == 0 ? (rpn ? cc::RpnMsb : cc::NrpnMsb) : (rpn ? cc::RpnLsb : cc::NrpnLsb),
                    h[i].value);
    return again;
  }
  bool Null() const {
    const auto& h = kind_ == Kind::Rpn ? rpn_ : nrpn_;
    return h[0].value == kNull && h[1].value == kNull;
  }

  Kind kind_ = Kind::None;
  std::array<Half, 2> nrpn_{}, rpn_{};
};

}  // namespace engine
