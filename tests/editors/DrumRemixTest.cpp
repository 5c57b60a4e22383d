// The drum remix panel: what it stores, what it sends (only while the remix
// is switched on), the style list it reads, and its place in the MDI area.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/IcBinary.h"
#include "controls/IcColBitBtn.h"
#include "editors/DrumRemix.h"
#include "editors/VoiceBrowser.h"
#include "editors/live/LiveSender.h"
#include "engine/GlobalVar.h"
#include "engine/ParamMap.h"
#include "kit/KitButtonPanel.h"
#include "kit/KitFormExt.h"
#include "kit/KitTechnicalLine.h"
#include "midi/OutputPort.h"
#include "tests/controls/InputSim.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/doubles/ScriptedMessageBoxes.h"
#include "tests/editors/MixerFixture.h"
#include "tests/editors/live/SendThrough.h"
#include "tests/engine/ProgramStart.h"
#include "tests/support/TestSupport.h"

using editors::TDrumRemixForm;
namespace fs = std::filesystem;

namespace {

// Two families of a small style list; the Oriental/Cntry entry carries bank 2
// and program 14.
constexpr const char* kStyles =
    "[Beat]\r\n8 Beat#[0|0]\r\n16 Beat#[1|5]\r\n\r\n"
    "[Dance]\r\nHouse#[0|20]\r\n\r\n"
    "[Oriental/Cntry]\r\nMaqsum#[2|14]\r\nCountry#[0|40]\r\n";

// Clicks go through simulated mouse input rather than direct handler calls, so a test exercises
// the same route as a user's click. The point is in the widget's own coordinates and is rounded
// down: a 60 by 20 button is hit at (30, 10).
void ClickCentre(QWidget& w) {
  inputsim::Click(&w, QPoint(w.width() / 2, w.height() / 2));
}

// A click on row `row` of a list, as the user does it.
void ClickRow(QListWidget& list, int row) {
  // visualItemRect answers in viewport coordinates, so the click has to go to the list's viewport;
  // sent to the list itself, it would be off by the frame. The row must exist, as item(row) is
  // null past the end.
  const QRect r = list.visualItemRect(list.item(row));
  inputsim::Click(list.viewport(), r.center());
}

// Qt holds back deleteLater requests until control returns to the event loop, which a test body
// never does. Sending the DeferredDelete events explicitly destroys the closed windows now, so
// QPointer checks made afterwards are meaningful.
void ProcessDeferredDeletes() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QApplication::processEvents();
}

