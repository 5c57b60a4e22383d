// Editor.ini and FileHistory.ini as text: what a reading gives and when it is
// damaged, and that reading, writing and reading again gives the same
// settings, over tables of crafted files and over generated ones.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shell/IniText.h"
#include "shell/settings/EditorIni.h"
#include "shell/settings/HistoryIni.h"
#include "shell/settings/SettingsFile.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using shell::EditorSettings;

const fs::path kDefaultFolder = "/prog/RmstQKOSMF";

// The settings in use before the file is read: other than every default.
EditorSettings Current() {
  EditorSettings s;
  s.MidiOutPort = 6;
  s.UseDefaultFolder = false;
  s.ProgramConfig = 2;
  return s;
}

shell::EditorIniReading Read(const std::string& text) {
  return shell::ParseEditorIni(shell::SplitTextLines(text), Current(), kDefaultFolder);
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ---- Editor.ini

TEST(EditorIniText, SectionsEndAtTheNextHeaderAndShortOnesTakeDefaults) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> damaged;
    std::string folder;  // expected save folder
    int config;
    bool useDefault;
  };
  const Case cases[] = {
      {"folder line missing",
       "[DEFSAVEFOLDER]\nNO\n[SETUPPROGRAM]\n3\n",
       {"DEFSAVEFOLDER"},
       kDefaultFolder,
       3,
       false},
      {"header with blanks ends the section too",
       "[DEFSAVEFOLDER]\nYES\n [OTHER] \n[SETUPPROGRAM]\n4\n",
       {"DEFSAVEFOLDER"},
       kDefaultFolder,
       4,
       true},
      {"both folder lines missing",
       "[DEFSAVEFOLDER]\n[SETUPPROGRAM]\n1\n",
       {"DEFSAVEFOLDER"},
       kDefaultFolder,
       1,
       false},
      {"configuration line missing at the end",
       "[DEFSAVEFOLDER]\nYES\n/songs\n[SETUPPROGRAM]",
       {"SETUPPROGRAM"},
       "/songs",
       0,
       true},
      {"configuration not 0 to 4 leaves it",
       "[SETUPPROGRAM]\n03\n",
       {"SETUPPROGRAM"},
       kDefaultFolder,
       2,
       false},
      {"flag neither YES nor NO", "[DEFSAVEFOLDER]\nyes\n/songs\n", {"DEFSAVEFOLDER"}, "/songs", 0, false},
      {"a good file with blank lines and CRs",
       "\r\n[DEFSAVEFOLDER]\r\nYES\r\n/s\r\r\n\r\n[SETUPPROGRAM]\r\n4\r\n",
       {},
       "/s",
       4,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Read(c.text);
    EXPECT_EQ(r.damaged, c.damaged);
    EXPECT_EQ(r.Damaged(), !c.damaged.empty());
    EXPECT_EQ(r.settings.SaveFolder, fs::path(c.folder));
    EXPECT_EQ(r.settings.ProgramConfig, c.config);
    EXPECT_EQ(r.settings.UseDefaultFolder, c.useDefault);
    EXPECT_EQ(r.settings.MidiOutPort, 6);  // no [OUTMIDIPORT]: left alone
    EXPECT_FALSE(r.portRead);
  }
}

TEST(EditorIniText, ShortScaleMemoriesTakeTheirDefaultsOneByOne) {
  const std::string m1 = "010010000000\n014012014014016014014014014014014014\n";
  const auto r = Read("[ARABICSETS]\n" + m1 + "000000000001\n[SETUPPROGRAM]\n1\n");
  EXPECT_EQ(r.damaged, std::vector<std::string>{"ARABICSETS"});
  EXPECT_TRUE(r.settings.Memories[0].NotaAlterata[1]);
  EXPECT_EQ(r.settings.Memories[0].ValoreAlterazione[4], 16);
  for (std::size_t m = 1; m < 9; ++m) EXPECT_EQ(r.settings.Memories[m], shell::DefaultScaleMemory());
  EXPECT_EQ(r.settings.ProgramConfig, 1);
}

