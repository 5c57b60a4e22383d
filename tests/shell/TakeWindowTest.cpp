// The take window: its rows, Confirm (merge into the working copy, song
// marked), Discard, a merge that fails, and the links to the live sender and
// the transport bar.

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTreeWidget>

#include "editors/Services.h"
#include "editors/live/LiveSender.h"
#include "editors/live/Registry.h"
#include "engine/Take.h"
#include "shell/MainServices.h"
#include "shell/TakeWindow.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;

namespace {

// The rows of the list: "name|channel|size|checked".
std::vector<std::string> Rows(const shell::TTake& take) {
  std::vector<std::string> rows;
  for (int i = 0; i < take.lvTakes->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = take.lvTakes->topLevelItem(i);
    rows.push_back((item->text(0) + "|" + item->text(1) + "|" + item->text(2) + "|" +
                    (item->checkState(0) == Qt::Checked ? "x" : "-"))
                       .toStdString());
  }
  return rows;
}

void DeletePending() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class TakeWindowTest : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    engine::ClearTake();
    ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  }
  void TearDown() override {
    engine::ClearTake();
    services.reset();
    MainFixture::TearDown();
  }

  shell::TTake* Open() {
    if (!services) services = std::make_unique<CountingServices>(*main, *this);
    return shell::OpenTakeWindow(main->mdiArea());
  }

  // The main window's services, with the help pages and the stops counted
  // instead of run.
  struct CountingServices : shell::MainServices {
    CountingServices(shell::TMain& main, TakeWindowTest& test) : MainServices(main), test_(test) {}
    void OpenHelp(const std::string& page) override { test_.helpPages.push_back(page); }
    void StopPlayback() override { ++test_.stops; }
    TakeWindowTest& test_;
  };
  std::unique_ptr<CountingServices> services;

  std::string WorkingCopyCsv() const { return testsupport::MidiToCsv(main->WorkingCopy()); }

  std::vector<std::string> helpPages;
  int stops = 0;
};

// Two controller edits of part 3 and one System Exclusive edit: rows for
// channels 1 and 3, ticked; the window sits in the MDI area at its place.
TEST_F(TakeWindowTest, ListsTheRecordedChannels) {
  engine::Add_Element(0, engine::TEventData::Make(0xB2, 7, 100));
  engine::SysExBuffer.push_back(std::string("\xF0\x26\x7B\x02\x00\x05\xF7", 7));
  engine::Add_Element(0, engine::TEventData::Make(0xF0, 7));
  engine::Add_Element(0, engine::TEventData::Make(0xB2, 10, 64));

  QPointer<shell::TTake> take = Open();
  EXPECT_TRUE(engine::TakeOn);
  EXPECT_EQ(shell::Take(), take);
  EXPECT_EQ(take->windowTitle(), "Take");
  EXPECT_EQ(take->size(), QSize(366, 305));
  auto* frame = qobject_cast<QMdiSubWindow*>(take->parentWidget());
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->pos(), QPoint(240, 300));
  EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
  EXPECT_EQ(Rows(*take), (std::vector<std::string>{"Track|1|1|x", "Track|3|2|x"}));
  EXPECT_EQ(shell::OpenTakeWindow(main->mdiArea()), take);  // at most one

  take->Button3Click();
  EXPECT_EQ(helpPages, std::vector<std::string>{"help/song.html"});

  frame->close();
  DeletePending();
  EXPECT_TRUE(take.isNull());
  EXPECT_FALSE(engine::TakeOn);
}

// Confirm: playback stopped, the take merged into the working copy (reloaded
// into the player), the take emptied, the song marked once, the window closed.
TEST_F(TakeWindowTest, ConfirmMergesAndMarksTheSong) {
  engine::Add_Element(200, engine::TEventData::Make(0xB0, 1, 33));
  QPointer<shell::TTake> take = Open();
  const std::string title = Title();
  take->Button1Click();
  DeletePending();

  EXPECT_TRUE(take.isNull());
  EXPECT_FALSE(engine::TakeOn);
  EXPECT_EQ(stops, 1);
  const std::string csv = WorkingCopyCsv();
  EXPECT_NE(csv.find("200, Control_c, 0, 1, 33"), std::string::npos) << csv;
  EXPECT_NE(csv.find("384, Note_on_c, 0, 62, 80"), std::string::npos) << csv;
  EXPECT_TRUE(main->MidiData1.Active());
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_TRUE(engine::fsMidifileModify);
  EXPECT_EQ(Title(), title + "*");
  ASSERT_TRUE(engine::RecordEvent().MyList);
  EXPECT_TRUE(engine::RecordEvent().MyList->empty());
  EXPECT_FALSE(engine::TakeRecorded());

  // A song already marked keeps its one star; the emptied list merges nothing.
  const Bytes before = testsupport::ReadBytes(main->WorkingCopy());
  Open()->Button1Click();
  EXPECT_EQ(Title(), title + "*");
  EXPECT_EQ(testsupport::ReadBytes(main->WorkingCopy()), before);
  EXPECT_EQ(stops, 1);
}

