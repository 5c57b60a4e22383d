// The recent-files list at the end of the File menu with FileHistory.ini, and
// the browser launcher.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QUrl>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/GlobalVar.h"
#include "platform/DataFolders.h"
#include "shell/FileHistory.h"
#include "shell/settings/IniText.h"
#include "shell/settings/SettingsFile.h"
#include "tests/doubles/SafeFileFaults.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// Drives shell::TMenuFileHistory against a real menu and an ini file in a temporary folder, then
// the code that turns addresses into URLs and opens them. The history tests call FillMenuHistory
// to load the file into the list, add songs, and compare three views: the entries in memory, the
// menu's items and the keys on disk. The browser tests swap process-wide state (the program
// folder, the data folders and the URL opener) for fakes, and put it back or clear it afterwards.
std::string ReadText(const fs::path& file) {
  // Binary mode keeps carriage returns visible to the comparisons. A file that cannot be opened
  // reads as an empty string.
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FileHistoryTest : public ::testing::Test {
 protected:
  // The two items added here hold indexes 0 and 1, which ListedTexts skips. FillMenuHistory is
  // left to the tests, since some must write the ini file or change a setting before it.
  void SetUp() override {
    menu.addAction("&Open SMF...");
    menu.addAction("E&xit");
    history.SetMenuForList(&menu);
    history.SetHistoryListFile(dir / "FileHistory.ini");
  }

  // The texts of the menu's items after its two own ones.
  std::vector<std::string> ListedTexts() const {
    std::vector<std::string> texts;
    const auto actions = menu.actions();
    for (int i = 2; i < actions.size(); ++i)
      texts.push_back(actions[i]->isSeparator() ? "-" : actions[i]->text().toStdString());
    return texts;
  }

  std::string Key(const std::string& key) const {
    return shell::IniKeyFile(dir / "FileHistory.ini").ReadString("History", key, "<none>");
  }

  // Members are destroyed in reverse order: history goes before the menu it was given, and the
  // folder goes last.
  testsupport::TempDir dir;
  QMenu menu;
  shell::TMenuFileHistory history;
};

TEST_F(FileHistoryTest, SixSongsKeepTheLastFiveOldestFirst) {
  history.FillMenuHistory();
  EXPECT_EQ(ListedTexts(), std::vector<std::string>{"-"});
  // The sixth song pushes out s1, the oldest, and the rest move up one key: FileHistory1 holds s2
  // and FileHistory5 holds s6. The keys are on disk without a call to FinalizeToFile.
  for (int n = 1; n <= 6; ++n) history.AddHistoryFile("/songs/s" + std::to_string(n) + ".mid");

  EXPECT_EQ(history.ActualFilesInList(), 5);
  EXPECT_EQ(history.Entries(),
            (Paths{"/songs/s2.mid", "/songs/s3.mid", "/songs/s4.mid", "/songs/s5.mid", "/songs/s6.mid"}));
  EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"-", "/songs/s2.mid", "/songs/s3.mid", "/songs/s4.mid",
                                                     "/songs/s5.mid", "/songs/s6.mid"}));
  for (int k = 1; k <= 5; ++k)
    EXPECT_EQ(Key("FileHistory" + std::to_string(k)), "/songs/s" + std::to_string(k + 1) + ".mid");
}

TEST_F(FileHistoryTest, ReopeningAListedSongChangesNothing) {
  history.FillMenuHistory();
  history.AddHistoryFile("/a.mid");
  history.AddHistoryFile("/b.mid");
  const std::string before = ReadText(dir / "FileHistory.ini");
  // A song already listed keeps its place; it does not move to the newest end, so "/a.mid" stays
  // first.
  history.AddHistoryFile("/a.mid");
  history.AddHistoryFile("");  // nothing either
  EXPECT_EQ(history.Entries(), (Paths{"/a.mid", "/b.mid"}));
  EXPECT_EQ(ReadText(dir / "FileHistory.ini"), before);
}

TEST_F(FileHistoryTest, FileIsWrittenWithEmptyKeysAndTheLastDirectory) {
  history.FillMenuHistory();
  // Set before the song is added, so that the file written by then holds it.
  history.SetLastDirectory("/last/dir");
  history.AddHistoryFile("/x.mid");
  EXPECT_EQ(ReadText(dir / "FileHistory.ini"),
            "[History]\nFileHistory1=/x.mid\nFileHistory2=\nFileHistory3=\nFileHistory4=\nFileHistory5=\n"
            "LastDirectory=/last/dir\n");
}

