// The form extension: size limits and the size question, the limits put on
// a shown window, placement strings, snapping, restoring on show, dropped
// files and the notifications sent as kit messages.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScreen>
#include <QTemporaryDir>
#include <QUrl>
#include <string>
#include <vector>

#include "kit/KitFormExt.h"
#include "kit/KitIniCtrl.h"

using namespace kit;
using platform::Point;
using platform::Rect;

namespace {

// A form that counts its own show handling.
class Form : public QWidget {
 public:
  // Counts show events that reach the form's own handler, so a test can tell that the extension's
  // hook passes each one on and does not trigger a second.
  int shows = 0;

 protected:
  void showEvent(QShowEvent*) override { ++shows; }
};

// A hooked extension on form.
TKitForm& Extend(QWidget& form) {
  // The form is the parent and deletes the extension with itself, so the returned reference is
  // valid for as long as the form lives.
  auto* ext = new TKitForm(&form);
  // The end of loading is what installs the hook. Every property a test sets afterwards therefore
  // acts on an extension that is already hooked.
  ext->BeginLoading();
  ext->EndLoading();
  return *ext;
}

// Packs a screen size into one message parameter, width in the low 16 bits and height above them.
// 1024 x 768 becomes 768 * 65536 + 1024 = 50332672.
std::intptr_t Screen(int w, int h) {
  return w | h << 16;
}

// A settings store in an INI file of its own.
struct Store {
  // Declared before the store, so the folder is destroyed after it and the INI file has a place to
  // live for the store's whole life.
  QTemporaryDir dir;
  TKitIniCtrl ini;
  Store() {
    ini.SetTarget(TKitIniTarget::itIniFile);
    // A fixed prefix adds nothing in front of the name, so the full path given below is used as it
    // stands.
    ini.SetIniPrefix(TKitPathPrefix::ppFixed);
    ini.SetIniFile(dir.path().toStdString() + "/forms.ini");
  }
};

}  // namespace