// Gives each test its own program folder, a reset engine model and a recorded MIDI output. Tests
// drive the panel by clicks, then compare three views of the result: the lamps on the form, the
// engine's variables and the bytes on the wire.
class DrumRemixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counter separates the tests of one process and the process id separates test runs going
    // on at the same time, so no two tests share a folder.
    static int counter = 0;
    dir = fs::temp_directory_path() /
          ("lb-remix-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(dir / "FileToLoad");
    // Binary mode keeps the \r\n line ends exactly as written in kStyles. The stream is a
    // temporary, so the file is flushed and closed at the end of this statement, before anything
    // reads it.
    std::ofstream(dir / "FileToLoad" / "StyleQK9.txt", std::ios::binary) << kStyles;
    engine::ResetGlobalVar();
    engine::Inizializza_Valori_Parti(0);
    engine::PROGRAM_CONFIG = 0;
    engine::ProgDir = dir;
    // The fallback folders are shared by the whole process. They are emptied so that a style list
    // can only come from this test's folder, and saved because TearDown has to put them back for
    // later tests.
    savedFallbacks = editors::DataListFallbackFolders();
    editors::DataListFallbackFolders().clear();
    sending.emplace(port);
  }
  // The order matters: the window goes first, while its MDI area and the output are still there,
  // then the area, then the sending helper that was built on the port. The folder is removed last,
  // with an error code so that a failed removal doesn't throw.
  void TearDown() override {
    Close();
    area.reset();
    sending.reset();
    editors::DataListFallbackFolders() = savedFallbacks;
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  // The panel in a frame of an MDI area, as the main window places it.
  void Open() {
    // A test may close the panel and open it again; the second opening reuses the area and only
    // adds a new frame.
    if (!area) {
      area = std::make_unique<QMdiArea>();
      area->resize(900, 700);
      area->show();
    }
    // The frame becomes the form's parent and owns it from addSubWindow on. The fixture keeps only
    // QPointers, which turn null by themselves when the widgets are destroyed.
    form = new TDrumRemixForm;
    sub = area->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->show();
    QApplication::processEvents();
    rec.clear();
  }
  void Close() {
    // Deleting the frame deletes the form inside it. If the panel was already closed by its own
    // button, the QPointer is null and the delete does nothing, so TearDown can call this after
    // any test.
    delete sub.data();
    ProcessDeferredDeletes();
  }
  // The family `index`, then style `row`, as the user clicks them.
  void Choose(int family, int row) {
    // The family comes first because its click fills the list that `row` counts in. For example,
    // Choose(7, 0) loads Oriental/Cntry and picks Maqsum.
    ClickCentre(form->FamilyButton(family));
    ClickRow(form->StyleList(), row);
  }
  // Writes the lamps as arrangers, a bar, then mutes, with 1 for lit: "0010|010" is arranger 3 and
  // mute 2. Model() uses the same layout, so equal strings mean that form and engine agree.
  std::string Lamps() const {
    std::string out;
    for (int x = 1; x <= TDrumRemixForm::kArrangers; ++x) out += form->ArrLed(x).Checked() ? '1' : '0';
    out += '|';
    for (int m = 1; m <= TDrumRemixForm::kMutes; ++m) out += form->MuteLed(m).Checked() ? '1' : '0';
    return out;
  }
  // Reads the engine's flags instead of the form, so it also works with no window open. Both
  // arrays are read from index 1, matching the numbers of the buttons.
  static std::string Model() {
    std::string out;
    for (int x = 1; x <= 4; ++x) out += engine::Arranger[x] ? '1' : '0';
    out += '|';
    for (int m = 1; m <= 3; ++m) out += engine::MuteDrum[m] ? '1' : '0';
    return out;
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (int i = 0; i < form->StyleList().count(); ++i)
      out.push_back(form->StyleList().item(i)->text().toStdString());
    return out;
  }
  std::string wire() const { return mixertest::Wire(rec); }

  fs::path dir;
  std::vector<fs::path> savedFallbacks;
  platform::RecordingMidiOut rec;
  platform::ScriptedMessageBoxes boxes;
  midi::TMidiOutputPort port;
  std::optional<testlive::SendThrough> sending;
  std::unique_ptr<QMdiArea> area;
  QPointer<QMdiSubWindow> sub;
  QPointer<TDrumRemixForm> form;
};

}  // namespace

TEST(DrumRemixMessages, BuildersSpellTheRemixCodes) {
  const auto hex = [](const engine::SysExMessage& m) { return testsupport::HexBytes(m.Bytes()); };
  struct Row {
    engine::SysExMessage message;
    const char* bytes;
  };
  // Arrangers count from 0 and give code 04 plus the number; fills count from 1 and give 07 plus
  // the number, so fill 4 is 0B. Numbers just outside either range must build an empty message,
  // not a neighbour's code.
  const Row rows[] = {
      {engine::BuildRemixArranger(0), "F0 26 7B 10 00 04 F7"},
      {engine::BuildRemixArranger(3), "F0 26 7B 10 00 07 F7"},
      {engine::BuildRemixFill(1), "F0 26 7B 10 00 08 F7"},
      {engine::BuildRemixFill(4), "F0 26 7B 10 00 0B F7"},
      {engine::BuildRemixArranger(4), ""},
      {engine::BuildRemixArranger(-1), ""},
      {engine::BuildRemixFill(0), ""},
      {engine::BuildRemixFill(5), ""},
  };
  for (const Row& r : rows) EXPECT_EQ(hex(r.message), r.bytes);
}

