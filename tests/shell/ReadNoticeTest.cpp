// The reader's report told to the user: every message of it in a box of its
// own, in order, and nothing for a song read whole.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/ReadReport.h"
#include "shell/song/ReadNotice.h"
#include "tests/doubles/ScriptedMessageBoxes.h"

namespace shell {
namespace {

using Strings = std::vector<std::string>;

engine::ReadReport Report(std::string failure, int tracks, Strings leftOut) {
  engine::ReadReport report;
  report.failure = std::move(failure);
  report.tracks = tracks;
  report.leftOut = std::move(leftOut);
  return report;
}

TEST(ReadNotice, TheReportIsToldAsTheReaderWordsIt) {
  const struct {
    const char* name;
    engine::ReadReport report;
    bool read;
    Strings told;
  } cases[] = {
      {"read whole", Report("", 3, {}), true, {}},
      {"refused", Report("Not valid Midifile.", 0, {}), false, {"Not valid Midifile."}},
      // A failure is all there is to say, even with lines left over.
      {"refused, lines left over",
       Report("File not found: a.mid", 0, {"x"}),
       false,
       {"File not found: a.mid"}},
      {"one loss",
       Report("", 1, {"1 damaged System Exclusive message left out."}),
       true,
       {"1 damaged System Exclusive message left out."}},
      {"losses of two kinds: one notice, a line each",
       Report("", 2,
              {"Track 2 could not be read to its end: the rest of it is left out.",
               "1 system message that a song file cannot carry left out."}),
       true,
       {"Track 2 could not be read to its end: the rest of it is left out.\n"
        "1 system message that a song file cannot carry left out."}},
  };
  for (const auto& c : cases) {
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(c.report.Messages(), c.told) << c.name;
    EXPECT_EQ(TellReadReport(c.report), c.read) << c.name;
    EXPECT_EQ(boxes.texts(), c.told) << c.name;
  }
}

}  // namespace
}  // namespace shell
