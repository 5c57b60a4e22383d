// The instrument data lists and the voice browser: reading every list form
// (malformed and hostile lines included), the name lookups of an opened
// song, the lists that come with the program, and the browser's pages, its
// auditions and the voice it applies, as exact wire bytes.

#include <unistd.h>

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QWindow>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <tuple>

#include "controls/IcColBitBtn.h"
#include "editors/PartEditor.h"
#include "editors/VoiceBrowser.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/MixerFixture.h"
#include "tests/editors/ScriptedProgram.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/support/TestSupport.h"

using namespace editors;
namespace fs = std::filesystem;

namespace {

// "Name:PC:Bank;..." for a table row.
std::string Entries(const std::vector<TVoice>& v) {
  // PC and Bank print as they are stored, so a voice written "X#[0|1]" in a list appears as
  // "X:0:0".
  std::string out;
  for (const TVoice& e : v) {
    if (!out.empty()) out += ';';
    out += e.Nome + ":" + std::to_string(e.PC) + ":" + std::to_string(e.Bank);
  }
  return out;
}

// An empty name shows as two commas in a row: "Kick,,Snare" is three names. An empty list and a
// list with one empty name both give "".
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (std::size_t i = 0; i < v.size(); ++i) out += (i ? "," : "") + v[i];
  return out;
}

// Puts the text in a new stream for each call, so every read starts at the first line and the line
// numbers in errors count from there.
ListRead<TVoice> Section(const std::string& text, const std::string& section, ListSyntax syntax) {
  std::istringstream in(text);
  return ReadSection(in, section, syntax);
}

// `entries` is what must have been read even when an error is expected. `error` is only a fragment
// of the message, while "" demands that there is none.
struct SectionCase {
  const char* what;
  std::string text;
  const char* section;
  ListSyntax syntax;
  std::string entries;
  const char* error;  // "" for none
};

TEST(DataListParser, SectionsEntriesAndMalformedLines) {
  const std::string longName(290, 'n');
  // An entry is name#[bank|program]. Voice programs are written from 1 and stored one lower:
  // "Z#[3|128]" gives program 127, bank 3. Styles keep the number, so 128 is refused. A drum set
  // takes one character as the bank and skips the next, so "[0-9]" gives program 8, bank 0. A live
  // drum is stored one lower but sent as written, so its limit is 127. An empty field repeats the
  // last number: after "[3|10]", "[|12]" gives program 11, bank 3.
  const std::vector<SectionCase> cases{
      {"program counted from 1, 0 read as 1", "[A]\nX#t[0|0]\nY#[0|1]\nZ#[3|128]\n", "A", ListSyntax::Voice,
       "X:0:0;Y:0:0;Z:127:3", ""},
      {"CR LF lines", "[A]\r\nX#GM[0|1]\r\nY#[1|7]\r\n", "A", ListSyntax::Voice, "X:0:0;Y:6:1", ""},
      {"styles keep the program", "[Beat]\nS#[2|14]\nT#[0|0]\n", "Beat", ListSyntax::Style, "S:14:2;T:0:0",
       ""},
      {"drum set: one-character bank, next skipped", "[QK9DrumSet]\nSTANDARD#x[0|1]\nROOM#[0-9]\n",
       "QK9DrumSet", ListSyntax::DrumSet, "STANDARD:0:0;ROOM:8:0", ""},
      {"live drum", "[QK9LiveDrum]\nBACHATA#[4|5]\n", "QK9LiveDrum", ListSyntax::LiveDrum, "BACHATA:4:4", ""},
      {"empty fields carry over, from 0 at first", "[A]\nW#[|]\nX#[3|10]\nY#[|]\nZ#[|12]\n", "A",
       ListSyntax::Voice, "W:0:0;X:9:3;Y:9:3;Z:11:3", ""},
      {"the next header ends a section", "[A]\nX#[0|1]\n[B]\nY#[0|2]\n", "A", ListSyntax::Voice, "X:0:0", ""},
      {"the section asked for", "[A]\nX#[0|1]\n[B]\nY#[0|2]\n", "B", ListSyntax::Voice, "Y:1:0", ""},
      {"a one-character line ends a voice section", "[A]\nX#[0|1]\nZ\nY#[0|2]\n", "A", ListSyntax::Voice,
       "X:0:0", ""},
      {"an empty line ends a drum section", "[S]\nX#[0|1]\n\nY#[0|2]\n", "S", ListSyntax::DrumSet, "X:0:0",
       ""},
      {"no such section", "[A]\nX#[0|1]\n", "Q", ListSyntax::Voice, "", ""},
      {"header without ]", "[A\nX#[0|1]\n", "A", ListSyntax::Voice, "X:0:0", ""},
      {"no # : the whole line, numbers carried", "[A]\nX#[2|3]\nPlain\n", "A", ListSyntax::Voice,
       "X:2:2;Plain:2:2", ""},
      {"no ] : the program runs to the end", "[A]\nX#[5|7", "A", ListSyntax::Voice, "X:6:5", ""},
      {"no | : the bank is not a number", "[A]\nX#[0|1]\nY#[5]\nZ#[0|3]\n", "A", ListSyntax::Voice, "X:0:0",
       "line 3: bad number \"5]\""},
      {"a bad number stops, keeping what was read", "[A]\nX#[0|1]\nY#[a|2]\nZ#[0|3]\n", "A",
       ListSyntax::Voice, "X:0:0", "line 3: bad number \"a\""},
      {"bank out of range", "[A]\nX#[200|1]\n", "A", ListSyntax::Voice, "", "line 2: bad number \"200\""},
      {"voice program out of range", "[A]\nX#[0|129]\n", "A", ListSyntax::Voice, "", "bad number \"129\""},
      {"style program out of range", "[A]\nX#[0|128]\n", "A", ListSyntax::Style, "", "bad number \"128\""},
      {"live-drum program sent as written: 128 refused", "[L]\nX#[4|128]\n", "L", ListSyntax::LiveDrum, "",
       "bad number \"128\""},
      {"negative number", "[A]\nX#[0|-1]\n", "A", ListSyntax::Voice, "", "bad number \"-1\""},
      {"drum set without its bank", "[S]\nX#[", "S", ListSyntax::DrumSet, "", "line 2: bad number \"\""},
      {"drum set line cut after the bank", "[S]\nX#[0", "S", ListSyntax::DrumSet, "", "bad number \"\""},
      {"a 300-character line is read whole", "[A]\n" + longName + "#[0|5]\n", "A", ListSyntax::Voice,
       longName + ":4:0", ""},
      {"Latin-1 names come out as UTF-8", "[A]\nCaf\xe9#[0|1]\n", "A", ListSyntax::Voice, "Caf\xc3\xa9:0:0",
       ""},
      {"spaces around numbers", "[A]\nX#[ 1 | 2 ]\n", "A", ListSyntax::Voice, "X:1:1", ""},
  };
  for (const SectionCase& c : cases) {
    const ListRead<TVoice> r = Section(c.text, c.section, c.syntax);
    // Checked for the failing cases too: entries before the bad line are kept, and nothing after
    // it is read.
    EXPECT_EQ(Entries(r.items), c.entries) << c.what;
    // Looks at the first character, so an empty string takes the branch that wants no error at
    // all.
    if (*c.error)
      EXPECT_NE(r.error.find(c.error), std::string::npos) << c.what << ": " << r.error;
    else
      EXPECT_EQ(r.error, "") << c.what;
  }
}

