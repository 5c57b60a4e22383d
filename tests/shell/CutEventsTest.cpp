// The cut-events dialogs: the parts offered, the filter buttons, the filter
// dialog, the cut pass over the working copy, and the cut mode ending with
// the window however it closes.

#include <QApplication>
#include <QCheckBox>
#include <QMouseEvent>
#include <functional>
#include <sstream>

#include "kit/KitButtonPanel.h"
#include "kit/KitFormExt.h"
#include "shell/CutEvents.h"
#include "tests/shell/MainFixture.h"
#include "tests/shell/ScriptedMainServices.h"
#include "tests/support/TestSupport.h"

using namespace shelltest;

namespace {

// A left click in the middle of a button.
void ClickOn(QWidget& w) {
  const QPointF at(w.width() / 2, w.height() / 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&w, &release);
}

// Part 1 and part 3 carry the same events: each controller a second time
// (the first goes into the set-up), a program change, notes, key and
// channel pressure and pitch bend; part 1's track has a text and a lyric.
std::string CutSong() {
  std::string part1, part3;
  for (const int channel : {0, 2}) {
    std::string& track = channel == 0 ? part1 : part3;
    const std::string c = std::to_string(channel);
    std::string first, second;
    for (const int cc : {0, 7, 10, 91, 93, 11, 84, 85}) {
      first += "0, Control_c, " + c + ", " + std::to_string(cc) + ", 1\n";
      second += "96, Control_c, " + c + ", " + std::to_string(cc) + ", 2\n";
    }
    track = first + "0, Program_c, " + c + ", 4\n" + second + "96, Program_c, " + c + ", 5\n" +
            "100, Note_on_c, " + c + ", 60, 90\n" + "110, Poly_aftertouch_c, " + c + ", 60, 20\n" +
            "120, Channel_aftertouch_c, " + c + ", 30\n" + "130, Pitch_bend_c, " + c + ", 9000\n" +
            "200, Note_off_c, " + c + ", 60, 0\n";
  }
  part1 = "0, Text_t, \"intro\"\n0, Lyric_t, \"la\"\n" + part1;
  return engine::testing::SongCsv({"0, Tempo, 500000", part1, part3});
}

// The midicsv lines of the working copy's channel messages of `channel`,
// without track and tick: "Control_c 7 2", "Program_c 5", ...
std::vector<std::string> ChannelEvents(const std::string& csv, int channel) {
  std::vector<std::string> out;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string track, tick, type, ch;
    std::getline(fields, track, ',');
    std::getline(fields, tick, ',');
    std::getline(fields, type, ',');
    type.erase(0, 1);
    if (!type.ends_with("_c")) continue;
    std::getline(fields, ch, ',');
    if (std::stoi(ch) != channel) continue;
    std::string rest, value;
    while (std::getline(fields, value, ',')) rest += value;
    out.push_back(type + rest);
  }
  return out;
}

class CutEventsTest : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", CutSong())));
    engine::Parte[3].Nome_Voice = "Strings";
    program = std::make_unique<maintest::ScriptedMainServices>(*main);
    program->execModal = [this](QDialog& dialog) {
      ++modals;
      if (auto* filter = dynamic_cast<shell::TEvent_filter*>(&dialog)) {
        filterParts.push_back(engine::Part_index_Filter);
        if (onFilter) onFilter(*filter);
      } else if (auto* cut = dynamic_cast<shell::TCut_event*>(&dialog)) {
        EXPECT_TRUE(engine::CutEventOn);
        if (onCut) onCut(*cut);
      }
      return dialog.result();
    };
    program->openHelp = [this](const std::string& page) { helpPages.push_back(page); };
  }
  void TearDown() override {
    program.reset();
    MainFixture::TearDown();
  }

  std::string WorkingCopyCsv() const { return testsupport::MidiToCsv(main->WorkingCopy()); }

  std::unique_ptr<maintest::ScriptedMainServices> program;
  std::function<void(shell::TCut_event&)> onCut;
  std::function<void(shell::TEvent_filter&)> onFilter;
  std::vector<int> filterParts;
  std::vector<std::string> helpPages;
  int modals = 0;
};

