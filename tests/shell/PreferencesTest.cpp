// Editor.ini: reading, writing, the defaults and damaged files; the
// preferences dialog and the looks it applies to the open windows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "controls/IcColBitBtn.h"
#include "controls/IcDial.h"
#include "editors/GlobalMixer.h"
#include "engine/GlobalVar.h"
#include "kit/KitSingleEdit.h"
#include "kit/KitSys.h"
#include "platform/gui/Graphics.h"
#include "shell/FileHistory.h"
#include "shell/Preferences.h"
#include "shell/settings/SettingsFile.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/SafeFileFaults.h"
#include "tests/doubles/ScriptedFileDialogs.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/engine/ProgramStart.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::TAlterazioni;

// The binary mode keeps carriage returns and byte-order marks, so comparisons are byte for byte. A
// file that cannot be opened gives "", the same as an empty one, so tests that must tell the two
// apart ask fs::exists as well.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds a scale memory from (note, value) pairs. Notes count from 1 and are stored from 0, so a
// note must lie in 1..12. Memory({{2, 12}, {5, 16}}) sets elements 1 and 4, and the file shows it
// as "010010000000" over "014012014014016014...". The remaining notes keep the default value,
// written 014.
TAlterazioni Memory(std::vector<std::pair<int, int>> altered) {
  TAlterazioni m;
  m.ValoreAlterazione.fill(shell::kDefaultAlterazione);
  for (auto [note, value] : altered) {
    m.NotaAlterata[static_cast<std::size_t>(note - 1)] = true;
    m.ValoreAlterazione[static_cast<std::size_t>(note - 1)] = static_cast<engine::Byte>(value);
  }
  return m;
}

// A memory with no altered note: twelve 0 flags and twelve times 014 in the file. Missing sections
// and damaged memories are expected to come back as this.
const TAlterazioni kDefaultMemory = Memory({});

// Gives every test fresh globals and a temporary program folder, so the Editor.ini that is read
// and written is the test's own. Device openings, pauses and opened URLs are recorded in vectors
// instead of taking effect. A test that simulates a new run resets the globals itself and must
// then set ProgDir again.
class PreferencesTest : public ::testing::Test {
 protected:
  // The reset comes first, because the values set after it have to stand. The record of damaged
  // files outlives a single test, so it is cleared too; otherwise a notice from an earlier test
  // could turn up in this one.
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::ProgDir = dir.path();
    engine::GlobalMixerOn = false;
    shell::ForgetDamagedSettingsFiles();
    // One entry per device opened, so a test can tell "opened once with this index" from "left
    // alone", which the port variable by itself would not show.
    program.midiOpen = [this](int index) { opened.push_back(index); };
    program.pause = [this](int ms) { pauses.push_back(ms); };
    // The opener answers true without starting a browser. The one it replaces is kept so that
    // TearDown can put it back.
    previousOpener_ = shell::SetUrlOpener([this](const QUrl& url) {
      urls.push_back(url);
      return true;
    });
  }
  // The installed opener captures this fixture, so it has to be taken out before the fixture is
  // destroyed.
  void TearDown() override {
    shell::SetUrlOpener(previousOpener_);
    engine::ResetGlobalVar();
  }

  fs::path Ini() const { return dir / "Editor.ini"; }
  void WriteIni(const std::string& text) const { testsupport::WriteText(Ini(), text); }

  // Settings that differ from every default.
  void SetUnusualSettings() {
    // Colours are held as 0x00BBGGRR: 0x000000FF is red and appears in the file as the decimal
    // 255, and 0x0000FF00 is green and appears as 65280.
    engine::ColorDisplayBG = 0x000000FF;
    engine::ColorDisplayBAR = 0x0000FF00;
    engine::MixerGradSurface = false;
    engine::MixerBtnGradSurface = false;
    engine::MIDI_OUT_PORT = 2;
    engine::USE_DEFAULT_FOLDER_FOR_SAVE = false;
    engine::MIDIFILE_SAVE_PATH = "/home/user/My Songs";
    engine::PROGRAM_CONFIG = 2;
    engine::Memorie_Alterazioni[1] = Memory({{2, 12}, {5, 16}});
    // Memory m has note m altered to 100 + m, so memory 2 holds 102 at note 2 and memory 9 holds
    // 109 at note 9. No two are alike, and a memory written or read in the wrong place shows up.
    for (int m = 2; m <= 9; ++m) engine::Memorie_Alterazioni[m] = Memory({{m, 100 + m}});
  }

  platform::ScriptedMessageBoxes boxes;
  testsupport::TempDir dir;
  testprogram::ScriptedProgram program;
  std::vector<int> opened;
  std::vector<int> pauses;
  std::vector<QUrl> urls;
  shell::UrlOpener previousOpener_;
};

// ---- Format

TEST_F(PreferencesTest, TextOfTheSettingsIsTheFileFormat) {
  SetUnusualSettings();
  // A default memory between altered ones must still take its two lines. The memories carry no
  // number in the file, so leaving one out would shift those after it.
  engine::Memorie_Alterazioni[2] = kDefaultMemory;
  // The two display colours are arguments rather than taken from the globals, which lets the
  // dialog save colours that have not been applied yet.
  const std::string text = shell::EditorIniText({}, 0x000000FF, 0x0000FF00);
  const std::string expected =
      "[COLORI]\n255\n65280\n"
      "[COMPLAYOUT]\nOFF\nOFF\n"
      "[OUTMIDIPORT]\n2\n"
      "[DEFSAVEFOLDER]\nNO\n/home/user/My Songs\n"
      "[SETUPPROGRAM]\n2\n"
      "[ARABICSETS]\n"
      "010010000000\n014012014014016014014014014014014014\n"
      "000000000000\n014014014014014014014014014014014014\n";
  // Stops the test here if the text is too short, since substr with a start beyond the end would
  // throw below.
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(0, expected.size()), expected);
  // Memories 3..9 follow, two lines each, and nothing else.
  EXPECT_EQ(text.substr(expected.size()),
            "001000000000\n014014103014014014014014014014014014\n"
            "000100000000\n014014014104014014014014014014014014\n"
            "000010000000\n014014014014105014014014014014014014\n"
            "000001000000\n014014014014014106014014014014014014\n"
            "000000100000\n014014014014014014107014014014014014\n"
            "000000010000\n014014014014014014014108014014014014\n"
            "000000001000\n014014014014014014014014109014014014\n");
}

// The scale memories the user has are written in every configuration (the
// box unticked writes none); configuration 0 with nothing stored writes none.
TEST_F(PreferencesTest, ScaleMemoriesAreWrittenInEveryConfiguration) {
  SetUnusualSettings();
  for (int config = 0; config <= 4; ++config) {
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(config);
    EXPECT_NE(shell::EditorIniText({}, 0, 0).find("[ARABICSETS]\n010010000000\n"), std::string::npos)
        << config;
    // Unticking the box outweighs stored memories: the section is gone although all nine still
    // differ from the default.
    shell::EditorIniSections noSets;
    noSets.ArabicSets = false;
    EXPECT_EQ(shell::EditorIniText(noSets, 0, 0).find("[ARABICSETS]"), std::string::npos) << config;
  }
  for (int m = 1; m <= 9; ++m) engine::Memorie_Alterazioni[m] = kDefaultMemory;
  // The loop above ended with configuration 4. The section is left out when configuration 0 and
  // nine default memories come together, so both are set here.
  engine::PROGRAM_CONFIG = 0;
  EXPECT_EQ(shell::EditorIniText({}, 0, 0).find("[ARABICSETS]"), std::string::npos);
}