TEST_F(DrumRemixTest, ExistsOnceWithItsFlagCaptionAndSize) {
  Open();
  EXPECT_TRUE(engine::RemixOn);
  EXPECT_EQ(editors::DrumRemixForm(), form.data());
  EXPECT_EQ(form->windowTitle(), "Drum Remix");
  EXPECT_EQ(form->size(), QSize(456, 258));
  EXPECT_EQ(form->ActiveBtn().TextOn(), "Active");
  EXPECT_EQ(form->ActiveBtn().TextOff(), "Disactive");
  Close();
  // The form was never deleted directly: it is gone because its frame was, and its going must also
  // clear the flag and the global form pointer.
  EXPECT_TRUE(form.isNull());
  EXPECT_FALSE(engine::RemixOn);
  EXPECT_EQ(editors::DrumRemixForm(), nullptr);
}

TEST_F(DrumRemixTest, WithTheRemixOffChoicesAreStoredButNothingIsSent) {
  Open();
  Choose(0, 1);
  ClickCentre(form->ArrBtn(3));
  ClickCentre(form->FillBtn(2));
  ClickCentre(form->MuteBtn(2));
  EXPECT_EQ(wire(), "");
  // The fill click leaves no trace in either string: only the arranger and the mute are states,
  // while a fill is a momentary command.
  EXPECT_EQ(Lamps(), "0010|010");
  EXPECT_EQ(Model(), "0010|010");
  EXPECT_EQ(engine::StyleIndex, 1);
  EXPECT_FALSE(engine::RemixActive);

  // Switching on sends the chosen style with arranger C.
  ClickCentre(form->ActiveBtn());
  EXPECT_TRUE(engine::RemixActive);
  // After the 01 come bank 1 and program 5 from "16 Beat#[1|5]", then the arranger counted from 0,
  // so button 3 gives 02. The mute and fill clicked while the remix was off are not sent
  // afterwards.
  EXPECT_EQ(wire(), "F0 26 7B 10 00 01 01 05 02 F7");
  // Switching off stores and sends nothing; choices are quiet again.
  rec.clear();
  ClickCentre(form->ActiveBtn());
  ClickCentre(form->ArrBtn(1));
  ClickCentre(form->FillBtn(1));
  EXPECT_FALSE(engine::RemixActive);
  EXPECT_EQ(wire(), "");
}

TEST_F(DrumRemixTest, WithTheRemixOnEachChoiceSendsItsMessage) {
  Open();
  Choose(7, 0);
  ClickCentre(form->ActiveBtn());
  EXPECT_EQ(wire(), "F0 26 7B 10 00 01 02 0E 00 F7");  // Maqsum, bank 2, program 14, arranger A
  struct Step {
    QWidget* control;
    const char* sent;
  };
  // The order is part of the test. Arranger 1 is already on at the start and a click on it would
  // send nothing, so 2 and 4 come before it. Ending on arranger 3 and mute 3 sets up the style
  // message and the model checked after the loop.
  const Step steps[] = {
      {&form->ArrBtn(2), "F0 26 7B 10 00 05 F7"},     {&form->ArrBtn(4), "F0 26 7B 10 00 07 F7"},
      {&form->ArrBtn(1), "F0 26 7B 10 00 04 F7"},     {&form->ArrBtn(3), "F0 26 7B 10 00 06 F7"},
      {&form->FillBtn(1), "F0 26 7B 10 00 08 F7"},    {&form->FillBtn(2), "F0 26 7B 10 00 09 F7"},
      {&form->FillBtn(3), "F0 26 7B 10 00 0A F7"},    {&form->FillBtn(4), "F0 26 7B 10 00 0B F7"},
      {&form->MuteBtn(1), "F0 26 7B 10 00 0C 00 F7"}, {&form->MuteBtn(2), "F0 26 7B 10 00 02 F7"},
      {&form->MuteBtn(3), "F0 26 7B 10 00 03 F7"},
  };
  for (const Step& s : steps) {
    rec.clear();
    ClickCentre(*s.control);
    EXPECT_EQ(wire(), s.sent) << s.control->objectName().toStdString();
  }
  // A style chosen now goes with arranger C.
  rec.clear();
  ClickRow(form->StyleList(), 1);
  // Country is "[0|40]": bank 00, program 40 as hex 28, and 02 for arranger 3, the last one
  // clicked in the loop.
  EXPECT_EQ(wire(), "F0 26 7B 10 00 01 00 28 02 F7");
  // Fills store nothing.
  EXPECT_EQ(Model(), "0010|001");
}