// Only the parts the song uses are offered, named after their voices; every
// filter starts from the defaults; the cut mode lasts while the window shows.
TEST_F(CutEventsTest, ShowOffersThePresentParts) {
  engine::Cut_filter[5].wheel = true;
  shell::TCut_event cut;
  cut.FormShow();
  EXPECT_TRUE(engine::CutEventOn);
  for (int n = 1; n <= 16; ++n) {
    SCOPED_TRACE(n);
    const bool present = n == 1 || n == 3;
    EXPECT_EQ(cut.ch[n - 1]->isEnabled(), present);
    EXPECT_FALSE(cut.ch[n - 1]->isChecked());
    EXPECT_EQ(engine::Cut_filter[n], shell::DefaultCutFilter());
  }
  EXPECT_EQ(cut.ch[2]->text(), "Channel 3 - Strings");
  EXPECT_EQ(cut.ch[3]->text(), "Channel 4");

  cut.Button1Click();
  EXPECT_TRUE(cut.ch[0]->isChecked());
  EXPECT_TRUE(cut.ch[2]->isChecked());
  EXPECT_FALSE(cut.ch[1]->isChecked());
  cut.Button2Click();
  EXPECT_FALSE(cut.ch[0]->isChecked());
  EXPECT_FALSE(cut.ch[2]->isChecked());

  cut.Button3Click();
  EXPECT_EQ(helpPages, std::vector<std::string>{"help/song.html"});
  cut.Button5Click();
  EXPECT_FALSE(engine::CutEventOn);
}

// Closing by the title bar (or Escape) ends the cut mode too, and the next
// open of a song is an ordinary open.
TEST_F(CutEventsTest, CloseBoxEndsTheCutMode) {
  onCut = [](shell::TCut_event& cut) { cut.close(); };
  shell::Cut_Events1Click(*main);
  EXPECT_EQ(modals, 1);
  EXPECT_FALSE(engine::CutEventOn);
}

// Filter buttons 8..1 belong to parts 1..8, 9..16 to parts 9..16; a button
// of an unticked part does nothing.
TEST_F(CutEventsTest, FilterButtonsOpenTheirPartsFilter) {
  const std::pair<int, int> buttons[] = {{8, 1}, {7, 2}, {1, 8}, {9, 9}, {16, 16}};
  for (const auto& [button, part] : buttons) EXPECT_EQ(shell::TCut_event::PartOfFilterButton(button), part);

  shell::TCut_event cut;
  // 22x16 glyph buttons standing on their own, beside no control.
  for (kit::TKitDockButton* b : cut.KitDockButton) {
    EXPECT_EQ(b->size(), QSize(22, 16));
    EXPECT_EQ(b->Control(), nullptr);
    EXPECT_FALSE(b->Glyph().Empty());
  }
  cut.FormShow();
  ClickOn(*cut.KitDockButton[5]);  // button 6: part 3, not ticked
  EXPECT_EQ(modals, 0);
  cut.ch[2]->setChecked(true);
  ClickOn(*cut.KitDockButton[5]);
  EXPECT_EQ(filterParts, std::vector<int>{3});
  ClickOn(*cut.KitDockButton[7]);  // button 8: part 1, not ticked
  EXPECT_EQ(modals, 1);
}