TEST(DataListParser, OverlongLinesAndSectionsAreCut) {
  // A line beyond the limit keeps its first characters; the rest of it is
  // skipped and the next line reads normally.
  const std::string huge(5000, 'h');
  // The numbers of the overlong line lie beyond the cut, so it counts as an entry without numbers
  // and takes over those of X. It must not end the section: Y still follows as the third entry.
  const ListRead<TVoice> r = Section("[A]\nX#[0|1]\n" + huge + "#[0|9]\nY#[0|2]\n", "A", ListSyntax::Voice);
  ASSERT_EQ(r.items.size(), 3u);
  EXPECT_EQ(r.items[1].Nome, std::string(kMaxListLine, 'h'));
  EXPECT_EQ(r.items[2].Nome, "Y");
  EXPECT_EQ(r.items[2].PC, 1);

  std::string many = "[A]\n";
  // One entry more than the limit of 128. The program wraps with i % 128 + 1 and so stays within
  // 1..128; only the count can end the reading.
  for (int i = 0; i < 129; ++i)
    many += "V" + std::to_string(i) + "#[0|" + std::to_string(i % 128 + 1) + "]\n";
  const ListRead<TVoice> capped = Section(many, "A", ListSyntax::Voice);
  // V0 to V127 are kept and V128 is dropped.
  ASSERT_EQ(capped.items.size(), 128u);
  EXPECT_EQ(capped.items.back().Nome, "V127");
}

TEST(DataListParser, FamiliesAndDrumInstruments) {
  // Mixed line ends, and a last line with no line end at all, which still has to count as a
  // family.
  std::istringstream families("Piano\r\nOrgan\nGuitar");
  EXPECT_EQ(Join(ReadFamilies(families).items), "Piano,Organ,Guitar");

  // An empty line inside a drum set is an instrument without a name; the next
  // header or the end of the file ends the set.
  const std::string text = "[STANDARD]\r\nKick\r\n\r\nSnare\r\n[ROOM]\nR1\nR2";
  std::istringstream a(text);
  EXPECT_EQ(Join(ReadDrumInstruments(a, "STANDARD").items), "Kick,,Snare");
  // Reading uses the stream up, so the second set gets a new one over the same text.
  std::istringstream b(text);
  EXPECT_EQ(Join(ReadDrumInstruments(b, "ROOM").items), "R1,R2");

  std::string many = "[S]\n";
  // 200 names against room for notes 17 to 127, which is 111, so the last one kept is I110.
  for (int i = 0; i < 200; ++i) many += "I" + std::to_string(i) + "\n";
  std::istringstream c(many);
  const auto names = ReadDrumInstruments(c, "S").items;
  ASSERT_EQ(static_cast<int>(names.size()), kMaxDrumInstruments);  // notes 17..127
  EXPECT_EQ(names.back(), "I110");
}

TEST(DataListParser, LookupsScanEveryEntryOfTheFile) {
  const std::string text =
      "[Piano]\nGrand#[0|1]\nBright#[0|2]\n\n[Organ]\nDrawbar#[0|17]\nSecond#[|]\nOther#[1|17]\n";
  // `program` counts from 1, as the file writes it. Both numbers must match: program 2 exists only
  // in bank 0, so 2/1 finds nothing, and a miss is not an error.
  struct Case {
    int program, bank;
    const char* name;  // "" for none
  } cases[] = {{1, 0, "Grand"}, {17, 0, "Drawbar"}, {17, 1, "Other"}, {5, 0, ""}, {2, 1, ""}};
  for (const Case& c : cases) {
    std::istringstream in(text);
    // The scan crosses section borders and stops at the first match. "Second#[|]" takes over 17
    // and 0 from Drawbar and would match as well, but Drawbar comes first.
    const auto r = FindEntryName(in, c.program, c.bank, ListSyntax::Voice);
    EXPECT_EQ(Join(r.items), c.name) << c.program << "/" << c.bank;
    EXPECT_EQ(r.error, "");
  }
  // A header is not an entry, even when the carried numbers would match.
  std::istringstream headers("Grand#[0|1]\n[Strings]\n");
  EXPECT_EQ(Join(FindEntryName(headers, 1, 0, ListSyntax::Voice).items), "Grand");
  std::istringstream bad("X#[0|1]\nY#[q|2]\nZ#[0|3]\n");
  const auto r = FindEntryName(bad, 3, 0, ListSyntax::Voice);
  EXPECT_TRUE(r.items.empty());
  EXPECT_NE(r.error.find("line 2"), std::string::npos);
}

TEST(DataListParser, RandomBytesNeverBreakTheReaders) {
  // A fixed seed makes mt19937 give the same texts on every run, so a failure can be repeated.
  std::mt19937 random(20240611);
  const std::string alphabet = "[]#|0123456789\r\n\n\n ab\xe9\x00";
  for (int round = 0; round < 3000; ++round) {
    const std::size_t size = random() % 600;
    // Odd rounds begin with a valid header, so the random text after it reaches the entry parser
    // instead of being passed over in search of section A.
    std::string text = round % 2 ? "[A]\n" : "";
    // Two rounds in three draw from the characters that mean something to the parser, with extra
    // line ends to keep lines short. Every third round uses arbitrary bytes.
    for (std::size_t i = 0; i < size; ++i)
      text += round % 3 ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
    for (ListSyntax syntax :
         {ListSyntax::Voice, ListSyntax::Style, ListSyntax::DrumSet, ListSyntax::LiveDrum}) {
      const ListRead<TVoice> r = Section(text, "A", syntax);
      ASSERT_LE(r.items.size(), static_cast<std::size_t>(kMaxListEntries));
      // What is read must always fit a MIDI data byte. Live drums stop at 126 because they are
      // sent one program up, and 127 would become 128.
      for (const TVoice& v : r.items) {
        ASSERT_LE(v.PC, syntax == ListSyntax::LiveDrum ? 126 : 127);
        ASSERT_LE(v.Bank, 127);
      }
      // The result is thrown away; the lookup only has to come back from whatever text it is
      // given.
      std::istringstream in(text);
      (void)FindEntryName(in, static_cast<int>(random() % 129), static_cast<int>(random() % 128), syntax);
    }
    std::istringstream families(text);
    ASSERT_LE(ReadFamilies(families).items.size(), static_cast<std::size_t>(kMaxListEntries));
    std::istringstream drums(text);
    ASSERT_LE(ReadDrumInstruments(drums, "A").items.size(), static_cast<std::size_t>(kMaxDrumInstruments));
  }
}

