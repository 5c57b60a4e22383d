// The chunks of a song file: chunks of other kinds are skipped wherever they
// stand, tracks the file ends before are a loss like a cut track, notices
// name a few tracks at most, and a file is checked from its first bytes and
// read once, never beyond its song.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/MidiFileIn.h"
#include "shell/song/ReadNotice.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongGenerator.h"
#include "tests/engine/SongReading.h"
#include "tests/support/TestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace engine::testing;
using Strings = std::vector<std::string>;

constexpr const char* kSongFolder = "/usr/share/games/openttd/baseset/openmsx";

std::vector<fs::path> RealSongs() {
  std::vector<fs::path> songs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kSongFolder, ec))
    if (entry.path().extension() == ".mid") songs.push_back(entry.path());
  std::sort(songs.begin(), songs.end());
  return songs;
}

// A song file cut into its header and its chunks, each whole.
struct Chunks {
  Bytes header;
  std::vector<Bytes> chunks;

  explicit Chunks(const Bytes& file) {
    const std::size_t headerEnd = 8 + Length(file, 4);
    header.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(headerEnd));
    for (std::size_t pos = headerEnd; pos + 8 <= file.size();) {
      const std::size_t end = std::min(file.size(), pos + 8 + Length(file, pos + 4));
      chunks.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(pos),
                          file.begin() + static_cast<std::ptrdiff_t>(end));
      pos = end;
    }
  }

  static std::size_t Length(const Bytes& b, std::size_t at) {
    return std::size_t{b[at]} << 24 | std::size_t{b[at + 1]} << 16 | std::size_t{b[at + 2]} << 8 | b[at + 3];
  }

  // The file with the header's track count set to `tracks`.
  Bytes File(int tracks) const {
    Bytes out = header;
    out[10] = static_cast<std::uint8_t>(tracks >> 8);
    out[11] = static_cast<std::uint8_t>(tracks);
    for (const Bytes& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
  }
};