TEST(EditorIniText, NoSectionOfOursIsDamagedAndGivesEveryDefault) {
  for (const char* text : {"", "\n\n", "hello\n[OTHER]\nx\n", "[COLORI] \n1\n2\n"}) {
    SCOPED_TRACE(text);
    const auto r = Read(text);
    EXPECT_TRUE(r.noSection);
    EXPECT_TRUE(r.Damaged());
    EditorSettings expected;
    expected.MidiOutPort = 6;
    expected.UseDefaultFolder = false;
    expected.SaveFolder = kDefaultFolder;
    EXPECT_EQ(r.settings, expected);
  }
}

// Reading what was read and written gives the same settings, and the
// written text is a good file that writes back to itself.
void ExpectRoundTrip(const std::string& text) {
  const auto first = Read(text);
  const std::string written = shell::FormatEditorIni(first.settings, {});
  const auto again = Read(written);
  EditorSettings expected = first.settings;
  if (expected.ProgramConfig == 0) expected.Memories.fill(shell::DefaultScaleMemory());  // not written
  EXPECT_EQ(again.settings, expected) << testing::PrintToString(text);
  EXPECT_FALSE(again.Damaged()) << testing::PrintToString(text);
  EXPECT_EQ(shell::FormatEditorIni(again.settings, {}), written) << testing::PrintToString(text);
}

TEST(EditorIniText, ReadWriteReadGivesTheSameSettingsForGeneratedFiles) {
  const std::vector<std::string> pieces = {"[COLORI]",
                                           "[COMPLAYOUT]",
                                           "[OUTMIDIPORT]",
                                           "[DEFSAVEFOLDER]",
                                           "[SETUPPROGRAM]",
                                           "[ARABICSETS]",
                                           " [COLORI]",
                                           "[OTHER]",
                                           "[]",
                                           "",
                                           " ",
                                           "\r",
                                           "ON",
                                           "OFF",
                                           "YES",
                                           "NO",
                                           "0",
                                           "3",
                                           "4",
                                           "-1",
                                           "255",
                                           "16776960",
                                           "99999999999",
                                           "/songs/My Songs",
                                           "[x",
                                           "x]",
                                           "010010000000",
                                           "014012014014016014014014014014014014",
                                           "127000127000127000127000127000127000",
                                           "128000000000000000000000000000000000",
                                           "1",
                                           "\t[SETUPPROGRAM]\t"};
  std::mt19937 random(13);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, 40)(random);
    for (int k = 0; k < lines; ++k) {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
      const int end = std::uniform_int_distribution<int>(0, 9)(random);
      text += end == 0 ? "\r\n" : end == 1 ? "\r\r\n" : end == 2 ? "\r" : "\n";
    }
    ExpectRoundTrip(text);
    if (HasFailure()) return;
  }
}

// ---- FileHistory.ini

shell::FileHistoryReading ReadHistory(const std::string& text) {
  return shell::ReadFileHistory(shell::IniKeyFile("FileHistory.ini", text), 5, "/prog");
}

TEST(FileHistoryText, StrayCarriageReturnsNeitherMakeHeadersNorLoseTheList) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> entries;
    bool damaged;
  };
  const Case cases[] = {
      {"carriage return inside a name", "[History]\nFileHistory1=/a/b\r.mid\n", {"/a/b\r.mid"}, false},
      {"lone carriage return line", "[History]\r\n\r\nFileHistory1=/a.mid\r\n", {"/a.mid"}, false},
      {"carriage returns before a key", "[History]\n\r\r FileHistory2=/b.mid\n", {"/b.mid"}, false},
      {"header with two carriage returns", "[History]\r\r\nFileHistory1=/a.mid\r\r\n", {"/a.mid"}, false},
      {"key-like line in brackets",
       "[History]\nFileHistory1=/a.mid\n[x=y]\r\r\nFileHistory2=/b.mid\n",
       {"/a.mid"},
       false},
      {"stray line", "[History]\nFileHistory1=/a.mid\r\njunk\r\n", {"/a.mid"}, true},
      {"no History section", "[Other]\nFileHistory1=/a.mid\n", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = ReadHistory(c.text);
    EXPECT_EQ(r.list.entries, c.entries);
    EXPECT_EQ(r.damaged, c.damaged);
  }
}