// The lists that come with the program: every configuration's lists read
// without a complaint, each family has its voices, and the drum sets, live
// drums, drum instruments and styles are there.
TEST(DataListFiles, ShippedListsAreComplete) {
  // Collects the messages of all five configurations; the check at the end wants none.
  platform::ScriptedMessageBoxes boxes;
  engine::ResetGlobalVar();
  // A folder that does not exist, so each list has to be found through the fallback folders.
  engine::ProgDir = fs::temp_directory_path() / "lb-no-such-program-folder";
  // Both tables are indexed by the configuration number and must stay in step. Configurations 1
  // and 2 share one family list, so its file name cannot be built from the suffix.
  const char* suffixes[] = {"QK9", "Turca", "ORVA", "Jamlet", "VelkorX1"};
  const char* famiglie[] = {"famiglieQK9.txt", "famiglieORVA.txt", "famiglieORVA.txt", "famiglieJamlet.txt",
                            "famiglieVelkorX1.txt"};
  for (int config = 0; config < 5; ++config) {
    const std::string s = suffixes[config];
    engine::PROGRAM_CONFIG = static_cast<engine::Byte>(config);
    // The drum loaders take no file name. They read it from these globals, which therefore have to
    // be set before the calls below.
    engine::DRUMSET = "DRUMSET" + s + ".txt";
    engine::GROOVE = "Groove" + s + ".txt";
    engine::DRUMINS = "DrumIns" + s + ".txt";
    const auto families = Carica_Famiglie(famiglie[config]);
    EXPECT_EQ(families.size(), 16u) << s;
    for (const std::string& f : families)
      EXPECT_FALSE(Carica_Sezione("Voices" + s + ".txt", f, ListSyntax::Voice).empty()) << s << " " << f;
    const auto sets = Carica_DrumSetList();
    ASSERT_FALSE(sets.empty()) << s;
    EXPECT_EQ(Entries({sets.front()}), "STANDARD:0:0");
    const auto grooves = Carica_GrooveList();
    ASSERT_FALSE(grooves.empty()) << s;
    EXPECT_EQ(grooves.front().Nome, "BACHATA");
    // Every live drum must be in bank 4, the bank that the browser's live-drum page sends.
    for (const TVoice& g : grooves) EXPECT_EQ(g.Bank, 4);
    for (const TVoice& set : sets) {
      const auto instruments = Carica_lista_strumenti_pecussivi(set.Nome);
      // Each set must name every note from 17 to 127. A missing line would shift all the later
      // names by one note.
      ASSERT_EQ(static_cast<int>(instruments.size()), kMaxDrumInstruments) << set.Nome;
      // The list index is the note less the first note, so note 35 is entry 18 and note 81 is
      // entry 64. These two are the ends of the General MIDI percussion map.
      EXPECT_EQ(instruments[35 - kFirstDrumInstrumentNote], "Acoustic Bass Drum");
      EXPECT_EQ(instruments[81 - kFirstDrumInstrumentNote], "Open Triangle");
    }
    // The preset and style lists are checked for the first three configurations only.
    if (config < 3) {
      const auto presetFamilies = Carica_Famiglie("FamPres" + s + ".txt");
      ASSERT_FALSE(presetFamilies.empty());
      for (const std::string& f : presetFamilies)
        EXPECT_FALSE(Carica_Sezione("VoicesPres" + s + ".txt", f, ListSyntax::Voice).empty()) << f;
      engine::STYESLIST = "Style" + s + ".txt";
      for (const char* style : {"Beat", "Dance", "Party", "Folk", "Swing", "Latin", "Pop&Funk",
                                "Oriental/Cntry", "Rock&Soul", "Rock&Roll"})
        EXPECT_FALSE(Carica_lista_stili(style).empty()) << s << " " << style;
    }
  }
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------
// With a program folder of our own.

class ListFolder {
 public:
  // The process id separates test programs that run at the same time; the counter separates
  // folders within one program, since a test may hold two.
  ListFolder() {
    static int counter = 0;
    dir_ = fs::temp_directory_path() /
           ("lb-voices-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    // The list files are looked up in this subfolder of the program folder, so every folder used
    // as a source needs it.
    fs::create_directories(dir_ / "FileToLoad");
  }
  ~ListFolder() {
    // Takes errors through the code instead of an exception, which must not leave a destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Binary mode keeps "\r\n" and Latin-1 bytes exactly as given. Writing an existing name replaces
  // the file.
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / "FileToLoad" / name, std::ios::binary) << text;
  }
  void Remove(const std::string& name) const { fs::remove(dir_ / "FileToLoad" / name); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// A model in configuration 0 whose lists come from a small folder of the test's own, with every
// message box recorded. The tests below count on the exact entries written here.
class VoiceListsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::PROGRAM_CONFIG = 0;
    engine::ProgDir = folder.dir();
    // The fallback list is shared by the whole program, so it is saved here and put back in
    // TearDown. It is emptied because a list that a test removes would otherwise still be found
    // elsewhere.
    savedFallbacks = DataListFallbackFolders();
    DataListFallbackFolders().clear();
    folder.Write("famiglieQK9.txt", "Piano\r\nOrgan\r\n");
    folder.Write(
        "VoicesQK9.txt",
        "[Piano]\r\nGrand#[0|1]\r\nBright#[0|2]\r\nHarpsi FM#[1|7]\r\n\r\n[Organ]\r\nDrawbar#[0|17]\r\n");
    folder.Write("FamPresQK9.txt", "Layers\r\n");
    folder.Write("VoicesPresQK9.txt", "[Layers]\r\nPiano & Pad#[2|1]\r\n");
    folder.Write("DRUMSETQK9.txt", "[QK9DrumSet]\r\nSTANDARD#[0|1]\r\nROOM#[0|9]\r\n");
    folder.Write("GrooveQK9.txt", "[QK9LiveDrum]\r\nBACHATA#[4|1]\r\nSAMBA#[4|5]\r\n");
    // ROOM has an empty line between its names, which makes three instruments, the middle one
    // without a name.
    folder.Write("DrumInsQK9.txt", "[STANDARD]\r\nS17\r\nS18\r\n[ROOM]\r\nR17\r\n\r\nR19\r\n");
  }
  void TearDown() override { DataListFallbackFolders() = savedFallbacks; }

  ListFolder folder;
  platform::ScriptedMessageBoxes boxes;
  std::vector<fs::path> savedFallbacks;
};

// Covers each kind of part with a match and without. The model counts voice and drum-set programs
// from 0 and the files from 1, while a live drum's stored program is compared with the written
// number as it is.
TEST_F(VoiceListsTest, NamesOfASongsParts) {
  auto& p = engine::Parte;
  p[1].ProgCh = 16;  // written as program 17
  p[2].ProgCh = 99;  // in no list
  p[3].DrumPart = true;
  p[3].ProgCh = 8;  // ROOM, written 9
  p[4].DrumPart = true;
  // An unknown drum set does more than give a default name: the lookup also rewrites the part to
  // program 0, bank 0, so the model agrees with the name returned.
  p[4].ProgCh = 40;  // not a drum set of the list
  p[4].Bank = 3;
  p[5].DrumPart = true;
  p[5].LiveDrum = true;
  p[5].ProgCh = 5;  // the live drum written with 5, unchanged
  p[5].Bank = 4;
  p[6].DrumPart = p[6].LiveDrum = true;
  // No live drum is written with 60, so the name falls back to the first entry of the list.
  p[6].ProgCh = 60;
  p[6].Bank = 4;
  EXPECT_EQ(Get_nome_parte(1), "Drawbar");
  EXPECT_EQ(Get_nome_parte(2), "Unknown");
  EXPECT_EQ(Get_nome_parte(3), "ROOM");
  EXPECT_EQ(int{p[3].ProgCh}, 8);
  EXPECT_EQ(Get_nome_parte(4), "STANDARD");  // and back to program 0, bank 0
  EXPECT_EQ(int{p[4].ProgCh}, 0);
  EXPECT_EQ(int{p[4].Bank}, 0);
  EXPECT_EQ(Get_nome_parte(5), "LIVE SAMBA");
  EXPECT_EQ(Get_nome_parte(6), "LIVE BACHATA");
  // Parts count from 1; 0 is none and gives an empty name without a message.
  EXPECT_EQ(Get_nome_parte(0), "");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

// Without a list, a voice keeps the name it had, a drum set gets none and a live drum only its
// prefix. Each failure is reported once, in the order of the calls.
TEST_F(VoiceListsTest, NamesWhenTheListsAreMissing) {
  folder.Remove("VoicesQK9.txt");
  folder.Remove("DRUMSETQK9.txt");
  folder.Remove("GrooveQK9.txt");
  auto& p = engine::Parte;
  p[1].Nome_Voice = "As before";
  p[2].DrumPart = true;
  p[2].ProgCh = 40;
  p[3].DrumPart = p[3].LiveDrum = true;
  EXPECT_EQ(Get_nome_parte(1), "As before");
  EXPECT_EQ(Get_nome_parte(2), "");
  // With no list to judge by, the program must not be reset to 0 as it is for a set that the list
  // does not know.
  EXPECT_EQ(int{p[2].ProgCh}, 40);
  EXPECT_EQ(Get_nome_parte(3), "LIVE ");
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{" File: VoicesQK9.txt not found", " File: DRUMSETQK9.txt not found",
                                      " File: GrooveQK9.txt non trovato"}));
}