// A file whose configuration is missing or not recognised keeps its scale
// memories through a run: read, written at closing, read again.
TEST_F(PreferencesTest, ScaleMemoriesSurviveAFileWithoutItsConfiguration) {
  // The scale section is the last in the file, so everything from its header to the end is that
  // section alone. Building it disturbs the globals, which each case resets before it reads.
  const std::string sets = [this] {
    SetUnusualSettings();
    const std::string text = shell::EditorIniText({}, 0, 0);
    return text.substr(text.find("[ARABICSETS]"));
  }();
  struct Case {
    const char* name;
    std::string text;
    int config;
  };
  // "[ARABICSETS]" is 12 characters long, so sets.substr(12) is the section without its header but
  // with the line end, ready to follow the lower-case header. Configuration 0 is expected where
  // the section is missing, and 2 where just the case of its header differs.
  const Case cases[] = {
      {"no configuration", "[COLORI]\n1\n2\n" + sets, 0},
      {"configuration in lower case", "[setupprogram]\n2\n" + sets, 2},
      {"memories in lower case", "[SETUPPROGRAM]\n0\n[arabicsets]" + sets.substr(12), 0},
      {"configuration 0", "[SETUPPROGRAM]\n0\n" + sets, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ResetGlobalVar();
    engine::ProgDir = dir.path();
    WriteIni(c.text);
    {
      // The block is one run: the dialog exists while the file is read, saves at closing, and is
      // gone before the next run starts.
      shell::TPreference dialog;
      shell::Carica_Valori_file_ini();
      EXPECT_EQ(engine::PROGRAM_CONFIG, c.config);
      EXPECT_EQ(engine::Memorie_Alterazioni[1], Memory({{2, 12}, {5, 16}}));
      ASSERT_TRUE(dialog.SavePreferences(false));  // closing
    }
    // A missing section or a header in lower case does not make the file damaged, so no backup may
    // appear.
    EXPECT_FALSE(fs::exists(dir / "Editor.ini.bad"));
    // With the globals wiped, the values checked next can come only from the file that the closing
    // save wrote.
    engine::ResetGlobalVar();
    engine::ProgDir = dir.path();
    shell::Carica_Valori_file_ini();  // the next run
    EXPECT_EQ(engine::PROGRAM_CONFIG, c.config);
    EXPECT_EQ(engine::Memorie_Alterazioni[1], Memory({{2, 12}, {5, 16}}));
    for (int m = 2; m <= 9; ++m) EXPECT_EQ(engine::Memorie_Alterazioni[m], Memory({{m, 100 + m}}));
  }
  EXPECT_EQ(shell::TakeDamagedSettingsNotice(), "");
}

TEST_F(PreferencesTest, UntickedSectionsAreLeftOutButTheFolderIsAlwaysWritten) {
  SetUnusualSettings();
  // The five flags stand for the five sections that can be left out. The sixth, the save folder,
  // has no flag and so remains.
  shell::EditorIniSections none{false, false, false, false, false};
  EXPECT_EQ(shell::EditorIniText(none, 0, 0), "[DEFSAVEFOLDER]\nNO\n/home/user/My Songs\n");
}

// Settings written and read back are the settings.
TEST_F(PreferencesTest, RoundTripTable) {
  struct Case {
    const char* name;
    engine::TColor bg, bar;
    bool dials, buttons;
    int port;
    bool useDefault;
    const char* folder;
    int config;
  };
  // 0x80000005 is 2147483653 in decimal, beyond a signed 32-bit number, so colours have to be read
  // as unsigned. The relative folder "rel/dir" must come back as written, not joined to the
  // program folder.
  const Case cases[] = {
      {"defaults", 0x00FFFF00, 0, true, true, 0, true, "/prog/RmstQKOSMF", 0},
      {"turkish, 2D", 0x00123456, 0x00FFFFFF, false, false, 3, false, "/a b/c", 1},
      {"oriental, mixed look", 0x00000080, 0x00800000, true, false, 11, true, "/x", 2},
      {"config 3", 0x00FFFFFF, 0x00C0C0C0, false, true, 1, false, "rel/dir", 3},
      {"config 4, system colour", 0x80000005, 0x1FFFFFFF, true, true, 0, true, "/z", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ResetGlobalVar();
    engine::ProgDir = dir.path();
    engine::MixerGradSurface = c.dials;
    engine::MixerBtnGradSurface = c.buttons;
    engine::MIDI_OUT_PORT = c.port;
    engine::USE_DEFAULT_FOLDER_FOR_SAVE = c.useDefault;
    engine::MIDIFILE_SAVE_PATH = c.folder;
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(c.config);
    // Memory m gets m * 13 at note m, from 13 for memory 1 to 117 for memory 9, and the highest
    // allowed value, 127, at note 12. The last position of each line is thereby tested as well.
    for (int m = 1; m <= 9; ++m) engine::Memorie_Alterazioni[m] = Memory({{m, m * 13 % 128}, {12, 127}});
    const auto memories = engine::Memorie_Alterazioni;
    testsupport::WriteText(Ini(), shell::EditorIniText({}, c.bg, c.bar));

    engine::ResetGlobalVar();
    engine::ProgDir = dir.path();
    // No case uses port 99, so a port that was never read cannot pass for the right one.
    engine::MIDI_OUT_PORT = 99;
    opened.clear();
    shell::Carica_Valori_file_ini();
    EXPECT_EQ(engine::ColorDisplayBG, c.bg);
    EXPECT_EQ(engine::ColorDisplayBAR, c.bar);
    EXPECT_EQ(engine::MixerGradSurface, c.dials);
    EXPECT_EQ(engine::MixerBtnGradSurface, c.buttons);
    EXPECT_EQ(engine::MIDI_OUT_PORT, c.port);
    // Comparing the whole vector shows that reading the port opens that device exactly once, not
    // merely that the variable was set.
    EXPECT_EQ(opened, std::vector<int>{c.port});
    EXPECT_EQ(engine::USE_DEFAULT_FOLDER_FOR_SAVE, c.useDefault);
    EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, fs::path(c.folder));
    EXPECT_EQ(engine::PROGRAM_CONFIG, c.config);
    for (int m = 1; m <= 9; ++m) EXPECT_EQ(engine::Memorie_Alterazioni[m], memories[m]) << "memory " << m;
  }
}

// ---- Reading

TEST_F(PreferencesTest, MissingFileSetsAllDefaultsAndLeavesTheDevice) {
  // Every setting starts away from its default, so a default found afterwards was put there by the
  // reading.
  SetUnusualSettings();
  shell::Carica_Valori_file_ini();
  // 16776960 is 0x00FFFF00: blue and green full, red none.
  EXPECT_EQ(engine::ColorDisplayBG, 16776960u);
  EXPECT_EQ(engine::ColorDisplayBAR, 0u);
  EXPECT_TRUE(engine::MixerGradSurface);
  EXPECT_TRUE(engine::MixerBtnGradSurface);
  EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, dir.path() / "RmstQKOSMF");
  EXPECT_FALSE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);  // keeps its value
  EXPECT_EQ(engine::PROGRAM_CONFIG, 0);
  for (int m = 1; m <= 9; ++m) EXPECT_EQ(engine::Memorie_Alterazioni[m], kDefaultMemory);
  // Still the 2 from SetUnusualSettings. The port has no default to return to: without a stored
  // one the device in use stays, and none is opened.
  EXPECT_EQ(engine::MIDI_OUT_PORT, 2);
  EXPECT_TRUE(opened.empty());
}

