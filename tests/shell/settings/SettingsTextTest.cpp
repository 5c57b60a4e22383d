// Editor.ini and FileHistory.ini as text: what a reading gives and when it is
// damaged, and that reading, writing and reading again gives the same
// settings, over tables of crafted files and over generated ones.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "shell/settings/EditorIni.h"
#include "shell/settings/HistoryIni.h"
#include "shell/settings/IniText.h"
#include "shell/settings/SettingsFile.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using shell::EditorSettings;

// Read() hands this to the parser, so it is the save folder expected wherever a text has no usable
// folder line or no [DEFSAVEFOLDER] at all. No test opens it, so it need not exist.
const fs::path kDefaultFolder = "/prog/RmstQKOSMF";

// The settings in use before the file is read: other than every default.
EditorSettings Current() {
  // These values let a test tell "kept from before" from "set to its default". A [SETUPPROGRAM]
  // section holding "03" leaves ProgramConfig at 2, while a text without that section gives 0, and
  // port 6 stays as long as no [OUTMIDIPORT] is read.
  EditorSettings s;
  s.MidiOutPort = 6;
  s.UseDefaultFolder = false;
  s.ProgramConfig = 2;
  return s;
}

// Parses from memory, without a file, and starts from Current() and kDefaultFolder on each call.
// Two readings can therefore differ only through their text, which the round-trip checks below
// depend on.
shell::EditorIniReading Read(const std::string& text) {
  return shell::ParseEditorIni(shell::SplitTextLines(text), Current(), kDefaultFolder);
}

// Opened as binary so that line ends are compared byte for byte. A file that cannot be opened
// gives an empty string, which a comparison with the expected text then reports.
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
    // Section names without their brackets, compared as a whole list: one name too many fails the
    // case just as a missing one does.
    std::vector<std::string> damaged;
    std::string folder;  // expected save folder
    int config;
    bool useDefault;
  };
  // Damage in one section must not spill into the next. In the second case YES is taken as the
  // flag, then " [OTHER] " ends the section before a folder line comes, so the folder is the
  // default and DEFSAVEFOLDER is damaged, yet the 4 under [SETUPPROGRAM] is still read. In the
  // last case "/s\r\r\n" must give "/s": carriage returns at a line's end are dropped however many
  // there are.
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

// A scale memory takes two lines, twelve 0/1 flags and then twelve three-digit values, and counts
// only when both are there. One that is incomplete becomes the default as a whole, and so do those
// after it.
TEST(EditorIniText, ShortScaleMemoriesTakeTheirDefaultsOneByOne) {
  // The flag line has its 1 at index 1, hence NotaAlterata[1]. The values split into 014, 012,
  // 014, 014, 016 and so on, hence 16 at index 4.
  const std::string m1 = "010010000000\n014012014014016014014014014014014014\n";
  // The second memory has its flag line, but the next header stands where its values should be.
  // Its flag at index 11 must not survive: the loop below expects memory 1 to equal the default,
  // like memories 2 to 8.
  const auto r = Read("[ARABICSETS]\n" + m1 + "000000000001\n[SETUPPROGRAM]\n1\n");
  EXPECT_EQ(r.damaged, std::vector<std::string>{"ARABICSETS"});
  EXPECT_TRUE(r.settings.Memories[0].NotaAlterata[1]);
  EXPECT_EQ(r.settings.Memories[0].ValoreAlterazione[4], 16);
  for (std::size_t m = 1; m < 9; ++m) EXPECT_EQ(r.settings.Memories[m], shell::DefaultScaleMemory());
  EXPECT_EQ(r.settings.ProgramConfig, 1);
}

TEST(EditorIniText, NoSectionOfOursIsDamagedAndGivesEveryDefault) {
  // "[COLOR]" is close to "[COLORI]" but is not accepted for it, and a byte-order mark in front of
  // an unknown header does not help either. An empty text counts as damaged too.
  for (const char* text : {"", "\n\n", "hello\n[OTHER]\nx\n", "[COLOR]\n1\n2\n", "\xEF\xBB\xBF\n[X]\n"}) {
    SCOPED_TRACE(text);
    const auto r = Read(text);
    EXPECT_TRUE(r.noSection);
    EXPECT_TRUE(r.Damaged());
    // Built from the type's own defaults, with three exceptions: the port and the folder flag stay
    // as Current() has them, and the save folder is the one passed in. ProgramConfig 2 from
    // Current() is not kept.
    EditorSettings expected;
    expected.MidiOutPort = 6;
    expected.UseDefaultFolder = false;
    expected.SaveFolder = kDefaultFolder;
    EXPECT_EQ(r.settings, expected);
  }
}