TEST_F(VoiceListsTest, ListsAreFoundInTheProgramFolderFirstThenTheFallbacks) {
  ListFolder other;
  other.Write("VoicesQK9.txt", "[Piano]\nElsewhere#[0|1]\n");
  // Set after SetUp emptied the fallbacks, so this folder is the only other place searched.
  DataListFallbackFolders() = {other.dir()};
  EXPECT_EQ(DataListPath("VoicesQK9.txt"), folder.dir() / "FileToLoad" / "VoicesQK9.txt");
  folder.Remove("VoicesQK9.txt");
  EXPECT_EQ(DataListPath("VoicesQK9.txt"), other.dir() / "FileToLoad" / "VoicesQK9.txt");
  std::string name;
  // The arguments count from 0: program 0 finds the entry written as 1.
  EXPECT_TRUE(Get_NomeVoice(0, 0, name));
  EXPECT_EQ(name, "Elsewhere");
  // A name found nowhere still gives a path, the one in the program folder.
  EXPECT_EQ(DataListPath("none.txt"), folder.dir() / "FileToLoad" / "none.txt");
}

TEST_F(VoiceListsTest, AMalformedListIsReportedWithItsLine) {
  // Only the third line is bad. Grand, before it, is kept, and Later is lost although it is well
  // formed.
  folder.Write("VoicesQK9.txt", "[Piano]\nGrand#[0|1]\nBroken#[0|x9]\nLater#[0|3]\n");
  const auto v = Carica_Sezione("VoicesQK9.txt", "Piano", ListSyntax::Voice);
  EXPECT_EQ(Entries(v), "Grand:0:0");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{" File: VoicesQK9.txt, line 3: bad number \"x9\""});
}

TEST_F(VoiceListsTest, AMissingDrumInstrumentListIsReportedOnceUntilFound) {
  EXPECT_EQ(Join(Carica_lista_strumenti_pecussivi("")), "S17,S18");  // "" stands for STANDARD
  EXPECT_EQ(Join(Carica_lista_strumenti_pecussivi("ROOM")), "R17,,R19");
  folder.Remove("DrumInsQK9.txt");
  // Three lookups but one message: the loader remembers that it has already complained.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Carica_lista_strumenti_pecussivi("ROOM").empty());
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{" File: DrumInsQK9.txt not found"});
  folder.Write("DrumInsQK9.txt", "[ROOM]\nR17\n");
  // A successful read ends that silence, so the next failure is reported again and the count
  // reaches 2.
  EXPECT_EQ(Join(Carica_lista_strumenti_pecussivi("ROOM")), "R17");
  folder.Remove("DrumInsQK9.txt");
  Carica_lista_strumenti_pecussivi("ROOM");
  EXPECT_EQ(boxes.texts().size(), 2u);
}

