// The bytes of a song's open and save stay what they were: for the songs of the
// system's MIDI collection and for generated songs with edited set-ups, the
// working copy and the remastered song hash to the digests recorded in
// data/road_digests.txt. Any change to how the engine reads, holds or writes a
// song must keep them.
//
// To record the digests afresh (only when a change of the written bytes is
// meant): LB_RECORD_ROAD_DIGESTS=<file> engine_tests --gtest_filter='RoadBytes*'

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/engine/ProgramStart.h"
#include "tests/engine/SongGenerator.h"
#include "tests/engine/SongWriting.h"

namespace engine {
namespace {

using namespace engine::testing;
namespace fs = std::filesystem;

// FNV-1a, 64 bits, as 16 hex digits.
std::string Digest(const Bytes& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x100000001b3ULL;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// name -> "working-copy-digest saved-digest"
using Digests = std::map<std::string, std::string>;

Digests ReadDigests(const fs::path& file) {
  Digests out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, working, saved;
    if (words >> name >> working >> saved) out[name] = working + " " + saved;
  }
  return out;
}

class RoadBytesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobalVar(); }
  void TearDown() override { CloseMidifile(); }

  // Opens `source` from a fresh start, writes the working copy, applies the
  // edits of `rng` to the held set-up and saves; the digests of both files.
  std::string Road(const fs::path& source, std::mt19937& rng, Byte config) {
    ResetGlobalVar();
    Inizializza_Valori_Parti(0);
    PROGRAM_CONFIG = config;
    const fs::path working = dir / "temp.mid";
    const fs::path saved = dir / "saved.mid";
    EXPECT_TRUE(OpenToWorkingCopy(source, working)) << source;
    EditHeld(rng);
    Salva_header();
    EXPECT_TRUE(Remaster(working, saved)) << source;
    return Digest(testsupport::ReadBytes(working)) + " " + Digest(testsupport::ReadBytes(saved));
  }

  // Every song's digests, generated songs first.
  Digests All() {
    Digests out;
    for (unsigned seed = 1; seed <= 24; ++seed) {
      std::mt19937 rng(seed);
      const Byte config = static_cast<Byte>(seed % 3);
      PROGRAM_CONFIG = config;
      const Song song = GenerateSong(rng);
      testsupport::WriteBytes(dir / "source.mid", song.bytes);
      out["generated-" + std::to_string(seed)] = Road(dir / "source.mid", rng, config);
    }
    std::mt19937 rng(2024);
    for (const fs::path& song : testsupport::SampleSongs())
      out[song.filename().string()] = Road(song, rng, 0);
    return out;
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
};

TEST_F(RoadBytesTest, WorkingCopyAndSavedSongKeepTheirBytes) {
  const Digests now = All();
  if (const char* record = std::getenv("LB_RECORD_ROAD_DIGESTS")) {
    std::ofstream out(record);
    out << "# song, working copy digest, saved song digest (FNV-1a 64)\n";
    for (const auto& [name, digests] : now) out << name << " " << digests << "\n";
    GTEST_SKIP() << "digests recorded in " << record;
  }
  const Digests golden = ReadDigests(fs::path(LB_TEST_DATA_DIR) / "road_digests.txt");
  ASSERT_FALSE(golden.empty()) << "no recorded digests";
  for (const auto& [name, digests] : now) {
    const auto it = golden.find(name);
    if (it == golden.end()) {
      // Only the collection's songs may be missing from the record (another
      // version of the package); every generated song is in it.
      EXPECT_EQ(name.rfind("generated-", 0), std::string::npos) << name << " has no recorded digests";
      continue;
    }
    EXPECT_EQ(digests, it->second) << name;
  }
  if (testsupport::SampleSongs().empty())
    GTEST_SKIP() << "openttd-openmsx is not installed: only generated songs compared";
}

}  // namespace
}  // namespace engine