TEST_F(PreferencesTest, OnlyTheConfigurationSectionLeavesEverythingElseAtItsDefault) {
  for (const char* config : {"3", "4"}) {
    SCOPED_TRACE(config);
    // Repeated for each pass, because the first reading has already put the defaults in place and
    // the second would otherwise prove nothing.
    SetUnusualSettings();
    WriteIni(std::string("[SETUPPROGRAM]\n") + config + "\n");
    shell::Carica_Valori_file_ini();
    EXPECT_EQ(engine::PROGRAM_CONFIG, config[0] - '0');
    EXPECT_EQ(engine::ColorDisplayBG, shell::kDefaultColorDisplayBG);
    EXPECT_EQ(engine::ColorDisplayBAR, shell::kDefaultColorDisplayBAR);
    EXPECT_TRUE(engine::MixerGradSurface);
    EXPECT_TRUE(engine::MixerBtnGradSurface);
    EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, dir.path() / "RmstQKOSMF");
    EXPECT_EQ(engine::Memorie_Alterazioni[1], kDefaultMemory);
    EXPECT_EQ(engine::MIDI_OUT_PORT, 2);  // the device unchanged
    EXPECT_TRUE(opened.empty());
  }
}

// A header is the line's only text: blanks around it count for nothing, any
// other text makes the line no header.
TEST_F(PreferencesTest, HeaderIsTheLinesOnlyText) {
  // The blank after "[SETUPPROGRAM]" does no harm, so 3 is read. "x[COLORI]" is no header, so its
  // two 1s are passed over, and the indented "[COLORI]" further down supplies 255 and 255.
  WriteIni("[SETUPPROGRAM] \n3\nx[COLORI]\n1\n1\n [COLORI]\n255\n255\n");
  engine::PROGRAM_CONFIG = 4;
  shell::Carica_Valori_file_ini();
  EXPECT_EQ(engine::PROGRAM_CONFIG, 3);
  EXPECT_EQ(engine::ColorDisplayBG, 255u);
  EXPECT_FALSE(fs::exists(dir / "Editor.ini.bad"));
  // The configuration is 3 from the reading above and the file has a 3 in it as well, so the 0
  // found below shows that the section was not recognised and the default was set.
  WriteIni("x[SETUPPROGRAM]\n3\n");
  shell::Carica_Valori_file_ini();
  EXPECT_EQ(engine::PROGRAM_CONFIG, 0);  // not found: the default
}

// A section that is present with an unusable value differs from a missing section: here the
// configuration in use stays, while a missing section sets it to 0.
TEST_F(PreferencesTest, ConfigurationOtherThanZeroToFourLeavesIt) {
  for (const char* text : {"5", "", "03", "x"}) {
    SCOPED_TRACE(text);
    // 3 is not the default, so a fallback to 0 would be noticed.
    engine::PROGRAM_CONFIG = 3;
    WriteIni(std::string("[SETUPPROGRAM]\n") + text + "\n");
    shell::Carica_Valori_file_ini();
    EXPECT_EQ(engine::PROGRAM_CONFIG, 3);
  }
}

TEST_F(PreferencesTest, WindowsLineEndsReadTheSame) {
  SetUnusualSettings();
  std::string text = shell::EditorIniText({}, 0x00102030, 0x00405060);
  std::string crlf;
  // Every "\n" becomes "\r\n". The two characters erased afterwards are the last pair, so the
  // final value line ends with the file and must still count.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  crlf.erase(crlf.size() - 2);  // and no line end after the last line
  WriteIni(crlf);

  engine::ResetGlobalVar();
  engine::ProgDir = dir.path();
  shell::Carica_Valori_file_ini();
  EXPECT_EQ(engine::ColorDisplayBG, 0x00102030u);
  EXPECT_EQ(engine::ColorDisplayBAR, 0x00405060u);
  EXPECT_FALSE(engine::MixerGradSurface);
  EXPECT_EQ(engine::MIDI_OUT_PORT, 2);
  EXPECT_FALSE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
  EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, fs::path("/home/user/My Songs"));
  EXPECT_EQ(engine::PROGRAM_CONFIG, 2);
  EXPECT_EQ(engine::Memorie_Alterazioni[1], Memory({{2, 12}, {5, 16}}));
  EXPECT_EQ(engine::Memorie_Alterazioni[9], Memory({{9, 109}}));
}