TEST(DataListLookups, FmVoices) {
  // Whether a voice is FM depends on the bank and the program together: program 6 is FM in bank 1
  // but not in banks 0 or 2, and 57 is FM in bank 0 only. Programs count from 0 here.
  for (auto [bank, pc, fm] : {std::tuple{0, 57, true},
                              {0, 84, true},
                              {1, 6, true},
                              {1, 7, true},
                              {1, 13, true},
                              {1, 112, true},
                              {0, 6, false},
                              {1, 57, false},
                              {2, 6, false}})
    EXPECT_EQ(IsFmVoice(bank, pc), fm) << bank << "/" << pc;
}

// ---------------------------------------------------------------------------
// The window

class VoiceBrowserTest : public VoiceListsTest {
 protected:
  // The order matters: the base sets up the folder and the model, then the sender is installed,
  // and only then is the window made, so that it finds both. Clearing the recorder drops whatever
  // the setup sent.
  void SetUp() override {
    VoiceListsTest::SetUp();
    sending.emplace(port);
    form = std::make_unique<TVoice_form>();
    rec.clear();
  }
  // Undone in reverse: the windows go while the sender is still there, and the base puts the
  // fallback folders back last.
  void TearDown() override {
    form.reset();
    partEditor.reset();
    sending.reset();
    VoiceListsTest::TearDown();
  }

  std::string wire() const { return mixertest::Wire(rec); }
  // The user picks a row of a list.
  void Pick(QListWidget& list, int row) {
    // A real mouse click in viewport coordinates, so Qt selects the row and reports the click
    // itself. setCurrentRow, used in some tests below, only selects and plays nothing.
    const QRect r = list.visualItemRect(list.item(row));
    inputsim::Click(list.viewport(), r.center());
  }
  // Opens a page and forgets its messages, so the test sees only what follows. Tests that check
  // the page's own messages call PageClick directly.
  void Page(VoicePage page) {
    form->PageClick(page);
    rec.clear();
  }
  // For tests that check how an applied voice appears in the part editor. It must exist before the
  // voice is applied, and its own messages are discarded.
  void MakePartEditor() {
    partEditor = std::make_unique<TFormPart>();
    partEditor->FormActivate();
    rec.clear();
  }

  testprogram::ScriptedProgram program;
  platform::RecordingMidiOut rec;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  std::unique_ptr<TFormPart> partEditor;
  std::unique_ptr<TVoice_form> form;
};

TEST_F(VoiceBrowserTest, WindowAndItsComponents) {
  EXPECT_EQ(Voice_form(), form.get());
  EXPECT_EQ(form->windowTitle(), "Voice");
  EXPECT_TRUE(form->isModal());
  EXPECT_EQ(form->findChild<QListWidget*>("Family"), &form->Family());
  EXPECT_EQ(form->PageButton(VoicePage::Drum2).TextOn(), "Drum 2");
  EXPECT_EQ(form->Button1().text(), "Cancel");
  EXPECT_EQ(form->Button3().text(), "OK");
  std::string page;
  program.openHelp = [&](const std::string& p) { page = p; };
  form->Button2().click();
  EXPECT_EQ(page, "help/gm_parts.html");
  // The accessor must stop answering as soon as the window is destroyed.
  form.reset();
  EXPECT_EQ(Voice_form(), nullptr);
}

TEST_F(VoiceBrowserTest, HearingAVoiceSendsBankAndProgramAndStoresNothing) {
  Page(VoicePage::Voice);
  EXPECT_EQ(form->Family().count(), 2);
  // The page marks the first family as current but does not load its voices; the click below does
  // that.
  EXPECT_EQ(form->Family().currentRow(), 0);
  EXPECT_EQ(form->Voice().count(), 0);  // until a family is clicked
  Pick(form->Family(), 0);
  EXPECT_EQ(form->Voice().count(), 3);
  EXPECT_EQ(wire(), "");
  Pick(form->Voice(), 0);
  // Controller 0 with the bank and then the program change, both on part 1's channel. The title
  // counts programs from 1, so the 00 sent here is shown as 1.
  EXPECT_EQ(wire(), "B0 00 00|C0 00");
  EXPECT_EQ(form->windowTitle(), "P.Ch. : 1  Bank : 0");
  Pick(form->Voice(), 0);  // the same voice again is heard again
  EXPECT_EQ(wire(), "B0 00 00|C0 00|B0 00 00|C0 00");
  rec.clear();
  Pick(form->Voice(), 2);
  EXPECT_EQ(wire(), "B0 00 01|C0 06");
  EXPECT_EQ(form->windowTitle(), "P.Ch. : 7  Bank : 1");
  // Listening must leave the part alone; its name and program are written only when the voice is
  // applied.
  EXPECT_EQ(engine::Parte[1].Nome_Voice, "");
  EXPECT_EQ(int{engine::Parte[1].ProgCh}, 0);
  Pick(form->Family(), 1);
  EXPECT_EQ(Entries(form->Voci_nella_Famiglia()), "Drawbar:16:0");
}

TEST_F(VoiceBrowserTest, PageMessages) {
  // Part 5 appears as 04 in the system exclusive messages and as the channel digit in B4 and C4.
  engine::SelectPart = 5;
  struct Step {
    VoicePage page;
    const char* wire;
  } steps[] = {
      {VoicePage::Voice, ""},                           // not a drum part before
      {VoicePage::DrumSet, "F0 26 7B 0F 00 04 01 F7"},  // drum mode on
      {VoicePage::Voice, "F0 26 7B 0F 00 04 00 F7"},    // a drum part before: off
      {VoicePage::Drum2, "B4 00 04|C4 00"},             // live drum kit
      {VoicePage::Preset, "F0 26 7B 18 00 04 11 F7"},   // voice preset
  };
  for (const Step& s : steps) {
    rec.clear();
    form->PageClick(s.page);
    EXPECT_EQ(wire(), s.wire) << static_cast<int>(s.page);
    // Looks at every button, so exactly one may be checked: the page just chosen.
    for (int i = 0; i < kVoicePages; ++i)
      EXPECT_EQ(form->PageButton(static_cast<VoicePage>(i)).Checked(), i == static_cast<int>(s.page));
  }
  // The walk ends on the preset page, which must have cleared the marks left by the drum and
  // live-drum pages before it.
  const engine::TParte& r = engine::Parte[5];
  EXPECT_TRUE(r.Preset);
  EXPECT_FALSE(r.DrumPart || r.LiveDrum || r.VocalizerPart);
  EXPECT_EQ(Join({form->Family().item(0)->text().toStdString()}), "Layers");
  Pick(form->Family(), 0);
  EXPECT_EQ(Entries(form->Voci_nella_Famiglia()), "Piano & Pad:0:2");
}