TEST(KitForm, CutEventsDialogAnswersItsFixedSizeAndMaximizedPlace) {
  QWidget form;
  TKitForm& ext = Extend(form);
  ext.SetIniKey("Cut_event");
  ext.SetTrackMinWidth(437);
  ext.SetTrackMinHeight(279);
  ext.SetTrackMaxWidth(437);
  ext.SetTrackMaxHeight(279);
  ext.SetMaximizedWidth(437);
  ext.SetMaximizedHeight(279);
  ext.SetMaximizedPosX(333);
  ext.SetMaximizedPosY(233);
  // The order of the fields is maximized size, maximized position, smallest and largest track
  // size. All four start with values that differ from the settings, so each expectation shows a
  // replacement.
  TKitMinMaxInfo info{{1024, 768}, {-4, -4}, {112, 27}, {1032, 776}};
  ext.GetMinMaxInfo(info);
  EXPECT_EQ(info.MinTrackSize, (Point{437, 279}));
  EXPECT_EQ(info.MaxTrackSize, (Point{437, 279}));
  EXPECT_EQ(info.MaxSize, (Point{437, 279}));
  EXPECT_EQ(info.MaxPosition, (Point{333, 233}));

  // Values not set keep the system's; the events replace the limits.
  TKitForm& plain = Extend(*new QWidget(&form, Qt::Window));
  TKitMinMaxInfo sys{{1024, 768}, {-4, -4}, {112, 27}, {1032, 776}};
  // A position of 0 counts as not set, which is why the system's -4 survives in the check below.
  plain.SetMaximizedPosX(0);
  plain.GetMinMaxInfo(sys);
  EXPECT_EQ(sys.MaxPosition, (Point{-4, -4}));
  EXPECT_EQ(sys.MinTrackSize, (Point{112, 27}));
  // The handler changes two of its four references. Minimum height 27 and maximum width 1032 come
  // through untouched, and the maximum height of 20 is taken although it lies below that minimum.
  plain.OnTrackInfo = [](TKitForm&, int& minW, int&, int&, int& maxH) {
    minW = 10;
    maxH = 20;
  };
  plain.GetMinMaxInfo(sys);
  EXPECT_EQ(sys.MinTrackSize, (Point{10, 27}));
  EXPECT_EQ(sys.MaxTrackSize, (Point{1032, 20}));
  plain.SetEnabled(false);
  TKitMinMaxInfo off{{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  // A disabled extension leaves the structure as it came in, although its own limits are still
  // set.
  ext.SetEnabled(false);
  ext.GetMinMaxInfo(off);
  EXPECT_EQ(off.MaxPosition, (Point{1, 1}));
}

TEST(KitForm, ScreenFractionsFollowTheDisplay) {
  QWidget form;
  TKitForm& ext = Extend(form);
  // Fixes the known screen size so that the fractions do not depend on the machine. It is sent
  // before the handler is assigned, because the handler expects 800 x 600.
  KitSendMessage(&form, CM_KITFORMDISPLAYCHANGE, 32, Screen(1024, 768));
  int changes = 0;
  ext.OnDisplayChange = [&](TKitForm&, std::uint16_t w, std::uint16_t h, std::uint16_t depth) {
    ++changes;
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(depth, 16);
  };
  // A negative limit is a fraction of the screen: -2 is half the width, 1024 / 2 = 512, and -3 a
  // third of the height, 768 / 3 = 256. The property keeps the -2 and the effective value is
  // worked out again at each display change, giving 400 and 200 later.
  ext.SetTrackMaxWidth(-2);
  ext.SetTrackMaxHeight(-3);
  EXPECT_EQ(ext.TrackMaxWidth(), -2);
  EXPECT_EQ(ext.EffectiveTrackInfo().MaxWidth, 512);
  EXPECT_EQ(ext.EffectiveTrackInfo().MaxHeight, 256);
  KitSendMessage(&form, CM_KITFORMDISPLAYCHANGE, 16, Screen(800, 600));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(ext.EffectiveTrackInfo().MaxWidth, 400);
  EXPECT_EQ(ext.EffectiveTrackInfo().MaxHeight, 200);

  // A maximum beyond the screen is cut to it and lowers a larger minimum.
  ext.SetTrackMaxWidth(1000);
  // 900 is accepted because it is below the maximum of 1000 as set. The display message then cuts
  // the maximum to 800, and the minimum has to follow it down from 900 to 800.
  ext.SetTrackMinWidth(900);
  KitSendMessage(&form, CM_KITFORMDISPLAYCHANGE, 16, Screen(800, 600));
  EXPECT_EQ(ext.EffectiveTrackInfo().MaxWidth, 800);
  EXPECT_EQ(ext.EffectiveTrackInfo().MinWidth, 800);
}

TEST(KitForm, ContradictoryAndOutOfRangeValuesAreRefused) {
  QWidget form;
  TKitForm& ext = Extend(form);
  ext.SetTrackMaxWidth(500);
  // A refused value raises nothing; the property just keeps what it had, here 0 for no limit. The
  // check works in both directions, so the order in which a pair is set decides which of the two
  // is refused.
  ext.SetTrackMinWidth(600);  // above the maximum
  EXPECT_EQ(ext.TrackMinWidth(), 0);
  EXPECT_EQ(ext.EffectiveTrackInfo().MinWidth, 0);
  ext.SetTrackMinHeight(300);
  ext.SetTrackMaxHeight(200);  // below the minimum
  EXPECT_EQ(ext.TrackMaxHeight(), 0);
  ext.SetTrackMaxHeight(0);  // 0 is never a contradiction
  ext.SetMaximizedWidth(-101);
  EXPECT_EQ(ext.MaximizedWidth(), 0);
  // Index 8 holds no value: writing to it is ignored and reading it gives 0.
  ext.SetInteger(8, 5);
  EXPECT_EQ(ext.GetInteger(8), 0);
}

TEST(KitForm, ShownWindowIsBroughtWithinItsLimits) {
  // The limits are outer sizes: the frame is added to the client size.
  struct Case {
    int clientWidth;
    int expectedOuterWidth;  // 0: unchanged
  };
  // With limits of 200 and 300, a client width of 400 is cut to an outer 300 and 100 is widened to
  // an outer 200. 250 plus a frame of less than 50 already fits and must stay as it is.
  for (const Case c : {Case{400, 300}, Case{100, 200}, Case{250, 0}}) {
    Form form;
    form.resize(c.clientWidth, 150);
    TKitForm& ext = Extend(form);
    ext.SetTrackMinWidth(200);
    ext.SetTrackMaxWidth(300);
    form.show();
    // The frame is measured after the show, when the platform has set it. The checks hold for a
    // frame of any width, including none.
    const int frame = form.frameGeometry().width() - form.width();
    EXPECT_EQ(form.frameGeometry().width(),
              c.expectedOuterWidth ? c.expectedOuterWidth : c.clientWidth + frame)
        << c.clientWidth;
    EXPECT_EQ(form.height(), 150);
    // The outer limits are on the window now, less the frame.
    EXPECT_EQ(form.minimumWidth(), 200 - frame);
    EXPECT_EQ(form.maximumWidth(), 300 - frame);
    // The size was changed while the window was being shown, yet the form must see a single show
    // event.
    EXPECT_EQ(form.shows, 1);
  }
}

TEST(KitForm, AWindowThatCannotBeResizedKeepsItsClientSize) {
  Form form;
  form.resize(429, 252);  // the client size inside a 437 x 279 frame
  TKitForm& ext = Extend(form);
  // Equal minimum and maximum in both directions mean a fixed window. Here the client size wins:
  // it is kept and becomes both Qt limits, whatever frame the platform really draws, instead of
  // being worked out as the outer size less the frame.
  ext.SetTrackMinWidth(437);
  ext.SetTrackMaxWidth(437);
  ext.SetTrackMinHeight(279);
  ext.SetTrackMaxHeight(279);
  form.show();
  EXPECT_EQ(form.size(), QSize(429, 252));
  EXPECT_EQ(form.minimumSize(), QSize(429, 252));
  EXPECT_EQ(form.maximumSize(), QSize(429, 252));
}

TEST(KitForm, MultipleDocumentChildLimitsItsSubWindow) {
  QMdiArea area;
  area.resize(900, 700);
  auto* child = new QWidget;
  child->resize(400, 150);
  // The area wraps the child in a sub window, which is the frame the user resizes. The child is
  // placed in it before the extension is made, so that it is already a multiple document child
  // when the hook goes in.
  QMdiSubWindow* sub = area.addSubWindow(child);
  TKitForm& ext = Extend(*child);
  ext.SetTrackMinWidth(457);
  ext.SetTrackMaxWidth(457);
  ext.SetTrackMinHeight(264);
  ext.SetTrackMaxHeight(279);
  ext.SetMaximizedHeight(264);
  area.show();
  sub->show();
  // A sub window's size includes its own frame, so the outer limits go onto it unchanged, with
  // nothing taken off as is done for a top-level window.
  EXPECT_EQ(sub->minimumHeight(), 264);
  EXPECT_EQ(sub->maximumHeight(), 279);
  EXPECT_GE(sub->height(), 264);
  EXPECT_EQ(sub->minimumWidth(), sub->maximumWidth());
}

TEST(KitForm, PlacementStrings) {
  TKitWindowPlacement p;
  // The string starts with the fixed mark 200, followed by two numbers and the left, top, right
  // and bottom edges. The last two are edges and not a size: 10 to 310 is a width of 300.
  ASSERT_TRUE(KitPlacementFromString("200,2,3,10,20,310,220", p));
  EXPECT_EQ(p, (TKitWindowPlacement{2, 3, Rect(10, 20, 310, 220)}));
  EXPECT_EQ(KitPlacementToString(p), "200,2,3,10,20,310,220");
  const TKitWindowPlacement kept = p;
  // Wrong mark, a field too few, a field too many, a word, a fraction and an empty string. Each
  // must leave the output untouched, so a caller can keep its old placement after a failure.
  for (const char* bad : {"100,0,1,10,20,310,220", "200,0,1,10,20,310", "200,0,1,10,20,310,220,5",
                          "200,0,1,x,20,310,220", "200,0,1,10,20,3.5,220", ""}) {
    EXPECT_FALSE(KitPlacementFromString(bad, p)) << bad;
    EXPECT_EQ(p, kept) << bad;
  }
  // The rectangle is shifted and keeps its size. 1100 is 76 beyond 1024, so the left edge goes
  // from 900 to 824; 800 is 32 beyond 768, so the top goes from 700 to 668.
  EXPECT_EQ(KitKeepOnScreen(Rect(900, 500, 1100, 700), {1024, 768}), Rect(824, 500, 1024, 700));
  EXPECT_EQ(KitKeepOnScreen(Rect(10, 700, 110, 800), {1024, 768}), Rect(10, 668, 110, 768));
}

TEST(KitForm, BadPlacementCentresAndReportsNoData) {
  for (const char* bad : {"100,0,1,10,20,310,220", "200,0,1,ten,20,310,220"}) {
    QWidget form;
    form.resize(200, 100);
    // A starting place away from the centre, so that the position check shows a real move.
    form.move(5, 5);
    TKitForm& ext = Extend(form);
    ext.SetOptions({TKitFormOption::foAutoShow, TKitFormOption::foAutoCenter});
    int noData = 0;
    ext.OnNoRestoreData = [&](TKitForm&) { ++noData; };
    // Setting the string applies it at once, with no store and no show needed. The event must
    // therefore have come by the next line.
    ext.SetIniString(bad);
    EXPECT_EQ(noData, 1) << bad;
    const QSize s = form.screen()->geometry().size();
    EXPECT_EQ(form.pos(), QPoint((s.width() - 200) / 2, (s.height() - 100) / 2)) << bad;
  }
}

TEST(KitForm, GoodPlacementIsAppliedByOption) {
  struct Case {
    TKitFormIniSaveOptions options;
    QRect expected;
  };
  using enum TKitFormIniSaveOption;
  // The string used below describes position 30, 40 and size 300 x 200. Whatever the options leave
  // out stays at the form's own 5, 6 or 120 x 80.
  const Case cases[] = {
      {{soPos, soSize, soState}, QRect(30, 40, 300, 200)},
      {{soPos}, QRect(30, 40, 120, 80)},
      {{soSize}, QRect(5, 6, 300, 200)},
  };
  for (const Case& c : cases) {
    QWidget form;
    form.setGeometry(5, 6, 120, 80);
    TKitForm& ext = Extend(form);
    ext.SetIniSaveOptions(c.options);
    ext.SetIniString("200,0,1,30,40,330,240");
    EXPECT_EQ(form.geometry(), c.expected);
  }
  QWidget form;
  TKitForm& ext = Extend(form);
  const QSize s = form.screen()->geometry().size();
  // The rectangle is 100 wide and half of it lies beyond the right edge. It has to move left by 50
  // and keep its width. No save options are set here, so the starting ones cover both position and
  // size.
  ext.SetIniString("200,0,1," + std::to_string(s.width() - 50) + ",10," + std::to_string(s.width() + 50) +
                   ",110");
  EXPECT_EQ(form.geometry(), QRect(s.width() - 100, 10, 100, 100));  // moved back on screen
}

TEST(KitForm, SnapsToScreenEdgesUnlessAllowedOut) {
  struct Case {
    Point proposed;
    TKitAutoDockSides moveOut;
    Point expected;
  };
  using enum TKitAutoDockSide;
  // The window is 300 x 100. At x = 700 its right edge is at 1000, 24 short of 1024, so it snaps
  // to 724. At y = 700 its bottom is at 800, past 768, and it is pulled back to 668. A side listed
  // in the second field lets the window hang out there.
  const Case cases[] = {
      {{30, 100}, {}, {0, 100}},    {{-50, 100}, {}, {0, 100}},   {{-50, 100}, {adLeft}, {-50, 100}},
      {{700, 30}, {}, {724, 0}},    {{300, 700}, {}, {300, 668}}, {{300, 700}, {adBottom}, {300, 700}},
      {{300, 300}, {}, {300, 300}},
  };
  TKitAutoDockObject dock;
  for (const Case& c : cases) {
    dock.SetMoveOut(c.moveOut);
    EXPECT_EQ(dock.Snap(c.proposed, {300, 100}, {1024, 768}), c.expected)
        << c.proposed.x << "," << c.proposed.y;
  }
  // With the top as the one docking side, the left edge stays at 30 although the same distance was
  // snapped to 0 above.
  dock.SetSides({adTop});
  dock.SetMoveOut({});
  EXPECT_EQ(dock.Snap({30, 30}, {300, 100}, {1024, 768}), (Point{30, 0}));
}

TEST(KitForm, RestoreOnceReadsTheStoreOnlyAtTheFirstShow) {
  Store store;
  // The extension looks under its key in the section Common, so the value is put there before the
  // first show.
  store.ini.WriteString("Common", "Dlg", "200,0,1,20,30,220,130");
  Form form;
  TKitForm& ext = Extend(form);
  ext.SetIniUse(TKitIniUse::ioUseLink);
  ext.SetIniLink(&store.ini);
  ext.SetIniKey("Dlg");
  ext.SetOptions({TKitFormOption::foAutoShow, TKitFormOption::foRestoreOnce});
  form.show();
  EXPECT_EQ(form.geometry(), QRect(20, 30, 200, 100));
  EXPECT_TRUE(ext.Restored());
  form.hide();
  // Changed while the form is hidden. If the second show read the store again, the form would move
  // to 50, 60.
  store.ini.WriteString("Common", "Dlg", "200,0,1,50,60,250,160");
  form.show();
  EXPECT_EQ(form.geometry(), QRect(20, 30, 200, 100));
  EXPECT_EQ(form.shows, 2);

  // Without the option every show reads again.
  form.hide();
  ext.SetOptions({TKitFormOption::foAutoShow});
  form.show();
  EXPECT_EQ(form.geometry(), QRect(50, 60, 200, 100));
}

TEST(KitForm, PlacementColourAndFontAreStoredWhenTheFormGoes) {
  Store store;
  std::string expected;
  {
    // Held by pointer so that its destruction at the end of the block is the moment of storing.
    // The settings store is declared outside and outlives it.
    auto form = std::make_unique<QWidget>();
    TKitForm& ext = Extend(*form);
    ext.SetIniUse(TKitIniUse::ioUseLink);
    ext.SetIniLink(&store.ini);
    ext.SetIniKey("Dlg");
    ext.SetIniSaveOptions(
        {TKitFormIniSaveOption::soPos, TKitFormIniSaveOption::soSize, TKitFormIniSaveOption::soFont});
    // Left over from an earlier run, as it were. The save options do not include the colour, and
    // the entry has to be removed when the form goes, not kept.
    store.ini.WriteString("Common", "DlgColor", "clRed");
    form->setGeometry(40, 50, 160, 90);
    form->show();
    form->move(60, 70);
    // Moving a window places its frame while the geometry describes the client area, so the
    // expected text is built from the geometry and not from 60, 70.
    const QRect g = form->geometry();
    expected = "200,0,1," + std::to_string(g.x()) + "," + std::to_string(g.y()) + "," +
               std::to_string(g.x() + 160) + "," + std::to_string(g.y() + 90);
  }
  EXPECT_EQ(store.ini.ReadString("Common", "Dlg", ""), expected);
  EXPECT_EQ(store.ini.ReadString("Common", "DlgColor", "gone"), "gone");
  EXPECT_NE(store.ini.ReadString("Common", "DlgFont", ""), "");

  // Nothing is stored without a store.
  Store empty;
  {
    QWidget form;
    TKitForm& ext = Extend(form);
    // A linked store is asked for but none is given, so the form must be shown and destroyed
    // without writing anywhere.
    ext.SetIniUse(TKitIniUse::ioUseLink);
    form.show();
  }
  EXPECT_EQ(empty.ini.ReadString("Common", "Form", "none"), "none");
}

TEST(KitForm, DroppedFilesOfAnyLengthAreHandedOnInTheirCase) {
  QWidget form;
  TKitForm& ext = Extend(form);
  ext.SetAcceptFiles(true);
  EXPECT_TRUE(form.acceptDrops());
  ext.SetCharCase(TKitCharCase::ccUpperCase);
  std::vector<std::string> got;
  int count = 0;
  ext.OnFMDragDrop = [&](TKitForm&, int n, int x, int y, const std::vector<std::string>& names) {
    count = n;
    got = names;
    EXPECT_EQ(x, 12);
    EXPECT_EQ(y, 34);
  };
  // 309 characters, to show that no fixed buffer length cuts a name. Upper casing these letters
  // does not change their number, so the sizes can be compared.
  const std::string longName = "/tmp/" + std::string(300, 'a') + ".mid";
  // Both events below hold just a pointer to this data, so it has to live until the drop has been
  // delivered.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/tmp/song.mid"), QUrl::fromLocalFile(QString::fromStdString(longName))});
  // A drop goes to the window that accepted the drag's entry.
  QDragEnterEvent enter(QPoint(12, 34), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(12, 34), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "/TMP/SONG.MID");
  EXPECT_EQ(got[1].size(), longName.size());
  ext.SetAcceptFiles(false);
  EXPECT_FALSE(form.acceptDrops());
}

TEST(KitForm, NotificationsReachTheirEvents) {
  QWidget form;
  TKitForm& ext = Extend(form);
  // Captured by reference, so the same handler answers differently once this is cleared.
  bool refuse = true;
  std::vector<std::string> seen;
  ext.OnAPMSuspendRequest = [&](TKitForm&, bool& cancel) { cancel = refuse; };
  ext.OnAPMResume = [&](TKitForm&) { seen.push_back("resume"); };
  ext.OnAPMCriticalResume = [&](TKitForm&) { seen.push_back("critical"); };
  ext.OnIniChange = [&](TKitForm&, const std::string& s) { seen.push_back("ini " + s); };
  // A power message with 1 asks whether the machine may suspend: -1 answers no and 0 yes. The
  // values 2 and 3 announce a normal and a critical resume and go to separate events.
  EXPECT_EQ(KitSendMessage(&form, CM_KITFORMPOWER, 1), -1);
  refuse = false;
  EXPECT_EQ(KitSendMessage(&form, CM_KITFORMPOWER, 1), 0);
  KitSendMessage(&form, CM_KITFORMPOWER, 2);
  KitSendMessage(&form, CM_KITFORMPOWER, 3);
  const char* section = "Windows";
  // The section name travels as a bare pointer. That works because the message is handled before
  // the call returns.
  KitSendMessage(&form, CM_KITFORMINICHANGE, 0, reinterpret_cast<std::intptr_t>(section));
  EXPECT_EQ(seen, (std::vector<std::string>{"resume", "critical", "ini Windows"}));

  std::vector<int> sizes;
  ext.OnSize = [&](TKitForm&, std::uint16_t w, std::uint16_t h, std::uint16_t) { sizes = {w, h}; };
  // Qt holds back the resize event of a hidden widget until it is shown, so the event is checked
  // after the show. The size reported is the client size.
  form.resize(123, 45);
  form.show();
  EXPECT_EQ(sizes, (std::vector<int>{123, 45}));
}