// A damaged value takes its default and the rest of the file is read on;
// nothing throws.
TEST_F(PreferencesTest, BadAndShortLinesTakeTheirDefaults) {
  // Memories 1 and 9 are good and enclose the damaged one. Memory 9 also uses both ends of the
  // range, 127 at note 1 and 0 at note 12, which are to be accepted.
  const std::string good1 = "010010000000\n014012014014016014014014014014014014\n";
  const std::string good9 = "100000000001\n127014014014014014014014014014014000\n";
  const TAlterazioni mem1 = Memory({{2, 12}, {5, 16}});
  const TAlterazioni mem9 = Memory({{1, 127}, {12, 0}});
  // Holds the header, memory 1 and the lines under test for memory 2. The cases add six() and
  // good9, which makes 1 + 1 + 6 + 1 = 9 memories.
  auto sets = [&](const std::string& middle) {
    std::string s = "[ARABICSETS]\n" + good1 + middle;
    return s;
  };
  auto six = [] {  // memories 3..8, all fine
    std::string s;
    for (int m = 3; m <= 8; ++m) s += "000000000000\n014014014014014014014014014014014014\n";
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
    engine::TColor bg, bar;
    int port;  // -1: untouched
    TAlterazioni mem2;
  };
  // A number must fill its line and fit its type: "1x" and -1 are refused as ports, and
  // 99999999999 is above the 32-bit limit of 4294967295. One bad group, such as 200 or " 12",
  // costs memory 2 all its notes, not just that one. The last case has the same shape without
  // damage and yields 50 at note 2, so the defaults above it come from the damage.
  const Case cases[] = {
      {"colour not a number", "[COLORI]\nblue\n255\n[OUTMIDIPORT]\n1\n", shell::kDefaultColorDisplayBG, 255,
       1, kDefaultMemory},
      {"colour too big, bars empty", "[COLORI]\n99999999999\n\n[OUTMIDIPORT]\n1\n",
       shell::kDefaultColorDisplayBG, 0, 1, kDefaultMemory},
      {"file ends inside a section", "[OUTMIDIPORT]\n3\n[COLORI]\n255", 255, 0, 3, kDefaultMemory},
      {"port not a number", "[COLORI]\n1\n2\n[OUTMIDIPORT]\n1x\n", 1, 2, -1, kDefaultMemory},
      {"port negative", "[OUTMIDIPORT]\n-1\n", shell::kDefaultColorDisplayBG, 0, -1, kDefaultMemory},
      {"short flags line", sets("0100\n014014014014014014014014014014014014\n") + six() + good9,
       shell::kDefaultColorDisplayBG, 0, -1, kDefaultMemory},
      {"short values line", sets("010000000000\n014014\n") + six() + good9, shell::kDefaultColorDisplayBG, 0,
       -1, kDefaultMemory},
      {"value above 127", sets("010000000000\n014200014014014014014014014014014014\n") + six() + good9,
       shell::kDefaultColorDisplayBG, 0, -1, kDefaultMemory},
      {"value not digits", sets("010000000000\n014 12014014014014014014014014014014\n") + six() + good9,
       shell::kDefaultColorDisplayBG, 0, -1, kDefaultMemory},
      {"good memory 2", sets("010000000000\n014050014014014014014014014014014014\n") + six() + good9,
       shell::kDefaultColorDisplayBG, 0, -1, Memory({{2, 50}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::ResetGlobalVar();
    engine::ProgDir = dir.path();
    // No case expects port 7 from the file, so finding it afterwards means that the port was not
    // touched.
    engine::MIDI_OUT_PORT = 7;
    opened.clear();
    WriteIni("[SETUPPROGRAM]\n2\n" + c.text);
    ASSERT_NO_THROW(shell::Carica_Valori_file_ini());
    EXPECT_EQ(engine::ColorDisplayBG, c.bg);
    EXPECT_EQ(engine::ColorDisplayBAR, c.bar);
    if (c.port < 0) {
      EXPECT_EQ(engine::MIDI_OUT_PORT, 7);
      EXPECT_TRUE(opened.empty());
    } else {
      EXPECT_EQ(engine::MIDI_OUT_PORT, c.port);
      EXPECT_EQ(opened, std::vector<int>{c.port});
    }
    // Read on after the damage (the scale memories come after it).
    EXPECT_EQ(engine::PROGRAM_CONFIG, 2);
    // Memory 9 is the telling check: if a short line in memory 2 put the reader out of step, the
    // later pairs would land in the wrong memories.
    if (c.text.find("[ARABICSETS]") != std::string::npos) {
      EXPECT_EQ(engine::Memorie_Alterazioni[1], mem1);
      EXPECT_EQ(engine::Memorie_Alterazioni[2], c.mem2);
      EXPECT_EQ(engine::Memorie_Alterazioni[9], mem9);
    }
  }
}

// A section's value lines end at the next header: a missing folder line
// never makes "[SETUPPROGRAM]" the folder, and the configuration and the
// scale memories survive run after run.
TEST_F(PreferencesTest, ShortSectionEndsAtTheNextHeaderRunAfterRun) {
  // The folder section should have two value lines and has one, so the next header stands where
  // the folder would be.
  const std::string damaged = "[DEFSAVEFOLDER]\nNO\n[SETUPPROGRAM]\n3\n";
  WriteIni(damaged);
  const TAlterazioni edited = Memory({{3, 40}, {7, 90}});
  // The first run alone reads the damaged text. Its closing save writes a complete file, so runs 2
  // and 3 find no damage and the backup remains the one from run 1.
  for (int run = 1; run <= 3; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    engine::ResetGlobalVar();
    engine::ProgDir = dir.path();
    shell::TPreference dialog;
    shell::Carica_Valori_file_ini();
    EXPECT_EQ(engine::PROGRAM_CONFIG, 3);
    EXPECT_FALSE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
    EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, dir.path() / "RmstQKOSMF");  // the missing line's default
    if (run == 1)
      engine::Memorie_Alterazioni[4] = edited;  // the user stores a scale
    else
      EXPECT_EQ(engine::Memorie_Alterazioni[4], edited);
    ASSERT_TRUE(dialog.SavePreferences(false));  // closing
    // This pair of lines would appear if the header had been taken as the folder and then written
    // back above the real header.
    EXPECT_EQ(ReadText(Ini()).find("\n[SETUPPROGRAM]\n[SETUPPROGRAM]"), std::string::npos);
  }
  // The damaged file is kept, once, as it was.
  EXPECT_EQ(ReadText(dir / "Editor.ini.bad"), damaged);
  EXPECT_TRUE(boxes.texts().empty());  // told at the first showing of the main window, not here
}

// Which files count as damaged: kept as Editor.ini.bad (a later damage
// replacing the one backup), while good, partial and missing files leave no
// backup.
TEST_F(PreferencesTest, DamagedFileIsKeptBesideItAndGoodOnesAreNot) {
  const std::string full = [] {
    engine::PROGRAM_CONFIG = 2;
    return shell::EditorIniText({}, 1, 2);
  }();
  struct Case {
    const char* name;
    // No file and an empty file are different cases: the first is normal and leaves no backup, the
    // second counts as damaged.
    std::optional<std::string> text;  // nothing: no file
    bool damaged;
  };
  // Leaving out whole sections is no damage, but a section once begun needs all its values, and
  // they must be readable. Lines cut within a header, such as "[COMP" or a lone "[", count as
  // damage even when the sections before them are complete. A UTF-8 byte-order mark, blanks after
  // a header and lower-case headers are accepted.
  const Case cases[] = {
      {"missing", std::nullopt, false},
      {"complete", full, false},
      {"complete with Windows line ends and blank lines", "\r\n[SETUPPROGRAM]\r\n1\r\n\r\n", false},
      {"configuration only", "[SETUPPROGRAM]\n3\n", false},
      {"folder line missing", "[DEFSAVEFOLDER]\nNO\n[SETUPPROGRAM]\n3\n", true},
      {"file ends inside a section", "[COLORI]\n255", true},
      {"colour not a number", "[COLORI]\nblue\n0\n", true},
      {"layout neither ON nor OFF", "[COMPLAYOUT]\nON\nyes\n", true},
      {"device not a number", "[OUTMIDIPORT]\nfirst\n", true},
      {"configuration 7", "[SETUPPROGRAM]\n7\n", true},
      {"scale memory short", "[SETUPPROGRAM]\n1\n[ARABICSETS]\n000000000000\n014\n", true},
      {"empty", "", true},
      {"no section of ours", "some\nother text\n", true},
      {"byte-order mark", "\xEF\xBB\xBF" + full, false},
      {"byte-order mark before CR LF lines", "\xEF\xBB\xBF[COLORI]\r\n1\r\n2\r\n", false},
      {"blanks after the headers", "[COLORI]  \n1\n2\n[SETUPPROGRAM]\t\n3\n", false},
      {"lower-case headers", "[colori]\n1\n2\n[SetupProgram]\n3\n", false},
      {"cut inside a header", "[COLORI]\n1\n2\n[COMP", true},
      {"cut after the bracket", "[COLORI]\n1\n2\n[", true},
      {"header without its bracket", "[COLORI\n1\n2\n[SETUPPROGRAM]\n3\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Ini());
    // A backup left by the case before would otherwise be taken for one made by this case.
    fs::remove(dir / "Editor.ini.bad");
    if (c.text) WriteIni(*c.text);
    shell::Carica_Valori_file_ini();
    shell::Carica_Valori_file_ini();  // read again at the first showing
    EXPECT_EQ(fs::exists(dir / "Editor.ini.bad"), c.damaged);
    // Taking the notice also empties it; the undamaged cases that come after damaged ones rely on
    // that when they expect none.
    const std::string notice = shell::TakeDamagedSettingsNotice();  // one notice, one line
    EXPECT_EQ(notice.empty(), !c.damaged) << notice;
    // The file was read twice, so a line break here would mean that the same damage was reported a
    // second time.
    EXPECT_EQ(notice.find('\n'), std::string::npos) << notice;
    if (c.damaged) {
      // The backup holds the bytes as they were found, not a repaired text.
      EXPECT_EQ(ReadText(dir / "Editor.ini.bad"), *c.text);
    }
    if (c.text) {
      EXPECT_EQ(ReadText(Ini()), *c.text);  // reading never writes it
    }
  }

  // A later damage replaces the backup.
  WriteIni("[COLORI]\nred\n");
  // The backup of the table's last case is still in place here, so the new one has to overwrite an
  // existing file.
  shell::Carica_Valori_file_ini();
  EXPECT_EQ(ReadText(dir / "Editor.ini.bad"), "[COLORI]\nred\n");

  // A file that cannot be read at all is moved aside (its name is free for
  // the settings written at closing), and every default is in use.
  fs::remove(Ini());
  // A folder called Editor.ini stands in for a file that cannot be read. It has something in it,
  // so it must be moved whole, and it must also take the place of the backup file made just above.
  fs::create_directory(Ini());
  testsupport::WriteText(Ini() / "inside", "x");
  // 4 is not the default, so the 0 expected below shows that the defaults were applied.
  engine::PROGRAM_CONFIG = 4;
  shell::Carica_Valori_file_ini();
  EXPECT_EQ(engine::PROGRAM_CONFIG, 0);
  EXPECT_FALSE(fs::exists(Ini()));
  EXPECT_TRUE(fs::exists(dir / "Editor.ini.bad" / "inside"));
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(PreferencesTest, OneSectionCanBeReadAlone) {
  WriteIni("[COLORI]\n1\n2\n[SETUPPROGRAM]\n4\n");
  shell::Leggi_Da_File("SETUPPROGRAM");
  EXPECT_EQ(engine::PROGRAM_CONFIG, 4);
  EXPECT_EQ(engine::ColorDisplayBG, shell::kDefaultColorDisplayBG);  // not read
  // The file says 4, so if reading the other section also read this one again, the 3 would be
  // lost.
  engine::PROGRAM_CONFIG = 3;
  shell::Leggi_Da_File("ARABICSETS");  // missing: its defaults
  EXPECT_EQ(engine::Memorie_Alterazioni[4], kDefaultMemory);
  EXPECT_EQ(engine::PROGRAM_CONFIG, 3);
}

// ---- Saving

// A run that never showed the dialog: the silent save at closing writes the
// settings in use, so the stored colours, layout, device and folder survive.
TEST_F(PreferencesTest, SilentSaveKeepsTheStoredSettings) {
  SetUnusualSettings();
  const std::string stored = shell::EditorIniText({}, engine::ColorDisplayBG, engine::ColorDisplayBAR);
  WriteIni(stored);
  engine::ResetGlobalVar();
  engine::ProgDir = dir.path();

  shell::TPreference dialog;
  shell::Carica_Valori_file_ini();
  // The file is removed once it has been read, so the text compared below must have been written
  // by the save.
  fs::remove(Ini());
  ASSERT_TRUE(dialog.SavePreferences(false));
  EXPECT_EQ(ReadText(Ini()), stored);
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_TRUE(pauses.empty());
  // isHidden tells whether the bar itself was hidden. isVisible would be false here in any case,
  // because the dialog was never shown.
  EXPECT_TRUE(dialog.pbarsave().isHidden());
}

TEST_F(PreferencesTest, SaveNowWritesTheDialogsColoursWithProgress) {
  SetUnusualSettings();
  shell::TPreference dialog;
  // Showing the dialog loads the colours in use into its own copies, so the test's colours have to
  // be set afterwards.
  dialog.FormShow();
  dialog.FormActivate();
  dialog.ColorDisplayBG_Locale = 0x00ABCDEF;
  dialog.ColorDisplayBAR_Locale = 0x00000080;
  bool barShown = true;
  // The pauses fall in the middle of the save, while the bar should be showing. One pause with the
  // bar hidden turns barShown false for good; that the pauses took place at all is checked by
  // their list.
  program.pause = [&](int ms) {
    pauses.push_back(ms);
    barShown = barShown && !dialog.pbarsave().isHidden();
  };
  dialog.Button4().click();
  EXPECT_TRUE(barShown);

  const std::string text = ReadText(Ini());
  // 0x00ABCDEF is 11259375 and 0x00000080 is 128. rfind with position 0 can match at the start
  // alone, so this tests how the text begins.
  EXPECT_EQ(text.rfind("[COLORI]\n11259375\n128\n", 0), 0u) << text;
  EXPECT_EQ(engine::ColorDisplayBG, 0x000000FFu);  // not applied before OK
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"File .ini saved."});
  // Five steps of 300 ms, then one of 150 ms per scale memory.
  std::vector<int> expected(5, 300);
  expected.insert(expected.end(), 9, 150);
  EXPECT_EQ(pauses, expected);
  EXPECT_EQ(dialog.pbarsave().maximum(), 16);
  EXPECT_EQ(dialog.pbarsave().value(), 14);
  EXPECT_TRUE(dialog.pbarsave().isHidden());
}

TEST_F(PreferencesTest, CheckBoxesChooseTheSectionsWritten) {
  SetUnusualSettings();
  shell::TPreference dialog;
  // The boxes govern the silent save as well, and the dialog need not have been shown. The
  // colours, the device and the scale memories go; the other three sections stay.
  dialog.disp_color().setChecked(false);
  dialog.MidiPort().setChecked(false);
  dialog.ArabicSet().setChecked(false);
  ASSERT_TRUE(dialog.SavePreferences(false));
  EXPECT_EQ(ReadText(Ini()),
            "[COMPLAYOUT]\nOFF\nOFF\n[DEFSAVEFOLDER]\nNO\n/home/user/My Songs\n[SETUPPROGRAM]\n2\n");
}

// The new file is written beside the old one and replaces it only when
// complete: a write that fails leaves the old file as it was.
TEST_F(PreferencesTest, FailedWriteKeepsTheOldFile) {
  WriteIni("[SETUPPROGRAM]\n3\n");
  // The folder refuses new files.
  const platform::safefile_testing::ScopedFaults faults(
      [](platform::safefile_testing::Step step, std::size_t) {
        // Creating the new file fails with "permission denied" while the other steps would
        // succeed, so the save stops before the old file is touched. The fault lasts until the end
        // of the test.
        return step == platform::safefile_testing::Step::Create ? EACCES : 0;
      });
  SetUnusualSettings();
  shell::TPreference dialog;

  EXPECT_FALSE(dialog.SavePreferences(false));
  EXPECT_TRUE(boxes.texts().empty());  // silent
  EXPECT_EQ(ReadText(Ini()), "[SETUPPROGRAM]\n3\n");

  // With true the same failure is told to the user in one message, and the bar must not be left
  // showing after it.
  EXPECT_FALSE(dialog.SavePreferences(true));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"Error: File .ini not saved."});
  EXPECT_EQ(ReadText(Ini()), "[SETUPPROGRAM]\n3\n");
  EXPECT_TRUE(dialog.pbarsave().isHidden());
}

