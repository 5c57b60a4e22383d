// Where the files that come with the program are found: from the executable's
// place (build tree, installed tree, a program folder carried whole) and in
// which order the program folder and the data folders are searched.

#include <gtest/gtest.h>

#include <utility>

#include "platform/DataFolders.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

TEST(DataFolders, FollowTheExecutablesPlace) {
  const std::vector<fs::path> installed = platform::DataFoldersFor("/opt/lb/bin/lacquerbench");
  ASSERT_GE(installed.size(), 2u);
  EXPECT_EQ(installed[0], fs::path("/opt/lb/bin"));
  EXPECT_EQ(installed[1], fs::path("/opt/lb/share/lacquerbench"));
  // The sources' data folder comes last, so an installed program prefers its own.
  EXPECT_EQ(installed.back().filename(), "data");
  EXPECT_TRUE(fs::is_directory(installed.back() / "FileToLoad"));

  // Without a known executable only the sources remain.
  EXPECT_EQ(platform::DataFoldersFor({}), std::vector<fs::path>{installed.back()});
}

class FindDataFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::exchange(platform::DataFolders(), {dir / "first", dir / "second"});
    for (const char* file : {"program/help/a.html", "first/help/a.html", "first/help/b.html",
                             "second/help/b.html", "second/help/c.html"}) {
      fs::create_directories((dir / file).parent_path());
      testsupport::WriteText(dir / file, file);
    }
    fs::create_directories(dir / "program/help/d.html");  // a folder, not a page
  }
  void TearDown() override { platform::DataFolders() = saved_; }

  std::string Found(const char* page) const {
    const auto found = platform::FindDataFile(dir / "program", page);
    return found ? found->lexically_relative(dir.path()).string() : "-";
  }

  testsupport::TempDir dir;

 private:
  std::vector<fs::path> saved_;
};

TEST_F(FindDataFileTest, ProgramFolderFirstThenEachDataFolderInOrder) {
  EXPECT_EQ(Found("help/a.html"), "program/help/a.html");
  EXPECT_EQ(Found("help/b.html"), "first/help/b.html");
  EXPECT_EQ(Found("help/c.html"), "second/help/c.html");
  EXPECT_EQ(Found("help/d.html"), "-");
  EXPECT_EQ(Found("help/none.html"), "-");
  EXPECT_EQ(Found(""), "-");
  EXPECT_EQ(platform::FindDataFile({}, "help/c.html"), dir / "second/help/c.html");
}

}  // namespace