TEST_F(FileHistoryTest, NonEmptyKeysAreListedInKeyOrder) {
  // Keys 1 (empty), 3 and 5 (absent) are gaps: they are passed over and do not end the list, so
  // "/four.mid" becomes the second entry.
  testsupport::WriteText(dir / "FileHistory.ini",
                         "[History]\r\nFileHistory1=\r\nFileHistory2=/only.mid\r\nFileHistory4=/four.mid\r\n"
                         "LastDirectory=/songs\r\n");
  history.FillMenuHistory();
  EXPECT_EQ(history.ActualFilesInList(), 2);
  EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"-", "/only.mid", "/four.mid"}));
  EXPECT_EQ(history.LastDirectory(), fs::path("/songs"));
}

TEST_F(FileHistoryTest, LastDirectoryDefaultsToTheProgramsFolder) {
  // No ini file exists yet, so there is no LastDirectory key to read.
  history.FillMenuHistory();
  EXPECT_EQ(history.LastDirectory(), fs::path(QCoreApplication::applicationDirPath().toStdString()));
}

TEST_F(FileHistoryTest, NoSeparatorWhenNotAsked) {
  // Comes before FillMenuHistory, which otherwise puts the separator in the menu even when the
  // list is empty.
  history.SetAddSeparator(false);
  history.FillMenuHistory();
  history.AddHistoryFile("/a.mid");
  EXPECT_EQ(ListedTexts(), std::vector<std::string>{"/a.mid"});
}

// A name with "&" is shown, compared, stored and reported as it is.
TEST_F(FileHistoryTest, AmpersandInANameRoundTrips) {
  const fs::path song = "/songs/Rock & Roll.mid";
  history.FillMenuHistory();
  Paths chosen;
  history.OnHistoryFileSelected = [&](shell::TMenuFileHistory&, const fs::path& file) {
    chosen.push_back(file);
  };
  history.AddHistoryFile(song);
  // The second add must match the plain name. Compared with the item's text, where "&" is doubled,
  // it would be listed twice.
  history.AddHistoryFile(song);
  EXPECT_EQ(history.ActualFilesInList(), 1);
  EXPECT_EQ(history.Item(1)->text().toStdString(), "/songs/Rock && Roll.mid");  // "&&" shows one "&"
  EXPECT_EQ(Key("FileHistory1"), song.string());

  // This second history has no menu, yet its items exist and can be triggered. Item counts from 1.
  shell::TMenuFileHistory again;
  again.SetHistoryListFile(dir / "FileHistory.ini");
  // The copied callback still refers to the same chosen, so both triggers below append to one
  // list.
  again.OnHistoryFileSelected = history.OnHistoryFileSelected;
  again.FillMenuHistory();
  ASSERT_EQ(again.Entries(), Paths{song});
  again.Item(1)->trigger();
  history.Item(1)->trigger();
  EXPECT_EQ(chosen, (Paths{song, song}));
}

TEST_F(FileHistoryTest, ChoosingAnItemReportsItsSong) {
  history.FillMenuHistory();
  history.AddHistoryFile("/one.mid");
  history.AddHistoryFile("/two.mid");
  Paths chosen;
  history.OnHistoryFileSelected = [&](shell::TMenuFileHistory& sender, const fs::path& file) {
    EXPECT_EQ(&sender, &history);
    chosen.push_back(file);
  };
  // Index 4 is the second song: 0 and 1 are the menu's own items, 2 is the separator and 3 is
  // "/one.mid".
  menu.actions().at(4)->trigger();
  EXPECT_EQ(chosen, Paths{"/two.mid"});
}

TEST_F(FileHistoryTest, UnwritableFileKeepsTheListAndTheOldFile) {
  history.FillMenuHistory();
  history.AddHistoryFile("/a.mid");
  const std::string before = ReadText(dir / "FileHistory.ini");
  // The folder refuses new files.
  const platform::safefile_testing::ScopedFaults faults(
      [](platform::safefile_testing::Step step, std::size_t) {
        // Only the Create step fails; 0 lets the others go on. The faults last until the test
        // ends, so FinalizeToFile fails as well.
        return step == platform::safefile_testing::Step::Create ? EACCES : 0;
      });
  history.AddHistoryFile("/b.mid");
  EXPECT_EQ(history.Entries(), (Paths{"/a.mid", "/b.mid"}));
  EXPECT_EQ(ReadText(dir / "FileHistory.ini"), before);
  EXPECT_FALSE(history.FinalizeToFile());
}

