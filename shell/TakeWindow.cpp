/*
 * Lists a recorded take by channel and lets the user merge it into the song or drop it; the take
 * itself is held in the engine's global state. The single window claims its slot in the
 * constructor, and engine::TakeOn says that a take is waiting there. The free functions at the end
 * serve a recording from outside: they clear or free the take only while none waits, and refresh
 * the open window when something was added.
 */
#include "shell/TakeWindow.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "editors/Services.h"
#include "editors/SingleWindow.h"
#include "engine/GlobalVar.h"
#include "engine/Take.h"

namespace shell {

namespace {

editors::SingleWindow<TTake>& Instance() {
  static editors::SingleWindow<TTake> take;
  return take;
}

class TakeRecorderLink final : public editors::ITakeRecorder {
 public:
  void Add_Element(int Global_time, const engine::TEventData& Event) override {
    engine::Add_Element(Global_time, Event);
  }
};

}  // namespace

TTake* Take() {
  return Instance().Get();
}

TTake::TTake(QWidget* parent) : QWidget(parent) {
  setObjectName("Take");
  setWindowTitle("Take");
  setAttribute(Qt::WA_DeleteOnClose);
  setFixedSize(kWidth, kHeight);

  GroupBox1 = new QGroupBox("Midi Data Info", this);
  lvTakes = new QTreeWidget(GroupBox1);
  lvTakes->setObjectName("lvTakes");
  lvTakes->setRootIsDecorated(false);
  lvTakes->setColumnCount(3);
  lvTakes->setHeaderLabels({"Name", "Channel", "Data Size"});
  auto* groupLayout = new QVBoxLayout(GroupBox1);
  groupLayout->addWidget(lvTakes);

  Button1 = new QPushButton("Confirm Take", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton("Discard", this);
  Button2->setObjectName("Button2");
  Button3 = new QPushButton("Help", this);
  Button3->setObjectName("Button3");
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  buttons->addWidget(Button3);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(GroupBox1);
  layout->addLayout(buttons);

  // FormCreate.
  placeAtDefault_ = !engine::TakeOn;
  // The flag's old value has to be read before this line, since afterwards it could no longer tell
  // whether a window was open.
  engine::TakeOn = true;
  Instance().Claim(*this);
}

TTake::~TTake() {
  // A window destroyed without a close event, for instance along with its parent, must lower the
  // flag as well.
  engine::TakeOn = false;
}

void TTake::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TTake::closeEvent(QCloseEvent* event) {
  // Qt deletes a closed window later, from the event loop; lowering the flag now keeps a new
  // recording from seeing a waiting take in between.
  engine::TakeOn = false;  // FormClose; the window frees itself
  QWidget::closeEvent(event);
}

void TTake::CloseWindow() {
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
    frame->close();
  else
    close();
}

void TTake::FormShow() {
  // Runs at showing, at activation and after a recording, so the rows are rebuilt from the counts
  // each time and not added to.
  lvTakes->clear();
  const auto& counts = engine::RecordEvent().Channel_overdub_data;
  for (int c = 0; c < 16; ++c) {
    // Channels without messages get no row; index 0 is shown as channel 1, index 15 as 16.
    if (counts[c] == 0) continue;
    auto* row = new QTreeWidgetItem(lvTakes, {"Track", QString::number(c + 1), QString::number(counts[c])});
    // Ticked; the merge does not consult them.
    row->setCheckState(0, Qt::Checked);
  }
}

void TTake::Button1Click() {
  auto& list = engine::RecordEvent().MyList;
  if (list) {
    if (!list->empty()) {
      // Playback stops before the merge, because the merge writes the working copy.
      Need<editors::ISongControl>().StopPlayback();
      // A merge that could not read or write the working copy has been
      // reported; the take stays, so that it can be confirmed again or
      // discarded, and the song is not marked.
      if (!Need<editors::ISongControl>().MergeWorkingCopy(engine::MergeMidifile)) return;
      // Reached after a successful merge. List, counts and system exclusive data are emptied
      // together, or the next take would start with leftovers of this one.
      list->clear();
      engine::reset_channel_overdub();
      engine::SysExBuffer.clear();
    }
    Need<editors::ISongControl>().MarkSongModified();
  }
  CloseWindow();
}

void TTake::Button2Click() {
  // The discarded take is gone: a later take merges only its own messages.
  engine::ClearTake();
  CloseWindow();
}

void TTake::Button3Click() {
  const std::string page = "help/song.html";
  Need<editors::IDesktop>().OpenHelp(page);
}

TTake* OpenTakeWindow(QMdiArea* area) {
  if (TTake* existing = Take()) return existing;
  if (!area) return nullptr;
  auto* take = new TTake;
  const bool place = take->PlaceAtDefault();
  QMdiSubWindow* frame =
      area->addSubWindow(take, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // The frame has to free itself on closing too; by default a closed widget is merely hidden.
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->adjustSize();
  // Fixed after adjustSize has fitted the frame around the window, whose own size is fixed as
  // well.
  frame->setFixedSize(frame->size());
  if (place) frame->move(TTake::kLeft, TTake::kTop);
  // Activating the window brings its list up to date.
  QObject::connect(area, &QMdiArea::subWindowActivated, take, [take, frame](QMdiSubWindow* w) {
    // The connection has the take as its context object, so it ends with the take and the captured
    // pointers are not used afterwards.
    if (w == frame) take->FormShow();
  });
  frame->show();
  take->FormShow();  // also while the main window is not on screen yet
  return take;
}

void DiscardTake() {
  if (TTake* take = Take()) take->Button2Click();
  // Covers a take held while no window is open; after Button2Click it finds the take already
  // cleared.
  engine::ClearTake();
}

editors::ITakeRecorder& TakeRecorder() {
  static TakeRecorderLink recorder;
  return recorder;
}

void ClearOverdubCounts() {
  if (!engine::TakeOn) engine::ClearTake();
}

bool TakeRecorded() {
  const bool recorded = engine::TakeRecorded();
  if (recorded && engine::TakeOn && Take()) Take()->FormShow();
  return recorded;
}

void FreeRecordedList() {
  if (!engine::TakeOn) engine::ClearTake();
}

}  // namespace shell