TEST_F(VoiceBrowserTest, DrumPagesListTheConfigurationsSets) {
  engine::SelectPart = 10;
  Page(VoicePage::DrumSet);
  // Drum sets have no families, so the list is emptied and disabled. The voice page must enable it
  // again, as the end of the test checks.
  EXPECT_FALSE(form->Family().isEnabled());
  EXPECT_EQ(form->Family().count(), 0);
  EXPECT_EQ(Entries(form->Voci_nella_Famiglia()), "STANDARD:0:0;ROOM:8:0");
  EXPECT_EQ(form->Voice().currentRow(), 0);
  EXPECT_TRUE(engine::Parte[10].DrumPart);
  EXPECT_FALSE(engine::Parte[10].LiveDrum);
  Page(VoicePage::Drum2);
  // Entries are one below the written numbers: SAMBA, written [4|5], is held as program 4.
  EXPECT_EQ(Entries(form->Voci_nella_Famiglia()), "BACHATA:0:4;SAMBA:4:4");
  EXPECT_TRUE(engine::Parte[10].LiveDrum);
  Page(VoicePage::Voice);
  EXPECT_TRUE(form->Family().isEnabled());
}

TEST_F(VoiceBrowserTest, LiveDrumIsHeardAndAppliedOneProgramUp) {
  engine::SelectPart = 3;
  Page(VoicePage::Drum2);
  bool patchTaken = false;
  // Runs in the middle of applying and records the state at that moment: the flag must be up
  // during the call, and the part must already hold its new program. After OK the flag has to be
  // down again.
  program.setPatchForPosition = [&] {
    patchTaken = engine::FApri_senza_patch;
    EXPECT_EQ(int{engine::Parte[3].ProgCh}, 5);  // the model first
  };
  Pick(form->Voice(), 1);
  // SAMBA is held as 4 but sent as 05, and the title counts from 1 and shows 6. The part stores
  // the number sent, 5, not the one in the list.
  EXPECT_EQ(wire(), "B2 00 04|C2 05");
  EXPECT_EQ(form->windowTitle(), "P.Ch. : 6  Bank : 4");
  rec.clear();
  form->Button3().click();
  EXPECT_EQ(wire(), "B2 00 04|C2 05");
  EXPECT_TRUE(patchTaken);
  EXPECT_FALSE(engine::FApri_senza_patch);
  EXPECT_EQ(int{engine::Parte[3].ProgCh}, 5);
  EXPECT_EQ(int{engine::Parte[3].Bank}, 4);
  EXPECT_EQ(engine::Parte[3].Nome_Voice, "SAMBA");
}

TEST_F(VoiceBrowserTest, ApplyingAVoiceSetsThePartAndItsFmState) {
  MakePartEditor();
  Page(VoicePage::Voice);
  Pick(form->Family(), 0);
  // Selected without a click, so the voice is not played and the wire below holds only what
  // applying sends.
  form->Voice().setCurrentRow(2);  // "Harpsi FM", bank 1 program 7
  rec.clear();
  form->IcColBitBtn1Click();
  EXPECT_EQ(wire(), "B0 00 01|C0 06");
  const engine::TParte& r = engine::Parte[1];
  EXPECT_EQ(int{r.ProgCh}, 6);
  EXPECT_EQ(int{r.Bank}, 1);
  EXPECT_EQ(r.Nome_Voice, "Harpsi FM");
  EXPECT_TRUE(r.FMSounds);
  // Becoming an FM voice sets the amplitudes; the sum is that of four at 64 each, 256.
  EXPECT_EQ(r.FMAmplitude1 + r.FMAmplitude2 + r.FMAmplitude3 + r.FMAmplitude4, 4 * 64);
  EXPECT_EQ(partEditor->VoceEdit().text(), "Harpsi FM  PCh: 7 Bnk: 1");
  EXPECT_TRUE(partEditor->FMControl().isEnabled());
  EXPECT_TRUE(partEditor->FMControl_Spin().isEnabled());

  // The same part then takes an ordinary voice: the FM mark must go and the FM controls must be
  // disabled again.
  form->PageClick(VoicePage::Voice);
  Pick(form->Family(), 0);
  form->Voice().setCurrentRow(1);
  form->IcColBitBtn1Click();
  EXPECT_FALSE(engine::Parte[1].FMSounds);
  EXPECT_FALSE(partEditor->FMControl().isEnabled());
  EXPECT_EQ(partEditor->VoceEdit().text(), "Bright  PCh: 2 Bnk: 0");
}

TEST_F(VoiceBrowserTest, ApplyingADrumSetLoadsItsInstruments) {
  MakePartEditor();
  engine::SelectPart = 10;
  // Tabs count from 0, so tab 9 is part 10, the part selected for the browser. The instrument list
  // checked below belongs to that tab.
  partEditor->SelectTab(9);
  Page(VoicePage::DrumSet);
  std::vector<int> dials;
  program.visualizzaDialDrum = [&](int note) { dials.push_back(note); };
  // A note other than the first, so the 17 expected below must have been set by applying the drum
  // set.
  engine::NotaDrum = 40;
  form->Voice().setCurrentRow(1);  // ROOM
  rec.clear();
  form->IcColBitBtn1Click();
  // ROOM is written as 9 and sent as 08 on channel 10. Applying a drum set sends the bank and
  // program pair twice.
  EXPECT_EQ(wire(), "B9 00 00|C9 08|B9 00 00|C9 08");
  EXPECT_EQ(engine::Parte[10].Nome_Voice, "ROOM");
  EXPECT_EQ(int{engine::NotaDrum}, 17);
  EXPECT_EQ(dials, std::vector<int>{17});
  QComboBox& inst = partEditor->DrumSetInst();
  // The nameless instrument keeps its line, so that R19 stays at index 2, two notes above 17.
  ASSERT_EQ(inst.count(), 3);
  EXPECT_EQ(inst.itemText(0), "R17");
  EXPECT_EQ(inst.currentIndex(), 0);
}

TEST_F(VoiceBrowserTest, OkWithoutAnEntryAndCancel) {
  engine::SelectPart = 2;
  engine::Parte[2].ProgCh = 33;
  engine::Parte[2].Bank = 2;
  Page(VoicePage::Voice);
  // The page selects a family but no voice, so there is nothing to apply and the stored program
  // must survive.
  form->IcColBitBtn1Click();  // no entry selected: nothing happens
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(int{engine::Parte[2].ProgCh}, 33);
  Pick(form->Family(), 0);
  Pick(form->Voice(), 1);
  rec.clear();
  // Bright was heard but never stored, so Cancel sends the part's own bank 2 and program 33, which
  // is 21 hex, to bring the instrument back.
  form->Button1().click();  // Cancel: back to the stored voice
  EXPECT_EQ(wire(), "B1 00 02|C1 21");
  EXPECT_EQ(int{engine::Parte[2].ProgCh}, 33);
}