// Writing the history replaces only its own keys; a section it does not know must come through
// unchanged.
TEST_F(FileHistoryTest, OtherSectionsOfTheFileSurvive) {
  testsupport::WriteText(dir / "FileHistory.ini", "[Other]\nKey=Value\n[History]\nFileHistory1=/a.mid\n");
  history.FillMenuHistory();
  history.AddHistoryFile("/b.mid");
  EXPECT_EQ(shell::IniKeyFile(dir / "FileHistory.ini").ReadString("Other", "Key", ""), "Value");
  EXPECT_EQ(Key("FileHistory2"), "/b.mid");
}

// Stray carriage returns, a header-like line and names that are not UTF-8:
// read, written and read again, the list stays the same, and so does the
// file once written.
TEST_F(FileHistoryTest, StrayCarriageReturnsKeepTheListThroughRewrites) {
  struct Case {
    const char* name;
    std::string text;
    Paths list;
  };
  // A carriage return inside a name belongs to it, while those at the end of a line are dropped:
  // "/a.mid" followed by two of them is listed as "/a.mid".
  const Case cases[] = {
      {"carriage return inside a name",
       "[History]\nFileHistory1=/a/b\r.mid\nFileHistory2=/c.mid\n",
       {"/a/b\r.mid", "/c.mid"}},
      {"lone carriage return lines",
       "[History]\n\r\nFileHistory1=/a.mid\n\r\rFileHistory2=/b.mid\n\r",
       {"/a.mid", "/b.mid"}},
      {"header ends in two carriage returns", "[History]\r\r\nFileHistory1=/a.mid\r\r\n", {"/a.mid"}},
      {"name ends in a stray carriage return",
       "[History]\nFileHistory1=/a.mid\r\r\nFileHistory2=/b.mid\n",
       {"/a.mid", "/b.mid"}},
      {"header-like line with a carriage return",
       "[History]\nFileHistory1=/a.mid\n[Old=1]\r\r\nLastDirectory=/x\n",
       {"/a.mid"}},
      {"name in another encoding", "[History]\nFileHistory1=/songs/caf\xe9.mid\n", {"/songs/caf\xe9.mid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::WriteText(dir / "FileHistory.ini", c.text);
    std::string written;
    for (int pass = 1; pass <= 3; ++pass) {
      SCOPED_TRACE(pass);
      // A new reader for each pass, so that what it lists can only come from the file.
      shell::TMenuFileHistory reader;
      reader.SetHistoryListFile(dir / "FileHistory.ini");
      reader.FillMenuHistory();
      EXPECT_EQ(reader.Entries(), c.list);
      ASSERT_TRUE(reader.FinalizeToFile());
      // The first pass may tidy the hand-written text, so its output is only recorded. From the
      // second pass on, rewriting must give the same bytes.
      if (pass > 1) {
        EXPECT_EQ(ReadText(dir / "FileHistory.ini"), written);
      }
      written = ReadText(dir / "FileHistory.ini");
    }
  }
}

// A name that cannot be kept on one line of the file is not listed; the
// file gains no lines from it.
TEST_F(FileHistoryTest, NameWithALineBreakIsNotListed) {
  history.FillMenuHistory();
  history.AddHistoryFile("/a.mid");
  // Written as it stands, this name would add a second [History] header and another FileHistory1
  // line.
  history.AddHistoryFile("/evil\n[History]\nFileHistory1=/other.mid");
  EXPECT_EQ(history.Entries(), Paths{"/a.mid"});
  EXPECT_EQ(Key("FileHistory1"), "/a.mid");
  EXPECT_EQ(Key("FileHistory2"), "");
}

// A damaged file is kept as FileHistory.ini.bad when it is read; what could
// be read of it is listed. Good and missing files leave no backup.
TEST_F(FileHistoryTest, DamagedFileIsKeptBesideIt) {
  // The record of damaged files outlives any one history object, so whatever earlier tests left is
  // cleared first.
  shell::ForgetDamagedSettingsFiles();
  struct Case {
    const char* name;
    std::optional<std::string> text;
    bool damaged;
    Paths list;
  };
  // A missing file (nullopt) is normal, but an existing empty one counts as damaged. Keys outside
  // [History] are not listed: of the key placed before any section and the one inside it, only
  // "/b.mid" appears.
  const Case cases[] = {
      {"missing", std::nullopt, false, {}},
      {"good", "[History]\nFileHistory1=/a.mid\nFileHistory2=\n", false, {"/a.mid"}},
      {"good with comments, blank lines and other sections",
       "; mine\n\n[Other]\nk=v\n[History]\nFileHistory2=/b.mid\n",
       false,
       {"/b.mid"}},
      {"garbage line", "[History]\nFileHistory1=/a.mid\n\x01\x02garbage\n", true, {"/a.mid"}},
      {"key before any section", "FileHistory1=/a.mid\n[History]\nFileHistory2=/b.mid\n", true, {"/b.mid"}},
      {"no History section", "[Other]\nFileHistory1=/a.mid\n", true, {}},
      {"empty", "", true, {}},
      {"byte-order mark",
       "\xEF\xBB\xBF[History]\r\nFileHistory1=/a.mid\r\nFileHistory2=/b.mid\r\n",
       false,
       {"/a.mid", "/b.mid"}},
      {"byte-order mark, lower case and blanks",
       "\xEF\xBB\xBF [history]\t\nfilehistory1=/a.mid\n",
       false,
       {"/a.mid"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(dir / "FileHistory.ini");
    // A backup left by the case before would make an undamaged file look damaged.
    fs::remove(dir / "FileHistory.ini.bad");
    if (c.text) testsupport::WriteText(dir / "FileHistory.ini", *c.text);
    shell::TMenuFileHistory reader;
    reader.SetHistoryListFile(dir / "FileHistory.ini");
    reader.FillMenuHistory();
    EXPECT_EQ(reader.Entries(), c.list);
    EXPECT_EQ(fs::exists(dir / "FileHistory.ini.bad"), c.damaged);
    if (c.damaged) {
      EXPECT_EQ(ReadText(dir / "FileHistory.ini.bad"), *c.text);
    }
    // Taking the notice also empties it; the undamaged cases that follow a damaged one rely on
    // that.
    const std::string notice = shell::TakeDamagedSettingsNotice();  // one notice, one line
    EXPECT_EQ(notice.empty(), !c.damaged) << notice;
    EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
  }

  // One that cannot be read is moved aside whole.
  fs::remove(dir / "FileHistory.ini");
  // A folder under the file's name stands in for a file that cannot be read. Once it is renamed
  // the path is free, and the next song can be written there.
  fs::create_directory(dir / "FileHistory.ini");
  history.FillMenuHistory();
  EXPECT_TRUE(fs::is_directory(dir / "FileHistory.ini.bad"));
  history.AddHistoryFile("/new.mid");
  EXPECT_EQ(Key("FileHistory1"), "/new.mid");
}

// ---- Browser launcher

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ProgDir = "/prog";
    // No pages that come with the program: a page is where it should be.
    savedFolders_ = std::exchange(platform::DataFolders(), {});
    // The opener captures this fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    previous_ = shell::SetUrlOpener([this](const QUrl& url) {
      urls.push_back(url);
      return answer;
    });
  }
  void TearDown() override {
    shell::SetUrlOpener(previous_);
    platform::DataFolders() = savedFolders_;
    engine::ProgDir.clear();
  }
  std::vector<QUrl> urls;
  // What the fake desktop replies to each request; a test changes it to false to act out a
  // refusal.
  bool answer = true;
  shell::UrlOpener previous_;
  std::vector<std::filesystem::path> savedFolders_;
};

TEST_F(WebTest, AddressesBecomeUrls) {
  struct Case {
    const char* address;
    const char* url;
  };
  const Case cases[] = {
      {"www.corvane-audio.example", "http://www.corvane-audio.example"},
      {"https://corvane-audio.example/support", "https://corvane-audio.example/support"},
      {"help/settings.html", "file:///prog/help/settings.html"},
      {"help\\index.html", "file:///prog/help/index.html"},
      {"/abs/page.html", "file:///abs/page.html"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shell::UrlFromAddress(c.address).toString().toStdString(), c.url) << c.address;
  EXPECT_FALSE(shell::UrlFromAddress("").isValid());
}

TEST_F(WebTest, ExecuteOpensTheUrlAndReportsTheDesktopsAnswer) {
  shell::TGoToWeb web;
  web.Url = "www.corvane-audio.example";
  EXPECT_TRUE(web.Execute());
  answer = false;
  EXPECT_FALSE(web.Execute());
  // The refused call reached the opener too, hence two URLs.
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0].toString().toStdString(), "http://www.corvane-audio.example");

  web.Url.clear();  // nothing to open: nothing started
  EXPECT_FALSE(web.Execute());
  EXPECT_EQ(urls.size(), 2u);
}

}  // namespace
