// A song larger than the program can hold is refused by both readers (the
// song reader and the playback song) from its chunk headers alone, with words
// that give its size and the bound, and nothing of the model changes; a song
// within the bound opens, however dense its events, and holds no more events
// than memory holds.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/GlobalVar.h"
#include "engine/MidiFileIn.h"
#include "engine/SongLimits.h"
#include "midi/MidiData.h"
#include "platform/LargeMemory.h"
#include "shell/song/ReadNotice.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SizedSongs.h"
#include "tests/engine/SongGenerator.h"
#include "tests/engine/SongReading.h"
#include "tests/support/TestSupport.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace engine::testing;

// The headers and the reading of /proc/self/io itself.
constexpr std::uint64_t kHeadersOnly = 4096;

// A figure of the notice ("2,148 MB" or "700,001 bytes") in bytes, with how
// far the rounding may have taken it.
struct Figure {
  std::uint64_t value = 0;
  std::uint64_t unit = 1;
};

// "2,148 MB" or "700,001 bytes" at the start of `text`, in bytes; the rest
// of `text` after it.
std::optional<Figure> TakeFigure(std::string_view& text) {
  std::string digits;
  std::size_t at = 0;
  for (; at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == ','); ++at)
    if (text[at] != ',') digits += text[at];
  if (digits.empty()) return std::nullopt;
  text.remove_prefix(at);
  for (const auto& [unit, bytes] :
       {std::pair<std::string_view, std::uint64_t>{" MB", 1'000'000}, {" bytes", 1}}) {
    if (text.starts_with(unit)) {
      text.remove_prefix(unit.size());
      return Figure{std::stoull(digits) * bytes, bytes};
    }
  }
  return std::nullopt;
}

// `text` begins with `expected`: it is taken off.
bool Take(std::string_view& text, std::string_view expected) {
  if (!text.starts_with(expected)) return false;
  text.remove_prefix(expected.size());
  return true;
}

// The notice says the file's name, its size (rounded up) and the bound
// (rounded down), and the size reads as more than the bound.
void ExpectTooLargeNotice(const ReadReport& report, const SizedSong& song, std::uint64_t bound) {
  ASSERT_EQ(report.failure, ReadFailure::TooLarge);
  const std::vector<std::string> said = shell::ReadMessages(report);
  ASSERT_EQ(said.size(), 1u);
  std::string_view text = said.front();
  ASSERT_TRUE(Take(text, song.file.filename().string() + " is too large to be a song: its tracks come to "))
      << said.front();
  const std::optional<Figure> size = TakeFigure(text);
  ASSERT_TRUE(size && Take(text, ", more than the ")) << said.front();
  const std::optional<Figure> largest = TakeFigure(text);
  ASSERT_TRUE(largest && text == " the program can hold.") << said.front();
  EXPECT_GE(size->value, song.extent) << said.front();
  EXPECT_LT(size->value, song.extent + size->unit) << said.front();
  EXPECT_LE(largest->value, bound) << said.front();
  EXPECT_GT(largest->value + largest->unit, bound) << said.front();
  EXPECT_GT(size->value, largest->value) << said.front();
}

class SongSize : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override {
    SetSongMemory(0);
    CloseMidifile();
  }
  testsupport::TempDir dir;
};

// Memory of a few tens of megabytes: bounds of one to a few megabytes, at
// which the floods are written out.
const std::uint64_t kMemories[] = {43u << 20, 100'000'000, 150u << 20};

TEST_F(SongSize, ASongLargerThanTheProgramCanHoldIsRefusedFromItsHeadersAlone) {
  std::mt19937 rng(39);
  for (const std::uint64_t memory : kMemories) {
    SetSongMemory(memory);
    const std::uint64_t bound = LargestSong();
    SCOPED_TRACE("bound " + std::to_string(bound));
    ASSERT_LT(bound, memory);
    for (const SizedSong& song : SongsAround(dir.path(), bound)) {
      if (song.withinBound) continue;
      SCOPED_TRACE(song.name);
      // A song open before: nothing of it changes.
      const fs::path before = dir / "before.mid";
      testsupport::WriteBytes(before, GenerateSong(rng).bytes);
      ASSERT_TRUE(OpenSongFile(before).ok());
      const std::vector<std::string> events = Dump(*MIDI_Container);
      const auto parts = Parte;
      const auto present = Present_Channel;

      const std::uint64_t start = BytesReadSoFar();
      ExpectTooLargeNotice(CheckMidifile(song.file), song, bound);
      ExpectTooLargeNotice(OpenMidifile(song.file, true), song, bound);
      EXPECT_LE(BytesReadSoFar() - start, kHeadersOnly);
      EXPECT_EQ(Dump(*MIDI_Container), events);
      EXPECT_EQ(Parte, parts);
      EXPECT_EQ(Present_Channel, present);

      // The playback song refuses it as well, from its headers.
      midi::TMidiData player;
      player.SetFileName(song.file);
      const std::uint64_t playerStart = BytesReadSoFar();
      EXPECT_THROW(player.Open(), midi::EVirtualMemory);
      EXPECT_LE(BytesReadSoFar() - playerStart, kHeadersOnly);
      EXPECT_FALSE(player.Active());
    }
  }
}

TEST_F(SongSize, ASongWithinTheBoundOpensAndItsEventsFitInMemory) {
  for (const std::uint64_t memory : kMemories) {
    SetSongMemory(memory);
    const std::uint64_t bound = LargestSong();
    SCOPED_TRACE("bound " + std::to_string(bound));
    for (const SizedSong& song : SongsAround(dir.path(), bound)) {
      if (!song.withinBound) continue;
      SCOPED_TRACE(song.name);
      const ReadReport report = OpenSongFile(song.file);
      ASSERT_TRUE(report.ok()) << shell::ReadMessages(report).front();
      EXPECT_EQ(MIDI_Container->get_size(), song.events);
      // Every event it holds fits in the memory the bound was made for.
      EXPECT_LE(song.events * kHeldBytesPerEvent, memory);
      CloseMidifile();

      // The playback song does not find it too large (a track declared
      // past the end of the file is another matter).
      midi::TMidiData player;
      player.SetFileName(song.file);
      try {
        player.Open();
      } catch (const midi::EVirtualMemory&) {
        ADD_FAILURE() << "the playback song finds it too large";
      } catch (const std::exception&) {
      }
    }
  }
}

// The bound follows the memory: never more than the 32-bit lengths allow,
// and a song of the densest events within it fits in memory.
TEST_F(SongSize, TheBoundFollowsTheMemory) {
  for (const std::uint64_t memory :
       {std::uint64_t{1} << 20, std::uint64_t{4} << 30, std::uint64_t{23} << 30, std::uint64_t{1} << 40}) {
    SetSongMemory(memory);
    const std::uint64_t bound = LargestSong();
    EXPECT_LE(bound, kLargestSongFile);
    EXPECT_LE(bound / kLeastEventBytes * kHeldBytesPerEvent, memory);
  }
  SetSongMemory(0);
  EXPECT_EQ(SongMemory(), platform::UsableMemory());
}

}  // namespace
}  // namespace engine
