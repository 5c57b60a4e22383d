/*
 * Lists MIDI events in a tree widget, copying their texts first and then adding one row at a time.
 * The event loop runs between rows, so the window can be cleared, refilled or destroyed while
 * show_events is still on the stack. The counter fill_ and a QPointer to the window tell the loop
 * when that has happened, and it then stops without touching the list.
 */
#include "shell/MidiEventList.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cstddef>

#include "engine/MidiEvents.h"

namespace shell {

namespace {

QString Latin1(const std::string& text) {
  // Latin-1 turns every byte into one character, so bytes that are not valid UTF-8 still show.
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

TMidiEventList::TMidiEventList(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("MIDI_Container");
  setWindowTitle("List of MIDI events");
  resize(560, 420);

  Event_View = new QTreeWidget(this);
  Event_View->setObjectName("Event_View");
  Event_View->setRootIsDecorated(false);
  Event_View->setUniformRowHeights(true);
  Event_View->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList captions;
  for (const char* c : kColumns) captions << c;
  Event_View->setHeaderLabels(captions);
  Event_View->header()->setStretchLastSection(true);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  Progress = new QProgressBar(Panel1);
  Progress->setObjectName("Progress");
  Progress->setTextVisible(false);
  auto* panelLayout = new QVBoxLayout(Panel1);
  panelLayout->setContentsMargins(4, 4, 4, 4);
  panelLayout->addWidget(Progress);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Event_View, 1);
  layout->addWidget(Panel1);
}

TMidiEventList::~TMidiEventList() {
  ++fill_;
}

void TMidiEventList::clear() {
  ++fill_;
  Event_View->clear();
}

void TMidiEventList::show_events(const engine::TMIDI_Container& container) {
  clear();
  // Taken after clear(), which raises fill_ itself; a number taken earlier would end this fill at
  // its first row.
  const std::uint64_t fill = fill_;
  // The rows, taken while the container is certainly there.
  std::vector<QStringList> rows;
  rows.reserve(container.get_size());
  for (const auto& e : container)
    rows.push_back({Latin1(e->get_text_time()), Latin1(e->get_text_channel()), Latin1(e->get_text_event()),
                    Latin1(e->get_text_data_byte1()), Latin1(e->get_text_data_byte2()),
                    Latin1(e->get_text_text())});
  // One above the row count, so an empty container gives the range 0 to 1; a range of 0 to 0 would
  // turn the bar into a busy indicator.
  const std::size_t top = rows.size() + 1;
  Progress->setRange(0, static_cast<int>(std::min<std::size_t>(top, INT_MAX)));
  Progress->setValue(0);
  QPointer<TMidiEventList> self(this);
  QCoreApplication::processEvents();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The pointer is tested first because fill_ is gone with the window.
    if (!self || fill_ != fill) return;  // closed, or a newer fill took over
    Event_View->addTopLevelItem(new QTreeWidgetItem(rows[i]));
    Progress->setValue(static_cast<int>(std::min<std::size_t>(i, INT_MAX)));
    QCoreApplication::processEvents();
  }
}

void TMidiEventList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (event->spontaneous()) return;  // restored from the task bar: the list stands
  if (engine::MIDI_Container) show_events(*engine::MIDI_Container);
}

}  // namespace shell