TEST_F(DrumRemixTest, ClickingTheChosenArrangerOrMuteAgainChangesAndSendsNothing) {
  Open();
  Choose(0, 0);
  ClickCentre(form->ActiveBtn());
  rec.clear();
  ClickCentre(form->MuteBtn(1));
  ClickCentre(form->MuteBtn(1));
  // Two clicks, one message: the second click finds mute 1 already on and neither repeats the
  // message nor switches the mute off.
  EXPECT_EQ(wire(), "F0 26 7B 10 00 0C 00 F7");
  EXPECT_EQ(Model(), "1000|100");
  rec.clear();
  ClickCentre(form->ArrBtn(1));  // A is on since the window opened
  EXPECT_EQ(wire(), "");
  EXPECT_EQ(Model(), "1000|100");
  EXPECT_EQ(Lamps(), "1000|100");
}

TEST_F(DrumRemixTest, AFamilyLoadsItsSectionWithoutTouchingTheChosenStyle) {
  Open();
  ClickCentre(form->FamilyButton(7));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"Maqsum", "Country"}));
  EXPECT_EQ(form->FamilyButton(7).text(), "Ori./Countr.");
  EXPECT_EQ(form->FamilyButton(6).text(), "Pop&&Funk");  // shown as "Pop&Funk"

  ClickRow(form->StyleList(), 1);
  EXPECT_EQ(engine::StyleIndex, 1);
  // TStyle holds name, program, bank, the reverse of the list's [bank|program] order, so
  // "Country#[0|40]" becomes {"Country", 40, 0}.
  EXPECT_EQ(engine::Style_nella_Famiglia[1], (engine::TStyle{"Country", 40, 0}));

  // Browsing another family leaves the chosen style in the model (what a
  // saved song carries) and the remix switch has nothing selected to send.
  ClickCentre(form->FamilyButton(1));
  EXPECT_EQ(Listed(), std::vector<std::string>{"House"});
  EXPECT_EQ(engine::StyleIndex, 1);
  EXPECT_EQ(engine::Style_nella_Famiglia[0], (engine::TStyle{"Maqsum", 14, 2}));
  EXPECT_EQ(engine::Style_nella_Famiglia[1], (engine::TStyle{"Country", 40, 0}));
  ClickCentre(form->ActiveBtn());
  EXPECT_TRUE(engine::RemixActive);
  EXPECT_EQ(wire(), "");

  // Choosing in the new family replaces the whole family in the model.
  ClickRow(form->StyleList(), 0);
  EXPECT_EQ(wire(), "F0 26 7B 10 00 01 00 14 00 F7");
  EXPECT_EQ(engine::StyleIndex, 0);
  EXPECT_EQ(engine::Style_nella_Famiglia[0], (engine::TStyle{"House", 20, 0}));
  // House is alone in its family, so entry 1 must be blank again; otherwise Country would remain
  // from the longer family chosen before.
  EXPECT_EQ(engine::Style_nella_Famiglia[1], engine::TStyle{});

  // Clicking the family shown again keeps the list and its selection.
  ClickCentre(form->FamilyButton(1));
  EXPECT_EQ(form->StyleList().currentRow(), 0);
}

TEST_F(DrumRemixTest, KeysAndRepeatedClicksOnTheListChooseOnceEach) {
  Open();
  Choose(0, 0);
  ClickCentre(form->ActiveBtn());
  rec.clear();
  ClickRow(form->StyleList(), 0);  // the selected style again
  inputsim::Key(&form->StyleList(), Qt::Key_Down);
  // The first message is 8 Beat, sent again although it was already selected; the second is 16
  // Beat, reached by the Down key. Unlike arrangers and mutes, a repeated click on a style does
  // send.
  EXPECT_EQ(wire(), "F0 26 7B 10 00 01 00 00 00 F7|F0 26 7B 10 00 01 01 05 00 F7");
  EXPECT_EQ(engine::StyleIndex, 1);
}