// Confirm without any recorded list closes the window and changes nothing.
TEST_F(TakeWindowTest, ConfirmWithoutAListOnlyCloses) {
  const std::string title = Title();
  QPointer<shell::TTake> take = Open();
  take->Button1Click();
  DeletePending();
  EXPECT_TRUE(take.isNull());
  EXPECT_FALSE(engine::fsMidifileModify);
  EXPECT_EQ(Title(), title);
}

// Discard drops the take: the working copy stays, and a later take merges
// only its own messages.
TEST_F(TakeWindowTest, DiscardDropsTheTake) {
  const Bytes before = testsupport::ReadBytes(main->WorkingCopy());
  engine::Add_Element(100, engine::TEventData::Make(0xB0, 91, 11));
  QPointer<shell::TTake> take = Open();
  take->Button2Click();
  DeletePending();
  EXPECT_TRUE(take.isNull());
  EXPECT_FALSE(engine::TakeOn);
  EXPECT_EQ(testsupport::ReadBytes(main->WorkingCopy()), before);
  EXPECT_FALSE(engine::fsMidifileModify);
  EXPECT_FALSE(engine::RecordEvent().MyList);

  engine::Add_Element(150, engine::TEventData::Make(0xB0, 93, 22));
  Open()->Button1Click();
  const std::string csv = WorkingCopyCsv();
  EXPECT_EQ(csv.find("Control_c, 0, 91, 11"), std::string::npos) << csv;
  EXPECT_NE(csv.find("150, Control_c, 0, 93, 22"), std::string::npos) << csv;
}

// A working copy that cannot be read: the failure is shown, the take and the
// window stay, and the song is not marked.
TEST_F(TakeWindowTest, FailedMergeKeepsTheTake) {
  engine::Add_Element(100, engine::TEventData::Make(0xB0, 91, 11));
  QPointer<shell::TTake> take = Open();
  fs::remove(main->WorkingCopy());
  take->Button1Click();
  DeletePending();
  EXPECT_FALSE(take.isNull());
  EXPECT_EQ(Count("File not found: " + main->WorkingCopy().string()), 1);
  EXPECT_TRUE(engine::TakeRecorded());
  EXPECT_FALSE(engine::fsMidifileModify);
  take->Button2Click();
}

// The live sender records through the main window's TakeRecorder(); the transport bar's hooks
// start a take at Rec, open the window when something was recorded, and let
// a new recording join a take that waits in the open window.
TEST_F(TakeWindowTest, LiveSenderAndTransportHooks) {
  struct RecordingTransport : editors::ITransportState {
    bool RecDown() const override { return true; }
    int SongPosition() const override { return 3; }
  } transport;
  const editors::Provide<editors::ITransportState> transportProvided{transport};
  // The transport bar reaches the take through the main window's services.
  editors::ITakeControl& hooks = editors::Need<editors::ITakeControl>();

  hooks.ClearOverdubCounts();  // Rec pressed
  editors::OUT_DATA_MIDI(2, 7, 90);
  const Bytes sysex{0xF0, 0x26, 0x7B, 0x02, 0x00, 0x05, 0xF7};
  editors::OUT_DATA_MIDI_SYS(sysex);
  ASSERT_TRUE(hooks.TakeRecorded());  // Rec released
  hooks.OpenTakeWindow();
  shell::TTake* take = shell::Take();
  ASSERT_NE(take, nullptr);
  EXPECT_EQ(Rows(*take), (std::vector<std::string>{"Track|1|1|x", "Track|2|1|x"}));

  // Rec again while the take waits: the new edit joins it, the rows follow.
  hooks.ClearOverdubCounts();
  editors::OUT_DATA_MIDI(2, 10, 30);
  ASSERT_TRUE(hooks.TakeRecorded());
  EXPECT_EQ(Rows(*take), (std::vector<std::string>{"Track|1|1|x", "Track|2|2|x"}));

  take->Button1Click();
  DeletePending();
  const std::string csv = WorkingCopyCsv();
  EXPECT_NE(csv.find("Control_c, 1, 7, 90"), std::string::npos) << csv;
  EXPECT_NE(csv.find("Control_c, 1, 10, 30"), std::string::npos) << csv;
  EXPECT_NE(csv.find("System_exclusive, 6, 38, 123, 2, 0, 5, 247"), std::string::npos) << csv;

  // Rec with nothing recorded: what an empty take left is freed.
  hooks.ClearOverdubCounts();
  EXPECT_FALSE(hooks.TakeRecorded());
  hooks.FreeRecordedList();
  EXPECT_FALSE(engine::RecordEvent().MyList);
  EXPECT_TRUE(engine::SysExBuffer.empty());
}

}  // namespace