TEST_F(PreferencesTest, SaveReplacesTheOldFileAndLeavesNoTemporaryFile) {
  // The old content is longer than the settings text, so any part of it left behind would make the
  // comparison fail.
  WriteIni(std::string(4000, 'x'));
  SetUnusualSettings();
  shell::TPreference dialog;
  ASSERT_TRUE(dialog.SavePreferences(false));
  EXPECT_EQ(ReadText(Ini()), shell::EditorIniText({}, engine::ColorDisplayBG, engine::ColorDisplayBAR));
  for (const auto& entry : fs::directory_iterator(Ini().parent_path()))
    EXPECT_FALSE(platform::safefile_testing::IsTemporaryNameOf(Ini(), entry.path())) << entry.path();
}

// ---- The dialog

TEST_F(PreferencesTest, ShowingTheDialogBringsItInLineWithTheSettings) {
  engine::MIDIFILE_SAVE_PATH = "/songs/out";
  engine::USE_DEFAULT_FOLDER_FOR_SAVE = false;
  engine::MixerGradSurface = false;
  engine::MixerBtnGradSurface = true;
  engine::ColorDisplayBG = 0x00FFFFFF;
  engine::ColorDisplayBAR = 0x000000FF;
  struct Case {
    int config;
    const char* caption;
    bool arabicShown;
  };
  // The order matters: configuration 3 sets no caption of its own and shows the one left by
  // configuration 0 just before it.
  const Case cases[] = {
      {0, "Program Configuration (Now: QK9/QK3)", false},
      {3, "Program Configuration (Now: QK9/QK3)", false},  // keeps its caption
      {1, "Program Configuration (Now: QK9Turkisch)", true},
      {2, "Program Configuration (Now: ORVA Oriental)", true},
  };
  shell::TPreference dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config);
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(c.config);
    dialog.FormShow();
    dialog.FormActivate();
    EXPECT_EQ(dialog.FileSavePath().Path().toStdString(), "/songs/out");
    EXPECT_FALSE(dialog.DefFolder().isChecked());
    EXPECT_EQ(dialog.ProgConfig().text().toStdString(), c.caption);
    EXPECT_EQ(!dialog.ArabicSet().isHidden(), c.arabicShown);
    // In both groups button 0 is the 3D look and button 1 the flat one. Dials set to false
    // therefore give 1, and buttons set to true give 0.
    EXPECT_EQ(dialog.Dial().checkedId(), 1);
    EXPECT_EQ(dialog.Button().checkedId(), 0);
    EXPECT_EQ(dialog.ColorDisplayBG_Locale, 0x00FFFFFFu);
    EXPECT_EQ(dialog.ColorDisplayBAR_Locale, 0x000000FFu);
    // The grid finds the cells by colour: 0x00FFFFFF, white, is cell 15, and 0x000000FF, red, is
    // cell 9.
    EXPECT_EQ(dialog.ColorGrid1().BackgroundIndex(), 15);
    EXPECT_EQ(dialog.ColorGrid1().ForegroundIndex(), 9);
  }
  // The settings themselves did not move.
  EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, fs::path("/songs/out"));
  EXPECT_FALSE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
  EXPECT_FALSE(engine::MixerGradSurface);
}