// The filter starts from the defaults; OK takes the part's kinds, and text,
// lyrics and System Exclusive for every part; Cancel keeps the defaults.
TEST_F(CutEventsTest, FilterDialog) {
  engine::Cut_filter.fill(shell::DefaultCutFilter());
  engine::Part_index_Filter = 2;
  engine::Cut_filter[2].wheel = true;
  engine::Cut_filter[2].Bank = false;
  shell::TEvent_filter filter;
  filter.FormShow();
  EXPECT_EQ(engine::Cut_filter[2], shell::DefaultCutFilter());
  for (QCheckBox* box : {filter.Bank, filter.Volume, filter.Pan, filter.Reverb, filter.Chorus,
                         filter.Expression, filter.Wha, filter.Program_ch})
    EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
  for (QCheckBox* box :
       {filter.Key_aft, filter.channel_aft, filter.wheel, filter.Text, filter.Lyrics, filter.SysEx})
    EXPECT_FALSE(box->isChecked()) << box->text().toStdString();

  filter.Pan->setChecked(false);
  filter.wheel->setChecked(true);
  filter.Lyrics->setChecked(true);
  filter.OkClick();
  EXPECT_EQ(filter.result(), QDialog::Accepted);
  EXPECT_FALSE(engine::Cut_filter[2].Pan);
  EXPECT_TRUE(engine::Cut_filter[2].wheel);
  for (int n = 1; n <= 16; ++n) {
    EXPECT_TRUE(engine::Cut_filter[n].Lyrics) << n;
    EXPECT_FALSE(engine::Cut_filter[n].Text) << n;
  }
  EXPECT_TRUE(engine::Cut_filter[3].Pan);  // other parts keep theirs

  engine::Part_index_Filter = 4;
  engine::Cut_filter[4].wheel = true;
  shell::TEvent_filter second;
  second.FormShow();
  second.wheel->setChecked(true);
  second.CancelClick();
  EXPECT_EQ(engine::Cut_filter[4], shell::DefaultCutFilter());
}

// Part 3 ticked, its filter left alone: its bank, volume, pan, reverb,
// chorus, expression, wah and program changes go; notes, pressure and pitch
// bend stay; part 1 keeps everything. The player has the new working copy and
// the song is marked.
TEST_F(CutEventsTest, CutPassWithTheDefaultFilter) {
  const std::string before = WorkingCopyCsv();
  const auto part1 = ChannelEvents(before, 0);
  ASSERT_EQ(ChannelEvents(before, 2), part1);
  ASSERT_GE(part1.size(), 14u) << before;  // the second controllers and program change, notes, ...
  const std::string title = Title();

  onCut = [](shell::TCut_event& cut) {
    cut.ch[2]->setChecked(true);
    cut.Button4Click();
  };
  shell::Cut_Events1Click(*main);

  const std::string after = WorkingCopyCsv();
  EXPECT_EQ(ChannelEvents(after, 0), part1) << after;
  EXPECT_EQ(ChannelEvents(after, 2),
            (std::vector<std::string>{"Note_on_c 60 90", "Poly_aftertouch_c 60 20", "Channel_aftertouch_c 30",
                                      "Pitch_bend_c 9000", "Note_on_c 60 0"}))
      << after;
  EXPECT_NE(after.find("Lyric_t"), std::string::npos) << after;
  EXPECT_TRUE(engine::Cut_event_flag[3]);
  EXPECT_FALSE(engine::Cut_event_flag[1]);
  EXPECT_FALSE(engine::CutEventOn);
  EXPECT_FALSE(engine::Keep_event);
  EXPECT_FALSE(engine::FPlay_first);
  EXPECT_TRUE(engine::fsMidifileOpen);
  EXPECT_TRUE(main->MidiData1.Active());
  EXPECT_TRUE(main->TrackOutputs1.Active());
  EXPECT_EQ(engine::Present_Channel[3], 1);
  for (int n = 1; n <= 16; ++n) EXPECT_EQ(engine::Display_Dinamic_Bar[n], 0) << n;
  EXPECT_TRUE(engine::fsMidifileModify);
  EXPECT_EQ(Title(), title + "*");
}

