// The container's window "List of MIDI events": its columns, one row per
// event in the container's order, the progress bar, and a fill that survives
// the container being replaced while it runs.

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QProgressBar>
#include <QTimer>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "engine/MidiEvents.h"
#include "shell/MidiEventList.h"

namespace {

using engine::TMIDI_Container;

std::vector<std::string> Row(const QTreeWidget& view, int row) {
  std::vector<std::string> out;
  const QTreeWidgetItem* item = view.topLevelItem(row);
  for (int c = 0; c < view.columnCount(); ++c) out.push_back(item ? item->text(c).toStdString() : "?");
  return out;
}

struct ContainerScope {
  ContainerScope() { engine::MIDI_Container.reset(); }
  ~ContainerScope() { engine::MIDI_Container.reset(); }
};

TEST(MidiEventList, ShowingListsTheCurrentContainerRowByRow) {
  ContainerScope scope;
  TMIDI_Container& song = engine::NewMidiContainer();
  // Appended at 0, 5, 5, 3: listed at 0, 3, 5, 5, the fives in arrival order.
  song.append_event(std::make_unique<engine::TNote_On>(0, 1, 0x90, 60, 100));
  song.append_event(std::make_unique<engine::TNote_On>(5, 2, 0xB0, 7, 90));
  song.append_event(std::make_unique<engine::TNote_On>(5, 2, 0x80, 61, 0));
  song.append_event(std::make_unique<engine::TPatch>(3, 3, 0xC0, 5));
  song.append_event(std::make_unique<engine::TMeta_Text_Event>(6, 1, 0x05, "Verse one"));
  song.append_event(std::make_unique<engine::TSys_Event>(7, std::string("\x43\x10\x4C\xF7")));

  shell::TMidiEventList list;
  EXPECT_EQ(list.windowTitle(), "List of MIDI events");
  EXPECT_FALSE(list.isVisible());  // made hidden
  ASSERT_EQ(list.Event_View->columnCount(), 6);
  const std::vector<std::string> captions{"Time", "Channel", "Event", "Byte 1", "Byte 2", "Text"};
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(list.Event_View->headerItem()->text(c).toStdString(), captions[static_cast<std::size_t>(c)]);
  EXPECT_EQ(list.Progress->parentWidget(), list.Panel1);
  EXPECT_EQ(list.Event_View->topLevelItemCount(), 0);

  list.show();
  ASSERT_EQ(list.Event_View->topLevelItemCount(), 6);
  using R = std::vector<std::string>;
  EXPECT_EQ(Row(*list.Event_View, 0), (R{"0", "1", "144", "60", "100", ""}));
  EXPECT_EQ(Row(*list.Event_View, 1), (R{"3", "3", "194", "5", "0", ""}));  // program 5 on channel 3
  EXPECT_EQ(Row(*list.Event_View, 2), (R{"5", "2", "177", "7", "90", ""}));
  EXPECT_EQ(Row(*list.Event_View, 3), (R{"5", "2", "129", "61", "0", ""}));
  // A meta text: FF, its type, its length, its text.
  EXPECT_EQ(Row(*list.Event_View, 4), (R{"6", "1", "255", "5", "9", "Verse one"}));
  EXPECT_EQ(Row(*list.Event_View, 5), (R{"7", "1", "255", "240", "4", "\x43\x10\x4C\xC3\xB7"}));
  // The progress bar ran to the last row's index, in a range of size + 1.
  EXPECT_EQ(list.Progress->minimum(), 0);
  EXPECT_EQ(list.Progress->maximum(), 7);
  EXPECT_EQ(list.Progress->value(), 5);

  // Shown again (hidden meanwhile), it lists the container as it is now.
  list.hide();
  song.append_event(std::make_unique<engine::TNote_On>(9, 16, 0xE0, 0, 64));
  list.show();
  ASSERT_EQ(list.Event_View->topLevelItemCount(), 7);
  EXPECT_EQ(Row(*list.Event_View, 6), (R{"9", "16", "239", "0", "64", ""}));

  // Without a current container the list stays empty.
  list.hide();
  engine::MIDI_Container.reset();
  list.clear();
  list.show();
  EXPECT_EQ(list.Event_View->topLevelItemCount(), 0);
}

// The window lets the window system work after every row: when an open
// replaces the container meanwhile and lists the new one, the first fill
// stops and the list shows the new container alone.
TEST(MidiEventList, AFillEndsWhenANewOneStarts) {
  ContainerScope scope;
  TMIDI_Container& first = engine::NewMidiContainer();
  for (int i = 0; i < 200; ++i) first.append_event(std::make_unique<engine::TNote_On>(i, 1, 0x90, 60, 1));
  shell::TMidiEventList list;
  bool replaced = false;
  QTimer::singleShot(0, &list, [&] {
    TMIDI_Container& second = engine::NewMidiContainer();  // frees the first container
    second.append_event(std::make_unique<engine::TPatch>(0, 10, 0xC0, 33));
    replaced = true;
    list.show_events(second);
  });
  list.show();
  EXPECT_TRUE(replaced);
  ASSERT_EQ(list.Event_View->topLevelItemCount(), 1);
  EXPECT_EQ(Row(*list.Event_View, 0), (std::vector<std::string>{"0", "10", "201", "33", "0", ""}));
}

}  // namespace