TEST_F(PreferencesTest, FolderControlsWriteTheSettingsAtOnce) {
  shell::TPreference dialog;
  // The folder field and its check box write straight to the globals, without waiting for OK as
  // the colours do.
  dialog.FileSavePath().SetPath("/elsewhere");
  EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, fs::path("/elsewhere"));
  dialog.DefFolder().click();
  EXPECT_FALSE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
  platform::ScriptedFileDialogs dialogs;
  dialogs.Choose("/chosen");
  // The folder button inside the field.
  QWidget& folderButton = dialog.FileSavePath().CustomButtons().Items(0).Button();
  const QPointF at(4, 4);
  // The events go straight to the button without a window on screen. The press has to come before
  // the release, and both positions lie within the button.
  QMouseEvent press(QEvent::MouseButtonPress, at, folderButton.mapToGlobal(at), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&folderButton, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, folderButton.mapToGlobal(at), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&folderButton, &release);
  ASSERT_EQ(dialogs.requests().size(), 1u);
  EXPECT_EQ(dialogs.requests()[0].kind, platform::FileDialogRequest::Kind::Folder);
  // The dialog opens on the folder that the field held, not on the program folder.
  EXPECT_EQ(dialogs.requests()[0].initialDir, fs::path("/elsewhere"));
  EXPECT_EQ(dialog.FileSavePath().Path().toStdString(), "/chosen");
  EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, fs::path("/chosen"));
  // A cancelled dialog leaves the folder as it was.
  dialogs.Cancel();
  dialog.FileSavePath().DoOnBrowseClick();
  EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, fs::path("/chosen"));
  EXPECT_EQ(dialog.FileSavePath().Caret().BlinkRate(), 530);
}