void ExpectHistoryRoundTrip(const std::string& text) {
  shell::IniKeyFile ini("FileHistory.ini", text);
  const auto first = shell::ReadFileHistory(ini, 5, "/prog");
  shell::WriteFileHistory(ini, first.list, 5);
  const std::string written = ini.Text();
  const shell::IniKeyFile again("FileHistory.ini", written);
  const auto second = shell::ReadFileHistory(again, 5, "/prog");
  EXPECT_EQ(second.list, first.list) << testing::PrintToString(text);
  EXPECT_FALSE(second.damaged) << testing::PrintToString(text);
  EXPECT_EQ(again.StrayLines(), 0) << testing::PrintToString(text);
  EXPECT_EQ(again.Text(), written) << testing::PrintToString(text);
}

TEST(FileHistoryText, ReadWriteReadGivesTheSameListForGeneratedFiles) {
  const std::vector<std::string> pieces = {"[History]",
                                           "[history]",
                                           "[Other]",
                                           "FileHistory1",
                                           "FileHistory2",
                                           "FileHistory5",
                                           "LastDirectory",
                                           "=",
                                           "[",
                                           "]",
                                           ";",
                                           " ",
                                           "\t",
                                           "\r",
                                           "\n",
                                           "/a.mid",
                                           "x"};
  std::mt19937 random(4);
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 30)(random);
    for (int k = 0; k < count; ++k)
      text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    ExpectHistoryRoundTrip(text);
    if (HasFailure()) return;
  }
}

TEST(FileHistoryText, ValuesThatCannotBeKeptOnOneLineAreWrittenEmpty) {
  shell::IniKeyFile ini("FileHistory.ini", "");
  ini.WriteString("History", "FileHistory1", "/a\n[History]\nFileHistory2=/b");
  ini.WriteString("History", "FileHistory2", "/c\r");
  ini.WriteString("History", "FileHistory3", "/d\r.mid");
  EXPECT_EQ(ini.Text(), "[History]\nFileHistory1=\nFileHistory2=\nFileHistory3=/d\r.mid\n");
}

// ---- Damaged files

TEST(DamagedSettings, KeptOnceEachAndToldOnce) {
  testsupport::TempDir dir;
  shell::ForgetDamagedSettingsFiles();
  const fs::path ini = dir / "Editor.ini";
  testsupport::WriteText(ini, "[COLORI]\nred\n");
  auto read = shell::ReadSettingsFile(ini);
  ASSERT_EQ(read.state, shell::SettingsFileText::State::Read);
  EXPECT_TRUE(shell::KeepDamagedSettingsFile(ini, read));
  EXPECT_TRUE(shell::KeepDamagedSettingsFile(ini, read));  // read again: still one notice
  EXPECT_EQ(Slurp(dir / "Editor.ini.bad"), "[COLORI]\nred\n");
  EXPECT_EQ(Slurp(ini), "[COLORI]\nred\n");  // a copy: the file itself stays until it is written

  const std::string notice = shell::TakeDamagedSettingsNotice();
  EXPECT_EQ(
      notice,
      "Editor.ini is damaged or cannot be read: default settings are in use for what it could not give. "
      "The damaged file is kept as Editor.ini.bad.");
  EXPECT_EQ(shell::TakeDamagedSettingsNotice(), "");

  // Missing is the first run: nothing to keep, nothing to tell.
  EXPECT_EQ(shell::ReadSettingsFile(dir / "FileHistory.ini").state, shell::SettingsFileText::State::Missing);
  EXPECT_FALSE(shell::KeepDamagedSettingsFile(dir / "FileHistory.ini", {}));
  EXPECT_EQ(shell::TakeDamagedSettingsNotice(), "");

  // Too large to be a settings file: unreadable, moved aside over the old backup.
  testsupport::WriteText(ini, std::string(shell::kMaxSettingsFileSize + 1, 'x'));
  read = shell::ReadSettingsFile(ini);
  EXPECT_EQ(read.state, shell::SettingsFileText::State::Unreadable);
  EXPECT_TRUE(shell::KeepDamagedSettingsFile(ini, read));
  EXPECT_FALSE(fs::exists(ini));
  EXPECT_EQ(fs::file_size(dir / "Editor.ini.bad"), shell::kMaxSettingsFileSize + 1);
  EXPECT_NE(shell::TakeDamagedSettingsNotice().find("Editor.ini.bad"), std::string::npos);
}

}  // namespace