// A complete file of settings that differ from every default.
EditorSettings Unusual() {
  EditorSettings s;
  s.ColorDisplayBG = 255;
  s.ColorDisplayBAR = 65280;
  s.MixerGradSurface = false;
  s.MixerBtnGradSurface = true;
  s.MidiOutPort = 2;
  s.UseDefaultFolder = true;
  s.SaveFolder = "/home/user/My Songs";
  s.ProgramConfig = 4;
  // Each memory gets its own flag position and value, so memories written or read in the wrong
  // order would not compare equal. Memory 0 has flag 0 set and value 100 first, which is the
  // "100000000000" and "100014014" that a later test looks for in the text.
  for (std::size_t m = 0; m < 9; ++m) {
    s.Memories[m].NotaAlterata[m] = true;
    s.Memories[m].ValoreAlterazione[m] = static_cast<engine::Byte>(100 + m);
  }
  return s;
}

// Every line of `text` that is a header, passed through `change`.
std::string ChangeHeaders(const std::string& text, const std::function<std::string(std::string)>& change) {
  // Recognises a header by "[" in the first column, which is enough for text from
  // FormatEditorIni(Unusual(), {}), where no value starts with one. Lines are joined again with
  // "\n", so a "\r" added by `change` ends up just before the line feed.
  std::string out;
  for (const std::string& line : shell::SplitTextLines(text))
    out += (line.starts_with('[') ? change(line) : line) + "\n";
  return out;
}