// The folder field's own dialog, with the field's options: it opens on the
// folder in the field with that folder in its status and "Choose" waiting;
// going up a folder enables "Choose", which takes the folder gone to.
TEST_F(PreferencesTest, TheSaveFolderDialogChoosesTheFolderGoneUpTo) {
  // This handler runs the request's own dialog instead of giving a scripted answer. It is global,
  // so the previous one is put back as soon as the dialog has closed.
  const platform::FileDialogHandler previous = platform::SetFileDialogHandler(
      [](const platform::FileDialogRequest& r) { return r.show ? r.show(r.parent) : std::nullopt; });
  const fs::path songs = dir / "songs";
  fs::create_directories(songs / "out");
  shell::TPreference dialog;
  dialog.FileSavePath().SetPath(QString::fromStdString((songs / "out").string()));
  bool waited = false, enabled = false;
  QString status;
  // The dialog is modal, so the test can act on it only from within. OnExecute hooks in OnInit
  // before it opens, and OnInit must finish with OK or reject, or DoOnBrowseClick would not
  // return.
  dialog.FileSavePath().OnExecute = [&](kit::TKitBrowseEdit&, kit::TKitBrowseDlg& d) {
    d.OnInit = [&](kit::TKitBrowseDlg& dd) {
      kit::TKitFolderDialog* w = dd.Handle();
      QApplication::setActiveWindow(w);
      status = w->Status->text();
      waited = !w->OkButton()->isEnabled();
      // The object name is the one Qt's own file dialog gives its "parent folder" button. If it is
      // not found, OK stays disabled, the dialog is rejected and the checks below fail.
      auto* up = w->findChild<QToolButton*>("toParentButton");
      if (up) up->click();
      // Lets events queued by the click run before the state of OK is looked at.
      QCoreApplication::processEvents();
      enabled = w->OkButton()->isEnabled();
      if (enabled)
        w->OkButton()->click();
      else
        w->reject();
    };
  };
  dialog.FileSavePath().DoOnBrowseClick();
  platform::SetFileDialogHandler(previous);
  EXPECT_EQ(status.toStdString(), kit::KitShrunkFileName((songs / "out").string(), 40));
  EXPECT_TRUE(waited);
  EXPECT_TRUE(enabled);
  // The field showed "out" selected in "songs"; up goes to the folder above.
  EXPECT_EQ(engine::MIDIFILE_SAVE_PATH, dir.path());
}

TEST_F(PreferencesTest, ReadingTheFolderSectionTicksTheCheckBox) {
  shell::TPreference dialog;
  // The dialog already exists when the file is read, so the box has to follow the reading itself.
  // Reading NO and then YES moves it both ways.
  WriteIni("[DEFSAVEFOLDER]\nNO\n/f\n");
  shell::Carica_Valori_file_ini();
  EXPECT_FALSE(dialog.DefFolder().isChecked());
  EXPECT_FALSE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
  WriteIni("[DEFSAVEFOLDER]\nYES\n/f\n");
  shell::Carica_Valori_file_ini();
  EXPECT_TRUE(dialog.DefFolder().isChecked());
  EXPECT_TRUE(engine::USE_DEFAULT_FOLDER_FOR_SAVE);
}

// Adds a real global mixer window to the fixture, for tests in which settings must reach an open
// window. The mixer is made after the globals are reset and destroyed before they are reset again,
// so it never outlasts the state it was built on.
class PreferencesWithMixer : public PreferencesTest {
 protected:
  void SetUp() override {
    PreferencesTest::SetUp();
    mixer = std::make_unique<editors::TGlobal_mixer>();
  }
  void TearDown() override {
    mixer.reset();
    PreferencesTest::TearDown();
  }
  // Reads the colour that the mixer's display really has, as opposed to the global that says what
  // it should be. A child named "Display" must exist, since the pointer is used unchecked.
  QColor DisplayColour() const {
    return mixer->findChild<QWidget*>("Display")->palette().color(QPalette::Window);
  }
  // Stands in for the MIDI output, so a test can check that a change of looks sends nothing to the
  // device.
  platform::RecordingMidiOut rec;
  std::unique_ptr<editors::TGlobal_mixer> mixer;
};

TEST_F(PreferencesWithMixer, GridColoursApplyAtOkAndNotAtCancel) {
  shell::TPreference dialog;
  dialog.FormShow();
  dialog.FormActivate();
  const shell::TColorGrid& grid = dialog.ColorGrid1();
  // Right button: background (navy, index 4); left button: meters (red, 9).
  QMouseEvent right(QEvent::MouseButtonPress, grid.CellRect(4).center(),
                    grid.mapToGlobal(grid.CellRect(4).center()), Qt::RightButton, Qt::RightButton,
                    Qt::NoModifier);
  // The grid is sent the event directly, so the dialog need not be on screen. The event object
  // stays the test's own and is used again after Cancel.
  QApplication::sendEvent(&dialog.ColorGrid1(), &right);
  QMouseEvent left(QEvent::MouseButtonPress, grid.CellRect(9).center(),
                   grid.mapToGlobal(grid.CellRect(9).center()), Qt::LeftButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&dialog.ColorGrid1(), &left);
  EXPECT_EQ(dialog.ColorDisplayBG_Locale, 0x00800000u);
  EXPECT_EQ(dialog.ColorDisplayBAR_Locale, 0x000000FFu);
  // The preview in the dialog follows the click at once: the background shape, a meter and a
  // display label take the new colours while the globals keep the old ones.
  EXPECT_EQ(dialog.Shape2().palette().color(QPalette::Window), platform::ToQColor(0x00800000));
  EXPECT_EQ(dialog.Meter(1).palette().color(QPalette::Window), platform::ToQColor(0x000000FF));
  EXPECT_EQ(dialog.DisplayLabel(18).palette().color(QPalette::Window), platform::ToQColor(0x00800000));

  dialog.Button1().click();  // Cancel
  EXPECT_EQ(engine::ColorDisplayBG, shell::kDefaultColorDisplayBG);
  EXPECT_EQ(DisplayColour(), platform::ToQColor(shell::kDefaultColorDisplayBG));

  // Activating loads the colours in use again and so drops the cancelled choice; the same two
  // clicks are then repeated and confirmed with OK.
  dialog.FormActivate();
  QApplication::sendEvent(&dialog.ColorGrid1(), &right);
  QApplication::sendEvent(&dialog.ColorGrid1(), &left);
  dialog.Ok().click();
  EXPECT_EQ(engine::ColorDisplayBG, 0x00800000u);
  EXPECT_EQ(engine::ColorDisplayBAR, 0x000000FFu);
  EXPECT_EQ(DisplayColour(), platform::ToQColor(0x00800000));
  EXPECT_TRUE(rec.sent().empty());
}

TEST_F(PreferencesWithMixer, MoreColorsGoThroughTheColourDialog) {
  shell::TPreference dialog;
  dialog.FormActivate();
  std::vector<engine::TColor> asked;
  std::optional<engine::TColor> answer = 0x00010203;
  // The answer is captured by reference, so setting it to nothing further down turns the next call
  // into a cancelled dialog.
  program.chooseColour = [&](engine::TColor initial) {
    asked.push_back(initial);
    return answer;
  };
  dialog.Button2().click();
  EXPECT_EQ(dialog.ColorDisplayBG_Locale, 0x00010203u);
  answer = std::nullopt;  // cancelled: nothing changes
  dialog.Button3().click();
  EXPECT_EQ(dialog.ColorDisplayBAR_Locale, 0u);
  // Each button offers its own present colour as the start: the default background first, then 0
  // for the meters, not the colour just chosen for the background.
  EXPECT_EQ(asked, (std::vector<engine::TColor>{shell::kDefaultColorDisplayBG, 0}));
}