TEST_F(DrumRemixTest, AMissingStyleListIsReportedAndLeavesTheListEmpty) {
  Open();
  Choose(0, 0);
  // The file disappears after one family has loaded, so the next family click shows that the list
  // is read from disk again rather than kept in memory.
  fs::remove(dir / "FileToLoad" / "StyleQK9.txt");
  ClickCentre(form->FamilyButton(1));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{" File: StyleQK9.txt not found"});
  EXPECT_EQ(form->StyleList().count(), 0);
  ClickCentre(form->ActiveBtn());
  EXPECT_EQ(wire(), "");
  // The style chosen before stays the model's.
  EXPECT_EQ(engine::Style_nella_Famiglia[0], (engine::TStyle{"8 Beat", 0, 0}));
}

TEST_F(DrumRemixTest, OpeningShowsTheModelAndSendsNothing) {
  // The flags are set before Open() because the form takes its first state from the model.
  engine::Arranger[3] = true;
  engine::MuteDrum[2] = true;
  engine::RemixActive = true;
  Open();
  // Arranger A is taken only when none is chosen.
  EXPECT_EQ(Lamps(), "0010|010");
  EXPECT_EQ(Model(), "0010|010");
  EXPECT_TRUE(form->ArrBtn(3).Checked());
  EXPECT_FALSE(form->ArrBtn(1).Checked());
  EXPECT_TRUE(form->MuteBtn(2).Checked());
  EXPECT_TRUE(form->ActiveBtn().Checked());
  EXPECT_EQ(wire(), "");
  EXPECT_TRUE(rec.messages().empty());

  Close();
  engine::ResetGlobalVar();
  engine::ProgDir = dir;
  Open();
  // With no arranger set after the reset, opening chooses the first one; the mutes have no such
  // default and stay off.
  EXPECT_EQ(Lamps(), "1000|000");
  EXPECT_FALSE(form->ActiveBtn().Checked());
  EXPECT_EQ(wire(), "");
}

TEST_F(DrumRemixTest, TheFrameTakesTheKitLimitsAndShowsEveryControl) {
  Open();
  const kit::TKitForm& ext = form->FormExtension();
  EXPECT_EQ(ext.TrackMinWidth(), 457);
  EXPECT_EQ(ext.TrackMaxWidth(), 457);
  EXPECT_EQ(ext.TrackMinHeight(), 264);
  EXPECT_EQ(ext.TrackMaxHeight(), 279);
  EXPECT_EQ(ext.MaximizedWidth(), 457);
  EXPECT_EQ(ext.MaximizedHeight(), 264);
  EXPECT_EQ(ext.MaximizedPosX(), 189);
  EXPECT_EQ(ext.MaximizedPosY(), 179);
  EXPECT_EQ(sub->minimumHeight(), 264);
  EXPECT_EQ(sub->maximumHeight(), 279);
  EXPECT_EQ(sub->minimumWidth(), sub->maximumWidth());

  // At the frame's smallest height every control is still inside the frame.
  sub->resize(sub->width(), sub->minimumHeight());
  // The form's x inside the frame equals the width of the left edge, and the same width is taken
  // for the right and bottom edges.
  const int border = form->x();  // the frame's side and bottom edges
  // Only direct children are checked, because their geometry is in the form's coordinates, which
  // mapTo then converts to the frame's. Deeper children are placed relative to their own parents
  // and would be mapped wrongly.
  for (QWidget* child : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const QPoint bottomRight = form->mapTo(sub, child->geometry().bottomRight());
    EXPECT_LT(bottomRight.y(), sub->height() - border) << child->objectName().toStdString();
    EXPECT_LT(bottomRight.x(), sub->width() - border) << child->objectName().toStdString();
  }

  // The form's height stays.
  form->setMaximumHeight(400);
  // With the maximum raised to 400, Qt's size limit would let 300 through, so the 258 has to be
  // kept by other means.
  form->resize(form->width(), 300);
  EXPECT_EQ(form->height(), 258);
}