std::string Lower(std::string s) {
  // std::tolower is undefined for negative values other than EOF, and a plain char may be
  // negative, so it goes through unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The ways editors and hands write the same headers: each reads as the file
// the program writes, and none is damage.
TEST(EditorIniText, HeaderVariantsAreTheSameHeaders) {
  const std::string written = shell::FormatEditorIni(Unusual(), {});
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string text;
  };
  // The changes touch header lines alone; values keep their plain line feeds. The mixed-case entry
  // keeps the bracket and the first letter, turning "[COLORI]" into "[Colori]", and the last one
  // gives "[colori] \r" behind a byte-order mark.
  const Case cases[] = {
      {"as written", written},
      {"byte-order mark", bom + written},
      {"byte-order mark and CR LF", bom + ChangeHeaders(written, [](std::string h) { return h + "\r"; })},
      {"blanks after the headers", ChangeHeaders(written, [](std::string h) { return h + "  "; })},
      {"a tab after the headers", ChangeHeaders(written, [](std::string h) { return h + "\t"; })},
      {"blanks around the headers", ChangeHeaders(written, [](std::string h) { return " \t" + h + " "; })},
      {"lower-case headers", ChangeHeaders(written, Lower)},
      {"mixed-case headers",
       ChangeHeaders(written, [](std::string h) { return h.substr(0, 2) + Lower(h.substr(2)); })},
      {"all at once", bom + ChangeHeaders(written, [](std::string h) { return Lower(h) + " \r"; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Read(c.text);
    EXPECT_EQ(r.settings, Unusual());
    EXPECT_FALSE(r.Damaged());
    // All six sections must be recognised, not merely give the right values.
    EXPECT_EQ(r.found.size(), 6u);
    EXPECT_TRUE(r.portRead);
  }
}

// A file that ends inside a header (a save cut short) is damaged wherever
// the cut falls; what comes before the cut is read.
TEST(EditorIniText, AFileCutInsideAHeaderIsDamaged) {
  const std::string written = shell::FormatEditorIni(Unusual(), {});
  int cuts = 0;
  // Steps from one line start to the next. This relies on the written text ending in a line feed:
  // the last step then lands on written.size() and stops the loop. Without it find() would return
  // npos, npos + 1 is 0, and the loop would start over for ever.
  for (std::size_t begin = 0; begin < written.size(); begin = written.find('\n', begin) + 1) {
    if (written[begin] != '[') continue;
    const std::size_t close = written.find(']', begin);
    // `at` is the length kept, so the cuts run from "[" alone up to the header without its "]".
    // "[COLORI]" at the start has its "]" at 7 and gives seven cuts, from "[" to "[COLORI".
    for (std::size_t at = begin + 1; at <= close; ++at) {
      const std::string cut = written.substr(0, at);  // "...[COMP"
      SCOPED_TRACE(cut.substr(begin));
      ++cuts;
      const auto r = Read(cut);
      EXPECT_TRUE(r.Damaged());
      if (begin > 0) {
        EXPECT_EQ(r.settings.ColorDisplayBG, 255u);  // [COLORI] came before the cut
      }
    }
  }
  // Guards against a loop that finds no headers and so passes without testing anything. The six
  // names give 7 + 11 + 12 + 14 + 13 + 11 = 68 cuts, so the bound leaves some room.
  EXPECT_GE(cuts, 50);  // the six headers, cut after each of their characters
  // A header cut short in the middle of a file is damaged too; a value line
  // that begins with "[" is no header.
  EXPECT_TRUE(Read("[COLORI]\n1\n2\n[COMPLAYOUT\nON\nON\n").Damaged());
  EXPECT_TRUE(Read("[COLORI]\n1\n2\n  [\n").Damaged());
  // Here "[songs" stands where the folder line belongs, after the NO, so it is taken as the
  // folder's name. The same kind of line after a section has all its values, as in the two texts
  // above, is a broken header.
  EXPECT_FALSE(Read("[DEFSAVEFOLDER]\nNO\n[songs\n[SETUPPROGRAM]\n1\n").Damaged());
}

// Scale memories the user has are written whatever the configuration, and
// read back the same; configuration 0 with only default memories writes none.
TEST(EditorIniText, ScaleMemoriesAreWrittenWhateverTheConfiguration) {
  for (int config = 0; config <= 4; ++config) {
    SCOPED_TRACE(config);
    EditorSettings s = Unusual();
    s.ProgramConfig = static_cast<engine::Byte>(config);
    const std::string text = shell::FormatEditorIni(s, {});
    EXPECT_NE(text.find("[ARABICSETS]\n100000000000\n100014014"), std::string::npos);
    EXPECT_EQ(Read(text).settings.Memories, s.Memories);
    // The caller's choice of sections wins over the contents: with ArabicSets off the section is
    // left out even though these memories are not the defaults.
    shell::EditorIniSections noSets;
    noSets.ArabicSets = false;
    EXPECT_EQ(shell::FormatEditorIni(s, noSets).find("[ARABICSETS]"), std::string::npos);
  }
  // With default memories the configuration decides: 0 leaves the section out, 1 writes it.
  EditorSettings plain;
  EXPECT_EQ(shell::FormatEditorIni(plain, {}).find("[ARABICSETS]"), std::string::npos);
  plain.ProgramConfig = 1;
  EXPECT_NE(shell::FormatEditorIni(plain, {}).find("[ARABICSETS]"), std::string::npos);
}

// Reading what was read and written gives the same settings, and the
// written text is a good file that writes back to itself.
void ExpectRoundTrip(const std::string& text) {
  // This first reading may well be damaged, and that is not checked. What matters is that whatever
  // settings it arrived at can be written and read back without loss or damage.
  const auto first = Read(text);
  const std::string written = shell::FormatEditorIni(first.settings, {});
  const auto again = Read(written);
  EXPECT_EQ(again.settings, first.settings) << testing::PrintToString(text);
  EXPECT_FALSE(again.Damaged()) << testing::PrintToString(text);
  EXPECT_EQ(shell::FormatEditorIni(again.settings, {}), written) << testing::PrintToString(text);
}

TEST(EditorIniText, ReadWriteReadGivesTheSameSettingsForGeneratedFiles) {
  // Whole lines, good and bad: known headers in several spellings, unknown and broken ones, flags,
  // scale lines and numbers such as 99999999999, which does not fit in 32 bits. Drawn in random
  // order, they produce short, repeated and misplaced sections.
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
                                           "\t[SETUPPROGRAM]\t",
                                           "[setupprogram]",
                                           "[Arabicsets]",
                                           "\xEF\xBB\xBF[COLORI]",
                                           "[COMP"};
  // The seed is fixed, so a failing text comes up again on the next run with the same standard
  // library.
  std::mt19937 random(13);
  for (int n = 0; n < 3000; ++n) {
    std::string text;
    const int lines = std::uniform_int_distribution<int>(0, 40)(random);
    for (int k = 0; k < lines; ++k) {
      text += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
      const int end = std::uniform_int_distribution<int>(0, 9)(random);
      // Of ten draws, 0 gives CR LF, 1 gives CR CR LF and 2 a lone carriage return, which ends no
      // line: "ON" and "[COLORI]" then become the single line "ON\r[COLORI]". The other seven give
      // a plain line feed.
      text += end == 0 ? "\r\n" : end == 1 ? "\r\r\n" : end == 2 ? "\r" : "\n";
    }
    ExpectRoundTrip(text);
    // The checks in the helper do not end the test, so this stops at the first failing text
    // instead of printing thousands.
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
  // A carriage return inside a name is part of it, while those at a line's end are dropped. A list
  // may start at FileHistory2: the gap closes and /b.mid becomes the first entry. "[x=y]" counts
  // as a header, so the FileHistory2 after it lies outside [History] and is not read. In the last
  // case the misplaced mark makes "[Other]" a stray line: the file is damaged, but [History] goes
  // on and /a.mid is still found.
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
      {"byte-order mark", "\xEF\xBB\xBF[History]\r\nFileHistory1=/a.mid\r\n", {"/a.mid"}, false},
      {"byte-order mark, lower case, blanks",
       "\xEF\xBB\xBF [history] \nfilehistory1=/a.mid\nFileHistory2=/b.mid\n",
       {"/a.mid", "/b.mid"},
       false},
      {"a byte-order mark later is no mark",
       "[History]\n\xEF\xBB\xBF[Other]\nFileHistory1=/a.mid\n",
       {"/a.mid"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = ReadHistory(c.text);
    EXPECT_EQ(r.list.entries, c.entries);
    EXPECT_EQ(r.damaged, c.damaged);
  }
}

void ExpectHistoryRoundTrip(const std::string& text) {
  // Not const, because the list is written back into the same object it was read from, over
  // whatever else the generated text left there. The limit of 5 and the folder must match in both
  // readings for the lists to be comparable.
  shell::IniKeyFile ini("FileHistory.ini", text);
  const auto first = shell::ReadFileHistory(ini, 5, "/prog");
  shell::WriteFileHistory(ini, first.list, 5);
  const std::string written = ini.Text();
  const shell::IniKeyFile again("FileHistory.ini", written);
  const auto second = shell::ReadFileHistory(again, 5, "/prog");
  EXPECT_EQ(second.list, first.list) << testing::PrintToString(text);
  EXPECT_FALSE(second.damaged) << testing::PrintToString(text);
  // Stray lines in the generated text must be gone once it is written, since one of them would
  // mark the new file as damaged.
  EXPECT_EQ(again.StrayLines(), 0) << testing::PrintToString(text);
  EXPECT_EQ(again.Text(), written) << testing::PrintToString(text);
}

TEST(FileHistoryText, ReadWriteReadGivesTheSameListForGeneratedFiles) {
  // Fragments rather than lines: nothing is put between them, so "[History]", "\n",
  // "FileHistory1", "=" and "/a.mid" must come up in a row to make a good entry. Most of the texts
  // are broken in some way, with brackets, marks and carriage returns in the middle of lines.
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
                                           "\xEF\xBB\xBF",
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
  // Written as it stands, this value would add a second header and a FileHistory2 entry of its
  // own. The next one ends in a carriage return, which a reading would drop, so it could not come
  // back the same. The third has its carriage return inside the name, which survives, and is kept.
  ini.WriteString("History", "FileHistory1", "/a\n[History]\nFileHistory2=/b");
  ini.WriteString("History", "FileHistory2", "/c\r");
  ini.WriteString("History", "FileHistory3", "/d\r.mid");
  EXPECT_EQ(ini.Text(), "[History]\nFileHistory1=\nFileHistory2=\nFileHistory3=/d\r.mid\n");
}

// ---- Damaged files

TEST(DamagedSettings, KeptOnceEachAndToldOnce) {
  testsupport::TempDir dir;
  // What has been kept and told is remembered between calls, so it is cleared first to make the
  // outcome independent of tests that ran earlier in the same process.
  shell::ForgetDamagedSettingsFiles();
  const fs::path ini = dir / "Editor.ini";
  testsupport::WriteText(ini, "[COLORI]\nred\n");
  auto read = shell::ReadSettingsFile(ini);
  // The state tells whether the file's text could be had, not whether its settings are good: "red"
  // is no colour value, yet the state is Read. The steps below need that text, hence ASSERT.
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
  // Taking the notice also clears it, so a second call has nothing to say.
  EXPECT_EQ(shell::TakeDamagedSettingsNotice(), "");

  // Missing is the first run: nothing to keep, nothing to tell.
  EXPECT_EQ(shell::ReadSettingsFile(dir / "FileHistory.ini").state, shell::SettingsFileText::State::Missing);
  // False means that nothing was kept. The empty reading passed here stands for a file that does
  // not exist.
  EXPECT_FALSE(shell::KeepDamagedSettingsFile(dir / "FileHistory.ini", {}));
  EXPECT_EQ(shell::TakeDamagedSettingsNotice(), "");

  // Too large to be a settings file: unreadable, moved aside over the old backup.
  testsupport::WriteText(ini, std::string(shell::kMaxSettingsFileSize + 1, 'x'));
  read = shell::ReadSettingsFile(ini);
  EXPECT_EQ(read.state, shell::SettingsFileText::State::Unreadable);
  EXPECT_TRUE(shell::KeepDamagedSettingsFile(ini, read));
  // Unlike the readable file above, which was copied and stayed in place, this one is moved, and
  // its size shows that it replaced the earlier backup.
  EXPECT_FALSE(fs::exists(ini));
  EXPECT_EQ(fs::file_size(dir / "Editor.ini.bad"), shell::kMaxSettingsFileSize + 1);
  // The earlier notice was already taken, so new damage to the same file is told again.
  EXPECT_NE(shell::TakeDamagedSettingsNotice().find("Editor.ini.bad"), std::string::npos);
}

}  // namespace
