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

  // The controllers that select again what stands selected here, after
  // someone else's NRPN selection: both halves of the NRPN; the halves of
  // the RPN set since it was last dropped (that selection dropped the
  // others); with nothing selected since the start or a reset-all, the null
  // RPN, which leaves the NRPN dropped.
  struct Again {
    std::array<ChannelMessage, 2> message;
    std::size_t size;
    const ChannelMessage* begin() const { return message.data(); }
    const ChannelMessage* end() const { return message.data() + size; }
  };
  Again SelectAgain(int channel) const {
    if (kind_ == Kind::Nrpn)
      return {{BuildCC(channel, cc::NrpnMsb, nrpn_[0].value), BuildCC(channel, cc::NrpnLsb, nrpn_[1].value)},
              2};
    if (kind_ == Kind::None)
      return {{BuildCC(channel, cc::RpnMsb, kNull), BuildCC(channel, cc::RpnLsb, kNull)}, 2};
    Again again{{}, 0};
    for (std::size_t i = 0; i < 2; ++i)
      if (rpn_[i].set)
        again.message[again.size++] = BuildCC(channel, i == 0 ? cc::RpnMsb : cc::RpnLsb, rpn_[i].value);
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
  bool Null() const {
    const auto& h = kind_ == Kind::Rpn ? rpn_ : nrpn_;
    return h[0].value == kNull && h[1].value == kNull;
  }

  Kind kind_ = Kind::None;
  std::array<Half, 2> nrpn_{}, rpn_{};
};

}  // namespace engine