// Every way out of the window but OK takes the instrument back to the
// part's stored voice after a voice was heard, as Cancel does; OK sends the
// chosen one alone.
TEST_F(VoiceBrowserTest, EveryWayOutButOkSendsTheStoredVoice) {
  struct Way {
    const char* name;
    std::function<void(TVoice_form&)> leave;
    const char* wire;
  };
  // The key presses and the close box reach the window by different routes, yet each has to send
  // the stored voice once. OK sends Drawbar, program 16 or 10 hex, and nothing after it. OK must
  // stay last, because the check after the loop reads what it stored.
  const Way ways[] = {
      {"Cancel", [](TVoice_form& f) { f.Button1().click(); }, "B1 00 02|C1 21"},
      {"Escape in the voice list", [](TVoice_form& f) { inputsim::Key(&f.Voice(), Qt::Key_Escape); },
       "B1 00 02|C1 21"},
      {"Escape in the window", [](TVoice_form& f) { inputsim::Key(&f, Qt::Key_Escape); }, "B1 00 02|C1 21"},
      {"the title bar's close box", [](TVoice_form& f) { f.windowHandle()->close(); }, "B1 00 02|C1 21"},
      {"closed by the program", [](TVoice_form& f) { f.close(); }, "B1 00 02|C1 21"},
      {"OK", [](TVoice_form& f) { f.Button3().click(); }, "B1 00 00|C1 10"},
  };
  for (const Way& w : ways) {
    SCOPED_TRACE(w.name);
    // The stored voice is set again in each round, so that no way out depends on what the one
    // before it left.
    engine::SelectPart = 2;
    engine::Parte[2].ProgCh = 33;
    engine::Parte[2].Bank = 2;
    form->show();
    ASSERT_TRUE(form->isVisible());
    Pick(form->Family(), 1);  // Organ
    Pick(form->Voice(), 0);   // Drawbar is heard
    // The recorder is not cleared after show(), so this also proves that opening on a plain voice
    // sends nothing.
    EXPECT_EQ(wire(), "B1 00 00|C1 10");
    rec.clear();
    w.leave(*form);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(wire(), w.wire);
    rec.clear();
  }
  EXPECT_EQ(int{engine::Parte[2].ProgCh}, 16);  // OK stored Drawbar
}