Bytes Chunk(const std::string& name, const Bytes& body) {
  Bytes out(name.begin(), name.end());
  const auto n = static_cast<std::uint32_t>(body.size());
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// What opening `bytes` gives: the report's messages and the container.
struct Opened {
  bool ok = false;
  Strings said;
  Strings events;
  std::array<Byte, 17> present{};
};

Opened Open(const Bytes& bytes) {
  ResetGlobalVar();
  Opened o;
  const ReadReport report = OpenSongBytes(bytes);
  o.ok = report.ok();
  o.said = shell::ReadMessages(report);
  if (o.ok) o.events = Dump(*MIDI_Container);
  for (int p = 1; p <= 16; ++p) o.present[static_cast<std::size_t>(p)] = Present_Channel[p];
  CloseMidifile();
  return o;
}

// The lines of a report's one notice.
Strings Lines(const Strings& said) {
  Strings lines;
  for (const std::string& s : said) {
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

// A chunk of another kind, anywhere among a real song's chunks, is skipped
// and named; the song reads as without it.
TEST(SongChunks, AChunkOfAnotherKindIsSkippedWhereverItStands) {
  const std::vector<fs::path> songs = RealSongs();
  if (songs.empty()) GTEST_SKIP() << "openttd-openmsx is not installed";
  const std::vector<std::pair<Bytes, std::string>> strangers = {
      {Chunk("Xtra", {'a', 'b', 'c', 'd'}),
       "A chunk of another kind (\"Xtra\") is not a track: it is skipped."},
      // One that holds what looks like a track header.
      {Chunk("RIFF", {'M', 'T', 'r', 'k', 0, 0, 0, 4, 0, 0xFF, 0x2F, 0}),
       "A chunk of another kind (\"RIFF\") is not a track: it is skipped."},
      {Chunk("mtrk", {}), "A chunk of another kind (\"mtrk\") is not a track: it is skipped."},
  };
  for (const fs::path& song : songs) {
    SCOPED_TRACE(song.filename().string());
    const Bytes file = testsupport::ReadBytes(song);
    const Chunks chunks(file);
    const Opened plain = Open(file);
    ASSERT_TRUE(plain.ok);
    // Before the first track, after it, in the middle, before the last and
    // after the last.
    const std::size_t n = chunks.chunks.size();
    for (const std::size_t at : std::set<std::size_t>{0, 1, n / 2, n - 1, n}) {
      for (const auto& [stranger, line] : strangers) {
        SCOPED_TRACE(::testing::Message() << "before chunk " << at << ": " << line);
        Chunks with = chunks;
        with.chunks.insert(with.chunks.begin() + static_cast<std::ptrdiff_t>(at), stranger);
        const Opened o = Open(with.File(static_cast<int>(chunks.chunks.size())));
        ASSERT_TRUE(o.ok) << ::testing::PrintToString(o.said);
        EXPECT_EQ(o.events, plain.events);
        Strings expected = Lines(plain.said);
        expected.push_back(line);
        EXPECT_EQ(Lines(o.said), expected);
      }
    }
  }
}

// A file that ends before the tracks its header gives opens with the tracks
// it holds, whether it ends at a chunk or inside the next chunk's header; the
// missing tracks are named. What opens is what a file of just those tracks
// gives. (A file that ends before its first track is no song.)
TEST(SongChunks, MissingLaterTracksAreALossLikeACutOne) {
  const std::vector<fs::path> songs = RealSongs();
  if (songs.empty()) GTEST_SKIP() << "openttd-openmsx is not installed";
  int checked = 0;
  for (const fs::path& song : songs) {
    SCOPED_TRACE(song.filename().string());
    const Chunks chunks(testsupport::ReadBytes(song));
    const int tracks = static_cast<int>(chunks.chunks.size());
    // The first track alone, half of them, all but the last.
    for (const int kept : std::set<int>{1, tracks / 2, tracks - 1}) {
      if (kept < 1 || kept >= tracks) continue;
      Chunks shorter = chunks;
      shorter.chunks.resize(static_cast<std::size_t>(kept));
      const Opened alone = Open(shorter.File(kept));
      ASSERT_TRUE(alone.ok);
      std::string missing;
      if (tracks - kept == 1)
        missing = "Track " + std::to_string(tracks) + " is missing";
      else
        missing = "Tracks " + std::to_string(kept + 1) + (tracks - kept == 2 ? " and " : ", ");
      for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE(::testing::Message() << kept << " tracks kept, " << cut << " bytes of the next");
        Bytes file = shorter.File(tracks);
        const Bytes& next = chunks.chunks[static_cast<std::size_t>(kept)];
        file.insert(file.end(), next.begin(), next.begin() + static_cast<std::ptrdiff_t>(cut));
        const Opened o = Open(file);
        ASSERT_TRUE(o.ok) << ::testing::PrintToString(o.said);
        EXPECT_EQ(o.events, alone.events);
        EXPECT_EQ(o.present, alone.present);
        const Strings lines = Lines(o.said);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().rfind(missing, 0), 0u) << lines.front();
        EXPECT_NE(lines.front().find("the file ends before"), std::string::npos) << lines.front();
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0);
}

// However many tracks a loss touches, its line names a few of them and counts
// the rest.
TEST(SongChunks, ANoticeNamesAFewTracksAtMost) {
  const Bytes empty;
  const Bytes whole = {0x00, 0x90, 60, 90, 0x00, 0xFF, 0x2F, 0x00};
  struct Case {
    const char* name;
    int tracks;
    Bytes body;    // of every track
    int declared;  // tracks the header gives
    std::string said;
  };
  const Case cases[] = {
      {"one empty track", 1, empty, 1,
       "Track 1 ends without an end-of-track event: the song may have been cut short there."},
      {"four empty tracks", 4, empty, 4,
       "Tracks 1, 2, 3 and 4 end without an end-of-track event: the song may have been cut short there."},
      {"five empty tracks", 5, empty, 5,
       "Tracks 1, 2, 3 and 2 more end without an end-of-track event: the song may have been cut short "
       "there."},
      {"65,535 empty tracks", 65535, empty, 65535,
       "Tracks 1, 2, 3 and 65,532 more end without an end-of-track event: the song may have been cut short "
       "there."},
      {"65,533 missing tracks", 1, whole, 65534,
       "Tracks 2, 3, 4 and 65,530 more are missing: the file ends before the header's last track."},
      {"two missing tracks", 1, whole, 3,
       "Tracks 2 and 3 are missing: the file ends before the header's last track."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = Smf(std::vector<Bytes>(static_cast<std::size_t>(c.tracks), c.body), 96,
                     static_cast<std::uint16_t>(c.declared));
    const Opened o = Open(file);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(o.said, Strings{c.said});
  }
  // Chunks of other kinds too.
  Bytes file = Smf({whole});
  for (int n = 0; n < 1000; ++n) {
    const Bytes c = Chunk("X" + std::to_string(100 + n % 900), {});
    file.insert(file.end(), c.begin(), c.end());
  }
  EXPECT_EQ(
      Open(file).said,
      Strings{"1,000 chunks of other kinds (\"X100\", \"X101\", \"X102\" and 997 more) are not tracks: they "
              "are skipped."});
}

// Bytes the process has read from files so far.
std::uint64_t BytesRead() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    std::uint64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

// A file of `size` bytes that begins with `head`, holes after it (no disk).
void SparseFile(const fs::path& file, const Bytes& head, std::uint64_t size) {
  testsupport::WriteBytes(file, head);
  ASSERT_EQ(::truncate(file.c_str(), static_cast<off_t>(size)), 0);
}

class SongFileReads : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }
  testsupport::TempDir dir;
};

// A file is checked from its first bytes before it is read whole, only its
// song is read, and a song larger than the program can hold is refused
// before it is read.
TEST_F(SongFileReads, AFileIsCheckedFromItsFirstBytesAndOnlyItsSongIsRead) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  // The headers, and the reading of /proc/self/io itself.
  constexpr std::uint64_t kFew = 1024;
  const Bytes song = Smf({{0x00, 0x90, 60, 90, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00}});
  // Two tracks that say they are 3 GiB long each, in a sparse file.
  const fs::path hugeFile = dir / "huge.mid";
  {
    const Bytes trackHead = {'M', 'T', 'r', 'k', 0xC0, 0, 0, 0};
    Bytes start = Smf({}, 96, 2);
    start.insert(start.end(), trackHead.begin(), trackHead.end());
    testsupport::WriteBytes(hugeFile, start);
    const int fd = ::open(hugeFile.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    const off_t second = static_cast<off_t>(start.size() + 0xC0000000u);
    ASSERT_EQ(::pwrite(fd, trackHead.data(), trackHead.size(), second), 8);
    ASSERT_EQ(::ftruncate(fd, second + 8 + static_cast<off_t>(0xC0000000u)), 0);
    ::close(fd);
  }
  struct Case {
    const char* name;
    fs::path file;
    std::string failure;  // empty: it opens
    std::uint64_t mayRead;
  };
  SparseFile(dir / "zeros.mid", {}, 2 * kGiB);
  Bytes riff = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xF0};
  SparseFile(dir / "riff.mid", riff, 2 * kGiB);
  SparseFile(dir / "tail.mid", song, 2 * kGiB);
  const Case cases[] = {
      {"2 GiB of zeros", dir / "zeros.mid", "Not valid Midifile.", kFew},
      {"2 GiB that begin as another format", dir / "riff.mid", "Not valid Midifile.", kFew},
      {"a song before 2 GiB of something else", dir / "tail.mid", "", song.size() + kFew},
      {"tracks of 6 GiB", hugeFile, "huge.mid is too large to be a song", kFew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool check : {true, false}) {
      const std::uint64_t before = BytesRead();
      const ReadReport report = check ? CheckMidifile(c.file) : OpenMidifile(c.file, true);
      const std::uint64_t read = BytesRead() - before;
      EXPECT_LE(read, c.mayRead);
      if (c.failure.empty()) {
        EXPECT_TRUE(report.ok()) << shell::ReadMessages(report).front();
      } else {
        ASSERT_FALSE(report.ok());
        EXPECT_EQ(shell::ReadMessages(report).front().rfind(c.failure, 0), 0u)
            << shell::ReadMessages(report).front();
      }
      CloseMidifile();
    }
  }
}

// The check keeps what it read for the open: the file is read once.
TEST_F(SongFileReads, TheCheckAndTheOpenReadTheFileOnce) {
  std::mt19937 rng(7);
  for (int n = 0; n < 5; ++n) {
    const Song generated = GenerateSong(rng);
    const fs::path file = dir / ("song" + std::to_string(n) + ".mid");
    testsupport::WriteBytes(file, generated.bytes);
    Inizializza_Valori_Parti(kMarkAbsent);
    const std::uint64_t before = BytesRead();
    CheckedSongFile checked;
    ASSERT_TRUE(CheckMidifile(file, &checked).ok());
    ASSERT_TRUE(OpenMidifile(std::move(checked), true).ok());
    // The header and the chunk headers are read first, then the song once.
    const std::uint64_t read = BytesRead() - before;
    EXPECT_GE(read, generated.bytes.size());
    EXPECT_LE(read, generated.bytes.size() + 1024);
    EXPECT_TRUE(MergeOpenSong().ok());
    const Strings events = Dump(*MIDI_Container);
    CloseMidifile();
    // The same as an open that reads the file itself.
    ASSERT_TRUE(OpenSongFile(file).ok());
    EXPECT_EQ(Dump(*MIDI_Container), events);
  }
}

}  // namespace
}  // namespace engine
