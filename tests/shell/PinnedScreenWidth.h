#pragma once
// A desktop whose screen is `width` pixels wide; everything else it asks of
// the desktop provided below it (the main window's). Provided while this
// lives: make it after the main window it stands over.

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>

#include "editors/Services.h"
#include "editors/live/Registry.h"

namespace shelltest {

class PinnedScreenWidth final : public editors::IDesktop {
 public:
  explicit PinnedScreenWidth(int width) : width_(width) {}
  PinnedScreenWidth(const PinnedScreenWidth&) = delete;
  PinnedScreenWidth& operator=(const PinnedScreenWidth&) = delete;

  int ScreenWidth() const override { return width_; }
  void OpenHelp(const std::string& page) override { Below().OpenHelp(page); }
  int ExecModal(QDialog& dialog) override { return Below().ExecModal(dialog); }
  std::optional<engine::TColor> ChooseColour(QWidget* parent, engine::TColor initial) override {
    return Below().ChooseColour(parent, initial);
  }
  void Pause(int ms) override { Below().Pause(ms); }

 private:
  // The desktop provided just below this one now.
  editors::IDesktop& Below() const {
    const auto& provisions = editors::Provisions<editors::IDesktop>();
    const auto it = std::find(provisions.begin(), provisions.end(), this);
    if (it == provisions.begin() || it == provisions.end()) editors::ServiceMissing(kServiceName);
    return **std::prev(it);
  }

  int width_;
  editors::Provide<editors::IDesktop> provided_{*this};
};

}  // namespace shelltest