TEST_F(DrumRemixTest, CloseFreesTheWindowInItsFrame) {
  Open();
  ClickCentre(form->Button3());  // "Help" does nothing
  EXPECT_TRUE(engine::RemixOn);
  EXPECT_FALSE(form.isNull());
  ClickCentre(form->Button1());
  // The flag must already be down before the deferred deletes run, so other code sees the panel as
  // closed even while its widgets still await destruction.
  EXPECT_FALSE(engine::RemixOn);
  ProcessDeferredDeletes();
  EXPECT_TRUE(sub.isNull());
  EXPECT_TRUE(form.isNull());
}

TEST_F(DrumRemixTest, FamilySelectorIsOneColumnWithOneFamilyDown) {
  Open();
  kit::TKitButtonPanel& panel = form->FamSel();
  EXPECT_EQ(panel.size(), QSize(60, 200));
  EXPECT_EQ(panel.ButtonWidth(), 60);
  EXPECT_EQ(panel.ButtonStyle(), kit::TKitUserButtonStyle::ubsIntegrated);
  ASSERT_EQ(panel.Buttons().Count(), TDrumRemixForm::kFamilies);
  for (int i = 0; i < TDrumRemixForm::kFamilies; ++i) {
    EXPECT_EQ(form->FamilyButton(i).geometry(), QRect(0, 20 * i, 60, 20)) << i;
    // The shared group index ties the buttons together so that pressing one releases the others,
    // which the count of pressed buttons below confirms.
    EXPECT_EQ(panel.Buttons().Items(i).GroupIndex(), 1) << i;
  }
  ClickCentre(form->FamilyButton(2));
  ClickCentre(form->FamilyButton(0));
  int down = 0;
  for (int i = 0; i < TDrumRemixForm::kFamilies; ++i) down += form->FamilyButton(i).Pressed() ? 1 : 0;
  EXPECT_EQ(down, 1);
  EXPECT_TRUE(form->FamilyButton(0).Pressed());
  EXPECT_EQ(Listed(), (std::vector<std::string>{"8 Beat", "16 Beat"}));
}

TEST_F(DrumRemixTest, RulesAreShortHorizontalLinesBesideTheCaptions) {
  Open();
  // The grab covers the whole form, so a rule's geometry can index the image directly. This holds
  // at a device pixel ratio of 1.
  const QImage shot = form->grab().toImage();
  for (int n = 1; n <= TDrumRemixForm::kRules; ++n) {
    const kit::TKitTechnicalLine& line = form->Rule(n);
    EXPECT_EQ(line.objectName().toStdString(), "KitTechnicalLine" + std::to_string(n));
    EXPECT_EQ(line.height(), 9) << n;
    EXPECT_GE(line.width(), 43) << n;
    EXPECT_LE(line.width(), 62) << n;
    EXPECT_EQ(line.SignPlaces(), kit::TKitSignPlaces::spNoWhere) << n;
    EXPECT_EQ(line.LineType(), kit::TKitTechnicalLineTypes::lsStraightLeftToRight) << n;
    // One black pixel row through the middle, the form's background around it.
    const QRect g = line.geometry();
    // A rule is 9 pixels high, rows 0 to 8, so row 4 is its middle. Testing rows 3 and 5 as well
    // proves the line is one pixel thick.
    EXPECT_EQ(shot.pixelColor(g.left() + g.width() / 2, g.top() + 4), QColor(Qt::black)) << n;
    EXPECT_NE(shot.pixelColor(g.left() + g.width() / 2, g.top() + 3), QColor(Qt::black)) << n;
    EXPECT_NE(shot.pixelColor(g.left() + g.width() / 2, g.top() + 5), QColor(Qt::black)) << n;
  }
}