// Lyrics ticked in part 2's filter cut the lyrics of every track; texts stay.
TEST_F(CutEventsTest, LyricsOfPartTwoCutEverywhere) {
  onFilter = [](shell::TEvent_filter& filter) {
    filter.Lyrics->setChecked(true);
    filter.OkClick();
  };
  onCut = [](shell::TCut_event& cut) {
    cut.Button2Click();
    // Part 2 is not in the song: its box is ticked the way "Select All" would.
    cut.ch[1]->setEnabled(true);
    cut.ch[1]->setChecked(true);
    ClickOn(*cut.KitDockButton[6]);  // button 7: part 2
    cut.Button4Click();
  };
  shell::Cut_Events1Click(*main);
  EXPECT_EQ(filterParts, std::vector<int>{2});
  const std::string after = WorkingCopyCsv();
  EXPECT_EQ(after.find("Lyric_t"), std::string::npos) << after;
  EXPECT_NE(after.find("Text_t, \"intro\""), std::string::npos) << after;
  EXPECT_EQ(ChannelEvents(after, 2), ChannelEvents(after, 0));  // no part's events cut
}

// Cancel at the save question: the song, its working copy and the player stay.
TEST_F(CutEventsTest, CancelledSaveQuestionLeavesTheSong) {
  engine::fsMidifileModify = true;
  const Bytes before = testsupport::ReadBytes(main->WorkingCopy());
  boxes.Answer(platform::IDCANCEL);
  bool closed = true;
  onCut = [&closed](shell::TCut_event& cut) {
    cut.ch[0]->setChecked(true);
    cut.Button4Click();
    closed = cut.result() == QDialog::Accepted;
    cut.Button5Click();
  };
  shell::Cut_Events1Click(*main);
  EXPECT_FALSE(closed);
  EXPECT_EQ(Count("Save changes to song.mid"), 1);
  EXPECT_EQ(testsupport::ReadBytes(main->WorkingCopy()), before);
  EXPECT_TRUE(main->MidiData1.Active());
  EXPECT_FALSE(engine::CutEventOn);
}

// The menu command does nothing without an open song.
TEST_F(CutEventsTest, NeedsAnOpenSong) {
  engine::fsMidifileOpen = false;
  shell::Cut_Events1Click(*main);
  EXPECT_EQ(modals, 0);
}

// Both dialogs carry the kit's form extension with their fixed sizes and
// maximised places; shown, each has that size, cannot be resized and
// everything fits.
TEST_F(CutEventsTest, BothDialogsKeepTheirSize) {
  shell::TCut_event cut;
  shell::TEvent_filter filter;
  struct Case {
    QDialog* dialog;
    kit::TKitForm* ext;
    const char* key;
    int width, height, x, y;
  };
  for (const Case& c : {Case{&cut, cut.KitForm1, "Cut_event", 437, 279, 333, 233},
                        Case{&filter, filter.KitForm1, "Event_filter", 506, 235, 298, 208}}) {
    SCOPED_TRACE(c.key);
    ASSERT_NE(c.ext, nullptr);
    EXPECT_EQ(c.ext->parent(), c.dialog);
    EXPECT_EQ(c.ext->IniKey(), c.key);
    EXPECT_EQ(c.ext->IniUse(), kit::TKitIniUse::ioNone);
    kit::TKitMinMaxInfo info{{1024, 768}, {-4, -4}, {112, 27}, {1032, 776}};
    c.ext->GetMinMaxInfo(info);
    EXPECT_EQ(info.MinTrackSize, (platform::Point{c.width, c.height}));
    EXPECT_EQ(info.MaxTrackSize, (platform::Point{c.width, c.height}));
    EXPECT_EQ(info.MaxSize, (platform::Point{c.width, c.height}));
    EXPECT_EQ(info.MaxPosition, (platform::Point{c.x, c.y}));

    c.dialog->show();
    const QSize shown = c.dialog->size();
    // The window takes its size (the window manager's frame comes around it).
    EXPECT_EQ(shown, QSize(c.width, c.height));
    EXPECT_EQ(c.dialog->minimumSize(), shown);
    EXPECT_EQ(c.dialog->maximumSize(), shown);
    c.dialog->resize(shown + QSize(120, 80));
    EXPECT_EQ(c.dialog->size(), shown);
    EXPECT_GE(shown.width(), c.dialog->minimumSizeHint().width());
    EXPECT_GE(shown.height(), c.dialog->minimumSizeHint().height());
    c.dialog->hide();
  }
}

}  // namespace