TEST_F(PreferencesWithMixer, LayoutChoiceReachesTheWindowsAtOk) {
  engine::MixerGradSurface = true;
  engine::MixerBtnGradSurface = true;
  // Number 1 is the global mixer. This gives it the 3D look to start from: gradient showing and a
  // bevel 2 wide, where the flat look has 0.
  shell::Aggiorna_LayOut_Finestre(1);
  EXPECT_TRUE(mixer->ChoDial(3).BevelDial.SurfaceGrad.Visible());
  EXPECT_EQ(mixer->ChoDial(3).BevelDial.Width(), 2);
  EXPECT_TRUE(mixer->MuteBtn(16).GradBtnFace.Visible());

  shell::TPreference dialog;
  dialog.FormActivate();
  dialog.Dial().button(1)->click();  // 2D dials
  // Unlike the colours, the layout goes into the global at the click. What waits for OK is passing
  // it on to the open windows.
  EXPECT_FALSE(engine::MixerGradSurface);
  EXPECT_FALSE(dialog.cho1().BevelDial.SurfaceGrad.Visible());     // the preview at once
  EXPECT_TRUE(mixer->ChoDial(3).BevelDial.SurfaceGrad.Visible());  // the windows at OK
  dialog.Button().button(1)->click();
  EXPECT_FALSE(dialog.IcColBitBtn1().GradBtnFace.Visible());
  dialog.Ok().click();
  // Channels 1 and 16 are the two ends of the mixer, so a loop that stops one short would be
  // caught. The master dial lies outside the channels and is checked by itself.
  for (int p : {1, 16}) {
    EXPECT_FALSE(mixer->PanDial(p).BevelDial.SurfaceGrad.Visible());
    EXPECT_EQ(mixer->PanDial(p).BevelDial.Width(), 0);
    EXPECT_FALSE(mixer->SoloBtn(p).GradBtnFace.Visible());
  }
  EXPECT_FALSE(mixer->revMaster().BevelDial.SurfaceGrad.Visible());
}

TEST_F(PreferencesWithMixer, ReadingTheLayoutAppliesItToTheMixer) {
  // The first line is for the dials and the second for the buttons. The second file swaps them, so
  // exchanged or merged values cannot pass both times.
  WriteIni("[COMPLAYOUT]\nON\nOFF\n");
  shell::Carica_Valori_file_ini();
  EXPECT_TRUE(mixer->ChoDial(1).BevelDial.SurfaceGrad.Visible());
  EXPECT_FALSE(mixer->MuteBtn(1).GradBtnFace.Visible());
  WriteIni("[COMPLAYOUT]\nOFF\nON\n");
  shell::Carica_Valori_file_ini();
  EXPECT_FALSE(mixer->ChoDial(1).BevelDial.SurfaceGrad.Visible());
  EXPECT_TRUE(mixer->MuteBtn(1).GradBtnFace.Visible());
}

// Each window takes the look only while it exists; any other number means
// all five.
TEST_F(PreferencesTest, LayoutGoesToEachWindowThatExists) {
  std::vector<std::unique_ptr<QWidget>> windows;
  for (int i = 0; i < 4; ++i) {
    windows.push_back(std::make_unique<QWidget>());
    // The dial and the button belong to their parent widget, which deletes them, so the bare new
    // needs no delete.
    new controls::TIcDial(windows.back().get());
    new controls::TIcColBitBtn(windows.back().get());
  }
  // Plain widgets take the place of the drum mixer, part editor, effects and vocalizer windows.
  // The layout code gets them through these hooks, and the ...On flags say which count as open.
  program.drumMixerWindow = [&] { return windows[0].get(); };
  program.partEditorWindow = [&] { return windows[1].get(); };
  program.effectsWindow = [&] { return windows[2].get(); };
  program.vocalizerWindow = [&] { return windows[3].get(); };
  auto dialOf = [&](int i) -> controls::TIcDial& {
    return *windows[static_cast<std::size_t>(i)]->findChild<controls::TIcDial*>();
  };
  auto buttonOf = [&](int i) -> controls::TIcColBitBtn& {
    return *windows[static_cast<std::size_t>(i)]->findChild<controls::TIcColBitBtn*>();
  };
  engine::MixerGradSurface = true;
  engine::MixerBtnGradSurface = false;
  // The dials start flat while the setting asks for 3D, so a gradient that shows later proves that
  // the window was reached.
  for (int i = 0; i < 4; ++i) dialOf(i).BevelDial.SurfaceGrad.setVisible(false);

  engine::DrumMixerOn = engine::PartOn = engine::EffectOn = engine::VocalizerOn = false;
  // 100 names no single window and so means all of them. With every flag false none may change,
  // although the hooks would hand out their widgets.
  shell::Aggiorna_LayOut_Finestre(100);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(dialOf(i).BevelDial.SurfaceGrad.Visible());

  engine::EffectOn = true;
  // Asking for a closed window must do nothing, and must not spill over to the effects window,
  // which is open.
  shell::Aggiorna_LayOut_Finestre(3);  // the part editor: closed
  EXPECT_FALSE(dialOf(2).BevelDial.SurfaceGrad.Visible());
  shell::Aggiorna_LayOut_Finestre(4);
  EXPECT_TRUE(dialOf(2).BevelDial.SurfaceGrad.Visible());
  EXPECT_FALSE(buttonOf(2).GradBtnFace.Visible());

  engine::DrumMixerOn = engine::PartOn = engine::VocalizerOn = true;
  // 0 is another number for "all". The four windows are open now, while the global mixer, the
  // fifth, is closed and was never made in this test, so it has to be passed over.
  shell::Aggiorna_LayOut_Finestre(0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(dialOf(i).BevelDial.SurfaceGrad.Visible()) << i;
    EXPECT_EQ(dialOf(i).BevelDial.Width(), 2) << i;
    EXPECT_FALSE(buttonOf(i).GradBtnFace.Visible()) << i;
  }
}

TEST_F(PreferencesTest, DisplayColoursReachThePartEditorOnlyWhileItIsOpen) {
  int painted = 0;
  // Counts the repaint calls. The flag PartOn decides, not the hook, which is in place both times.
  program.partEditorDisplayColours = [&] { ++painted; };
  engine::PartOn = false;
  shell::Aggiorna_ColoriDisplay();
  EXPECT_EQ(painted, 0);
  engine::PartOn = true;
  shell::Aggiorna_ColoriDisplay();
  EXPECT_EQ(painted, 1);
}

TEST_F(PreferencesTest, HelpOpensTheSettingsPage) {
  fs::create_directories(dir.path() / "help");
  // The page is put on disk under the program folder first, as the address opened must be that of
  // this local file.
  testsupport::WriteText(dir.path() / "help" / "settings.html", "<html></html>");
  shell::TPreference dialog;
  dialog.Help().click();
  ASSERT_EQ(urls.size(), 1u);
  EXPECT_TRUE(urls[0].isLocalFile());
  // Compared as paths, so the way the address itself is spelled does not matter.
  EXPECT_EQ(fs::path(urls[0].toLocalFile().toStdString()), dir.path() / "help" / "settings.html");
}

}  // namespace