// The window opens on the part's own entry: a voice or preset in its family,
// a drum set or live drum in the configuration's list; its title names the
// part; nothing is heard but the page's own messages.
TEST_F(VoiceBrowserTest, OpensOnThePartsEntry) {
  // `program` and `bank` are what the part stores, counted from 0. `wire` is what the page itself
  // sends while the window opens.
  struct Case {
    const char* name;
    int part;
    int program, bank;
    bool drum, live, preset;
    const char* family;  // "" for none
    int row;             // -1: none selected
    int voices;          // entries listed
    const char* wire;
  };
  // The stored numbers are looked up in the lists: program 16 is Drawbar in Organ, so that family
  // opens with row 0 selected. Program 99 is in no family, so the first one is shown with nothing
  // selected. A live drum stored as 5 finds SAMBA, held as 4, in row 1, although the page's own
  // message plays program 0.
  const Case cases[] = {
      {"voice of the second family", 3, 16, 0, false, false, false, "Organ", 0, 1, ""},
      {"last voice of the first family", 4, 6, 1, false, false, false, "Piano", 2, 3, ""},
      {"first voice", 5, 0, 0, false, false, false, "Piano", 0, 3, ""},
      {"a voice of no family: the first family", 6, 99, 0, false, false, false, "Piano", -1, 3, ""},
      {"preset", 7, 0, 2, false, false, true, "Layers", 0, 1, "F0 26 7B 18 00 06 11 F7"},
      {"drum set", 10, 8, 0, true, false, false, "", 1, 2, "F0 26 7B 0F 00 09 01 F7"},
      {"live drum, stored one program up", 11, 5, 4, true, true, false, "", 1, 2, "BA 00 04|CA 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::SelectPart = static_cast<engine::Byte>(c.part);
    engine::TParte& r = engine::Parte[c.part];
    r.ProgCh = static_cast<engine::Byte>(c.program);
    r.Bank = static_cast<engine::Byte>(c.bank);
    r.DrumPart = c.drum;
    r.LiveDrum = c.live;
    r.Preset = c.preset;
    // Cleared before show(), because the messages checked are those that showing the window
    // causes.
    rec.clear();
    form->show();
    EXPECT_EQ(form->windowTitle(), "Voice - Part " + QString::number(c.part));
    EXPECT_EQ(wire(), c.wire);
    if (*c.family) {
      ASSERT_NE(form->Family().currentItem(), nullptr);
      EXPECT_EQ(form->Family().currentItem()->text(), c.family);
    }
    EXPECT_EQ(form->Voice().count(), c.voices);
    EXPECT_EQ(form->Voice().currentRow(), c.row);
    // The row is compared again because a failed EXPECT does not stop the test, and a wrong row
    // could lie outside the list.
    if (c.row >= 0 && form->Voice().currentRow() == c.row) {
      const TVoice& v = form->Voci_nella_Famiglia()[static_cast<std::size_t>(c.row)];
      // For a live drum the list entry is one below the stored program.
      EXPECT_EQ(v.PC + (c.live ? 1 : 0), c.program);
      EXPECT_EQ(v.Bank, c.bank);
    }
    // The entry is looked up when the window is shown, so it has to be hidden before the next part
    // can be tried.
    form->hide();
  }
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

// Enter (either key) in either list presses OK: the selected entry is
// applied and the window closes.
TEST_F(VoiceBrowserTest, EnterInTheListsPressesOk) {
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    for (const bool inFamilies : {false, true}) {
      SCOPED_TRACE(std::to_string(key) + (inFamilies ? " in the families" : " in the voices"));
      engine::SelectPart = 1;
      // Set back each round, since the round before has stored Bright in the part.
      engine::Parte[1].ProgCh = 0;  // Grand
      engine::Parte[1].Bank = 0;
      form->show();
      Pick(form->Voice(), 1);  // Bright
      rec.clear();
      // The key goes to the families in half of the rounds, but it is still the selected voice
      // that is applied.
      inputsim::Key(inFamilies ? &form->Family() : &form->Voice(), key);
      EXPECT_FALSE(form->isVisible());
      EXPECT_EQ(form->result(), QDialog::Accepted);
      EXPECT_EQ(wire(), "B0 00 00|C0 01");
      EXPECT_EQ(int{engine::Parte[1].ProgCh}, 1);
      EXPECT_EQ(engine::Parte[1].Nome_Voice, "Bright");
    }
  }
}

// Moved by the user (through the window system), the window opens there the
// next time, whichever way it was left.
TEST_F(VoiceBrowserTest, OpensWhereItWasLast) {
  form->show();
  const QPoint first = form->pos();
  // Two places on different sides of the first, so a window that went back to its starting place,
  // or to the previous one, is noticed.
  const std::vector<QPoint> places = {first + QPoint(137, 61), first + QPoint(-40, 95)};
  for (std::size_t i = 0; i < places.size(); ++i) {
    // The move goes through the native window, as a user's drag would, and the events must be
    // processed before the dialog knows its new position.
    form->windowHandle()->setFramePosition(places[i]);
    QCoreApplication::processEvents();
    ASSERT_EQ(form->pos(), places[i]);
    // The first place is left with Cancel and the second with Enter, so both a rejected and an
    // accepted dialog must remember it.
    if (i == 0)
      form->Button1().click();
    else
      inputsim::Key(&form->Voice(), Qt::Key_Return);
    ASSERT_FALSE(form->isVisible());
    form->show();
    EXPECT_EQ(form->pos(), places[i]);
    EXPECT_EQ(form->size(), QSize(TVoice_form::kWidth, TVoice_form::kHeight));
  }
  form->hide();
}

TEST_F(VoiceBrowserTest, HarmonizerPage) {
  engine::Voc.PartAss = 10;
  engine::SelectPart = 10;
  // The drum part is refused: neither the part's mark nor the page button may change.
  Page(VoicePage::Vocalizer);  // never on the drum part
  EXPECT_FALSE(engine::Parte[10].VocalizerPart);
  EXPECT_FALSE(form->PageButton(VoicePage::Vocalizer).Checked());

  engine::SelectPart = 4;
  // PageClick and not Page, because the message that puts the harmonizer on part 4 (sent as 03) is
  // what is checked.
  form->PageClick(VoicePage::Vocalizer);
  EXPECT_EQ(wire(), "F0 26 7B 33 00 03 01 F7");
  EXPECT_EQ(form->Voice().count(), 16);
  EXPECT_EQ(form->Voice().item(15)->text(), "VOCALSET 16");
  EXPECT_TRUE(engine::Parte[4].VocalizerPart);
  rec.clear();
  Pick(form->Voice(), 2);
  // The set goes out counted from 0, while the list and the title count from 1: row 2 sends 02 and
  // reads VOCALSET 3.
  EXPECT_EQ(wire(), "F0 26 7B 37 00 02 F7");
  EXPECT_EQ(form->windowTitle(), "VOCALSET 3");

  engine::SelectPart = 6;
  rec.clear();
  form->PageClick(VoicePage::Vocalizer);
  // Only one part can have the harmonizer, so part 4 is switched off before part 6 goes on, and
  // the model's marks move with it.
  EXPECT_EQ(wire(), "F0 26 7B 33 00 03 00 F7|F0 26 7B 33 00 05 01 F7");
  EXPECT_FALSE(engine::Parte[4].VocalizerPart);
  EXPECT_EQ(int{engine::Voc.PartAss}, 6);

  // In this configuration the page offers no vocal sets, so the list must come out empty and not
  // keep the sixteen from before.
  engine::PROGRAM_CONFIG = 3;
  form->PageClick(VoicePage::Vocalizer);
  EXPECT_EQ(form->Voice().count(), 0);
}

TEST_F(VoiceBrowserTest, ShowingFollowsThePartsKind) {
  engine::SelectPart = 7;
  engine::Parte[7].DrumPart = engine::Parte[7].LiveDrum = true;
  form->show();
  // A live-drum part opens on the Drum 2 page, which sends bank 4, program 0 on the part's
  // channel.
  EXPECT_EQ(wire(), "B6 00 04|C6 00");
  EXPECT_TRUE(form->PageButton(VoicePage::Drum2).Checked());
  EXPECT_TRUE(form->PageButton(VoicePage::Preset).isVisible());
  form->hide();
  // Configuration 4 hides the preset button, but a part already marked as a preset still opens on
  // that page, so a checked button may be invisible.
  engine::PROGRAM_CONFIG = 4;
  engine::Parte[7].DrumPart = engine::Parte[7].LiveDrum = false;
  engine::Parte[7].Preset = true;
  form->show();
  EXPECT_FALSE(form->PageButton(VoicePage::Preset).isVisible());
  EXPECT_TRUE(form->PageButton(VoicePage::Preset).Checked());
  form->hide();
}

TEST_F(VoiceBrowserTest, MissingListsAreReported) {
  folder.Remove("VoicesQK9.txt");
  folder.Remove("VoicesPresQK9.txt");
  Page(VoicePage::Voice);
  // The voice list is read when a family is clicked, not when the page opens, so this click brings
  // up the first message.
  Pick(form->Family(), 0);
  Page(VoicePage::Preset);
  Pick(form->Family(), 0);
  EXPECT_EQ(form->Voice().count(), 0);
  // Removed only now, because the family list was needed to have a row to click above.
  folder.Remove("famiglieQK9.txt");
  form->PageClick(VoicePage::Voice);  // the page is set all the same
  EXPECT_TRUE(form->PageButton(VoicePage::Voice).Checked());
  EXPECT_EQ(boxes.texts(),
            (std::vector<std::string>{" File: VoicesQK9.txt not found", " File: VoicesPresQK9.txt not found",
                                      " File: famiglieQK9.txt not found"}));
}

// The lists that come with the program read without a complaint.
TEST_F(VoiceBrowserTest, ListsThatComeWithTheProgramReadCleanly) {
  // Undoes what the fixture arranged: the fallbacks return and, with the next line, its own folder
  // is no longer the program folder. The window was made earlier but reads the lists when shown,
  // so it picks up the change.
  DataListFallbackFolders() = savedFallbacks;  // the lists that come with the program
  engine::ProgDir = fs::temp_directory_path() / "lb-no-such-program-folder";
  form->show();
  // The fourth family and the third voice exist only in the full lists; the fixture's own list has
  // two families.
  Pick(form->Family(), 3);
  Pick(form->Voice(), 2);
  form->hide();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

}  // namespace
