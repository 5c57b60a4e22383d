// The position and time displays of the transport bar, drawn for a human
// look (scripts/screens).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "midi/display/PosDisplay.h"
#include "midi/display/TimeDisplay.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace midi::display;
namespace fs = std::filesystem;

namespace {

void Save(platform::Control& c, const std::string& name) {
  c.ensurePainted();
  const fs::path file = sheets::OutDir() / (name + ".png");
  ASSERT_TRUE(c.surface().savePng(file)) << file;
  EXPECT_GT(fs::file_size(file), 0u);
}

}  // namespace

TEST(Sheets, PositionAndTimeDisplays) {
  TPosDisplay pos;  // as the transport bar places it
  pos.SetSpacing(2);
  pos.SetBevelOuter(TBevelCut::Lowered);
  pos.SetBackgroundColor(platform::colors::White);
  pos.SetAlignment(TAlignment::Center);
  pos.SetPosition(11, 2, 240);
  Save(pos, "pos_display");
  TTimeDisplay time;
  time.SetBevelOuter(TBevelCut::Lowered);
  time.SetBevelInner(TBevelCut::Raised);
  time.SetAlignment(TAlignment::Center);
  time.SetTime(3'725'678);
  Save(time, "time_display");
}
