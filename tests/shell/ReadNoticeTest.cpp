// The reader's report told to the user: every message of it in a box of its
// own, in order, and nothing for a song read whole.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/ReadReport.h"
#include "shell/song/ReadNotice.h"
#include "tests/doubles/ScriptedMessageBoxes.h"

namespace shell {
namespace {

using Strings = std::vector<std::string>;

// Builds the report of a read that failed. Every report made here also carries a cut track, so
// each refused case in the table checks as well that the failure's message stands alone, with no
// line about track 2 after it.
engine::ReadReport Refused(engine::ReadFailure failure, std::string file = {}, int badTrack = 0) {
  engine::ReadReport report;
  report.failure = failure;
  report.file = std::move(file);
  report.badTrack = badTrack;
  report.cutTracks = {2};  // a failure is all there is to say, even with losses noted
  return report;
}

// Goes through Refused, so the noted loss is there too. Both sizes are in bytes; the message gives
// them in millions, the song rounded up and the bound down, so 5,000,001 against 5,000,000 reads
// as 6 MB against 5 MB and never as two equal figures.
engine::ReadReport TooLarge(std::string file, std::uint64_t songBytes, std::uint64_t largestSong) {
  engine::ReadReport report = Refused(engine::ReadFailure::TooLarge, std::move(file));
  report.songBytes = songBytes;
  report.largestSong = largestSong;
  return report;
}

// Leaves the failure at its default, which the cases expect to count as a song that was read. The
// callback fills in what was lost; without one it must be skipped, since calling an empty
// std::function throws.
engine::ReadReport Read(int tracks, const std::function<void(engine::ReadReport&)>& losses = {}) {
  engine::ReadReport report;
  report.tracks = tracks;
  if (losses) losses(report);
  return report;
}

TEST(ReadNotice, TheReportIsToldAsTheReaderWordsIt) {
  const struct {
    const char* name;
    engine::ReadReport report;
    // What TellReadReport returns: losses alone still give true, only a failure gives false.
    bool read;
    // One string for each box expected, so a line break inside a string means two lines in the
    // same box.
    Strings told;
  } cases[] = {
      {"read whole", Read(3), true, {}},
      {"refused", Refused(engine::ReadFailure::NotASong), false, {"Not valid Midifile."}},
      {"refused, losses noted",
       Refused(engine::ReadFailure::NotFound, "a.mid"),
       false,
       {"File not found: a.mid"}},
      {"a track header",
       Refused(engine::ReadFailure::BadTrackHeader, "", 3),
       false,
       {"Header track n°: 3 not valid."}},
      {"a folder",
       Refused(engine::ReadFailure::Folder, "/x/a.mid"),
       false,
       {"Cannot read /x/a.mid: it is a folder."}},
      {"permission",
       Refused(engine::ReadFailure::NoPermission, "a.mid"),
       false,
       {"Cannot read a.mid: permission denied."}},
      {"not a plain file",
       Refused(engine::ReadFailure::NotPlainFile, "a.mid"),
       false,
       {"Cannot read a.mid: it is not a plain file."}},
      {"another error", Refused(engine::ReadFailure::CannotRead, "a.mid"), false, {"Cannot read a.mid."}},
      {"too large, by the file's own name, the size rounded up and the bound down",
       TooLarge("/x/huge.mid", 2'147'483'670, 1'175'999'999),
       false,
       {"huge.mid is too large to be a song: its tracks come to 2,148 MB, more than the 1,175 MB the program "
        "can hold."}},
      {"too large by one byte: the figures still differ",
       TooLarge("huge.mid", 5'000'001, 5'000'000),
       false,
       {"huge.mid is too large to be a song: its tracks come to 6 MB, more than the 5 MB the program can "
        "hold."}},
      {"too large for a bound under a megabyte",
       TooLarge("huge.mid", 700'001, 700'000),
       false,
       {"huge.mid is too large to be a song: its tracks come to 700,001 bytes, more than the 700,000 bytes "
        "the program can hold."}},
      {"memory",
       Refused(engine::ReadFailure::NoMemory, "a.mid"),
       false,
       {"There is not enough memory to read a.mid."}},
      {"one loss",
       Read(1, [](engine::ReadReport& r) { r.damagedSysEx = 1; }),
       true,
       {"1 damaged System Exclusive message left out."}},
      {"losses of two kinds: one notice, a line each",
       Read(2,
            [](engine::ReadReport& r) {
              // Two kinds of loss set together fix the order of the lines: cut tracks first, then
              // system messages.
              r.cutTracks = {2};
              r.systemMessages = 1;
            }),
       true,
       {"Track 2 could not be read to its end: the rest of it is left out.\n"
        "1 system message that a song file cannot carry left out."}},
  };
  for (const auto& c : cases) {
    // Made anew for each case and before the calls below, so its texts are those of this case
    // alone.
    platform::ScriptedMessageBoxes boxes;
    EXPECT_EQ(ReadMessages(c.report), c.told) << c.name;
    EXPECT_EQ(TellReadReport(c.report), c.read) << c.name;
    // Read after both calls: a box opened by ReadMessages itself would show up here as an extra
    // text.
    EXPECT_EQ(boxes.texts(), c.told) << c.name;
  }
}

}  // namespace
}  // namespace shell
