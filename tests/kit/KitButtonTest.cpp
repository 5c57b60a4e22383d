// Glyphs and the windowless buttons: the frame count of a strip, the frames
// a glyph makes for each state and the shared frame lists, the stock glyphs,
// the face insets, and the button's state machine (groups, press and
// release, repeated click, mouse-over on an inactive document window).

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitButtons.h"
#include "kit/KitClass.h"
#include "kit/KitCont.h"
#include "platform/gui/Bitmap.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using platform::Bitmap;
using platform::Colour;
using platform::Point;
using platform::Rect;
using B = TKitButtonState;
namespace colors = platform::colors;

// Alt plus `key` typed into the active window `w`, as the window system
// delivers it: the shortcut map is asked first, then the focus widget.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

// A strip of n square frames of size h, frame i filled with a colour of its
// own around a one-pixel transparent (fuchsia) border.
const Colour kFrameColours[5] = {colors::Red, colors::Lime, colors::Blue, colors::Yellow, colors::Aqua};
Bitmap Strip(int n, int h) {
  Bitmap b(n * h, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < n * h; ++x) {
      const int fx = x % h;
      const bool border = fx == 0 || y == 0 || fx == h - 1 || y == h - 1;
      b.setPixel(x, y, border ? colors::Fuchsia : kFrameColours[(x / h) % 5]);
    }
  b.setTransparentColor(colors::Fuchsia);
  return b;
}

// The centre pixel of a made frame.
Colour FrameCentre(TKitGlyph& g, B state) {
  const int index = g.GetButtonGlyph(state);
  if (index < 0) return colors::None;
  const Rect r = g.GlyphList()->GetImageRect(index);
  return g.GlyphList()->GetImageBitmap().pixel(r.left + r.width() / 2, r.top + r.height() / 2);
}

void Press(QWidget& w, int x, int y) {
  QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}
void Move(QWidget& w, int x, int y) {
  QMouseEvent e(QEvent::MouseMove, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::NoButton, Qt::LeftButton,
                Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}
void Release(QWidget& w, int x, int y) {
  QMouseEvent e(QEvent::MouseButtonRelease, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &e);
}
void ClickAt(QWidget& w, int x = 5, int y = 5) {
  Press(w, x, y);
  Release(w, x, y);
}

// The drum-remix family selector's ten captions.
const char* const kFamilies[10] = {"Beat",  "Dance",     "Party",        "Folk",       "Swing",
                                   "Latin", "Pop&&Funk", "Ori./Countr.", "Rock&&Soul", "Rock&&Roll"};

// Ten integrated speed buttons in group 1 on one parent; clicks counted
// per button.
struct Group {
  QWidget parent;
  std::vector<TKitSpeedButton*> buttons;
  std::vector<int> clicks = std::vector<int>(10, 0);
  Group() {
    parent.resize(60, 200);
    for (int i = 0; i < 10; ++i) {
      auto* b = new TKitSpeedButton(&parent);
      b->SetStyle(TKitUserButtonStyle::ubsIntegrated);
      b->SetGroupIndex(1);
      b->setText(kFamilies[i]);
      b->setBounds(0, 20 * i, 60, 20);
      // The pointer is never over a button after the release.
      b->CursorPos = [] { return Point{-1000, -1000}; };
      b->OnClick = [this, i](platform::Control&) { ++clicks[static_cast<std::size_t>(i)]; };
      buttons.push_back(b);
    }
  }
  int Down() const {
    int n = 0;
    for (auto* b : buttons) n += b->Pressed() ? 1 : 0;
    return n;
  }
};

}  // namespace

// ---- Glyphs

TEST(KitGlyph, FrameCountFollowsTheStripShape) {
  struct Case {
    int w, h, frames;
  } const cases[] = {{64, 16, 4}, {112, 16, 1}, {16, 16, 1}, {80, 16, 5}, {96, 16, 1}};
  for (const auto& c : cases) {
    TKitGlyph g;
    g.SetGlyph(Bitmap(c.w, c.h));
    EXPECT_EQ(g.NumGlyphs(), c.frames) << c.w << "x" << c.h;
  }
  // A strip that is no whole multiple keeps the count it had.
  TKitGlyph g;
  g.SetNumGlyphs(3);
  g.SetGlyph(Bitmap(50, 16));
  EXPECT_EQ(g.NumGlyphs(), 3);
}

TEST(KitGlyph, EachStateTakesItsOwnFrameOrFrameZero) {
  TKitGlyph g;
  g.SetGlyph(Strip(5, 12));
  ASSERT_EQ(g.NumGlyphs(), 5);
  EXPECT_EQ(FrameCentre(g, B::bsUp), colors::Red);
  EXPECT_EQ(FrameCentre(g, B::bsDisabledUp), colors::Lime);
  EXPECT_EQ(FrameCentre(g, B::bsMouseOver), colors::Blue);
  EXPECT_EQ(FrameCentre(g, B::bsOptionSet), colors::Yellow);
  EXPECT_EQ(FrameCentre(g, B::bsDown), colors::Aqua);
  // Disabled down shows the disabled frame; the states past the strip the up
  // frame.
  EXPECT_EQ(g.GetButtonGlyph(B::bsDisabledDown), g.GetButtonGlyph(B::bsDisabledUp));
  EXPECT_EQ(FrameCentre(g, B::bsDragOver), colors::Red);

  // One frame: mouse-over, set and down show frame 0; a frame is made once.
  TKitGlyph one;
  one.SetGlyph(Strip(1, 12));
  const int down = one.GetButtonGlyph(B::bsDown);
  EXPECT_EQ(FrameCentre(one, B::bsDown), colors::Red);
  EXPECT_EQ(one.GetButtonGlyph(B::bsDown), down);
  EXPECT_EQ(TKitGlyph().GetButtonGlyph(B::bsUp), -1);
}

TEST(KitGlyph, WithoutADisabledFrameTheDisabledLookIsEmbossed) {
  TKitGlyph g;
  g.SetGlyph(Strip(1, 12));
  const int index = g.GetButtonGlyph(B::bsDisabledUp);
  ASSERT_GE(index, 0);
  const Rect r = g.GlyphList()->GetImageRect(index);
  const Bitmap& img = g.GlyphList()->GetImageBitmap();
  // The glyph's own pixels in shadow, the highlight one pixel right and
  // down; the transparent border masked out.
  EXPECT_EQ(img.pixel(r.left + 5, r.top + 5), platform::ResolveRgb(colors::BtnShadow));
  EXPECT_EQ(img.pixel(r.left + 11, r.top + 11), platform::ResolveRgb(colors::BtnHighlight));
  EXPECT_EQ(g.GlyphList()->GetImageMaskBitmap().pixel(r.left, r.top), colors::White);
  EXPECT_EQ(g.GlyphList()->GetImageMaskBitmap().pixel(r.left + 5, r.top + 5), colors::Black);
}

TEST(KitGlyph, ExplorerStyleShowsAGreyUpFrame) {
  TKitGlyph g;
  g.SetGlyph(Strip(1, 12));
  g.SetStyle(TKitGlyphStyle::gsExplorer);
  const Colour up = FrameCentre(g, B::bsUp);
  EXPECT_NE(up, colors::Red);
  EXPECT_EQ(platform::RedOf(up), platform::GreenOf(up));
  EXPECT_EQ(FrameCentre(g, B::bsMouseOver), colors::Red);
}

TEST(KitGlyph, GlyphsOfOneSizeShareAListAndFreeTheirSlots) {
  {
    TKitGlyph a, b, c;
    a.SetGlyph(Strip(1, 12));
    b.SetGlyph(Strip(2, 12));
    c.SetGlyph(Strip(1, 9));
    a.GetButtonGlyph(B::bsUp);
    b.GetButtonGlyph(B::bsUp);
    b.GetButtonGlyph(B::bsDisabledUp);
    c.GetButtonGlyph(B::bsUp);
    ASSERT_NE(KitGlyphCache(), nullptr);
    EXPECT_EQ(a.GlyphList(), b.GlyphList());
    EXPECT_NE(a.GlyphList(), c.GlyphList());
    EXPECT_EQ(KitGlyphCache()->Count(), 2);
    EXPECT_EQ(a.GlyphList()->UsedCount(), 3);

    // Re-initialising frees a's slot; the next frame reuses it.
    TKitGlyphList* list = a.GlyphList();
    const int slot = a.GetButtonGlyph(B::bsUp);
    a.Init();
    EXPECT_EQ(list->UsedCount(), 2);
    EXPECT_EQ(b.GetButtonGlyph(B::bsDown), slot);
    const int count = list->Count();
    b.GetButtonGlyph(B::bsMouseOver);  // frame 0 again for b, but a slot of its own
    EXPECT_EQ(list->Count(), count + 1);

    c.Init();  // its list is empty now and goes
    EXPECT_EQ(KitGlyphCache()->Count(), 1);
  }
  // The last glyph took the cache with it.
  EXPECT_EQ(KitGlyphCache(), nullptr);
}

// ---- Stock glyphs and insets

TEST(KitStockGlyphs, EightCellsOfOurOwnArtwork) {
  const Bitmap& strip = KitStockGlyphStrip();
  EXPECT_EQ(strip.width(), 104);
  EXPECT_EQ(strip.height(), 14);
  Bitmap folder;
  KitGetGlyphKind(folder, TKitGlyphKind::gkFolder);
  ASSERT_EQ(folder.width(), 13);
  ASSERT_EQ(folder.height(), 14);
  EXPECT_EQ(folder.transparentColor(), colors::Fuchsia);
  // The folder cell (index 2) moved to the left edge.
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 13; ++x) ASSERT_EQ(folder.pixel(x, y), strip.pixel(26 + x, y)) << x << "," << y;
  // Every cell draws something.
  for (int k = 1; k <= 8; ++k) {
    Bitmap b;
    KitGetGlyphKind(b, static_cast<TKitGlyphKind>(k));
    int ink = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < 13; ++x) ink += b.pixel(x, y) != colors::Fuchsia ? 1 : 0;
    EXPECT_GT(ink, 6) << k;
  }
  Bitmap untouched(3, 3);
  KitGetGlyphKind(untouched, TKitGlyphKind::gkCustom);
  EXPECT_EQ(untouched.width(), 3);
}

TEST(KitStockGlyphs, FaceInsetPerStyle) {
  using S = TKitUserButtonStyle;
  const std::pair<S, int> cases[] = {{S::ubsAutoDetect, 2},      {S::ubsWin31, 3},      {S::ubsWin40, 2},
                                     {S::ubsVesper, 2},          {S::ubsVesperFlat, 2}, {S::ubsFlat, 1},
                                     {S::ubsFlatUnColored, 1},   {S::ubsNavigator, 2},  {S::ubsExplorer, 1},
                                     {S::ubsExplorerColored, 1}, {S::ubsIntegrated, 2}};
  for (const auto& [style, inset] : cases)
    EXPECT_EQ(KitGetButtonBevel(style), inset) << static_cast<int>(style);
}

// ---- The state machine

TEST(KitSpeedButton, GroupClickSetsOneAndReleasesTheOther) {
  Group g;
  EXPECT_EQ(g.Down(), 0);
  ClickAt(*g.buttons[2]);
  EXPECT_TRUE(g.buttons[2]->Pressed());
  EXPECT_EQ(g.buttons[2]->State(), B::bsOptionSet);
  EXPECT_EQ(g.clicks[2], 1);

  ClickAt(*g.buttons[6]);
  EXPECT_TRUE(g.buttons[6]->Pressed());
  EXPECT_FALSE(g.buttons[2]->Pressed());
  EXPECT_EQ(g.buttons[2]->State(), B::bsUp);
  EXPECT_EQ(g.Down(), 1);
  EXPECT_EQ(g.clicks[6], 1);

  // The set button again: it stays set and fires no click.
  ClickAt(*g.buttons[6]);
  EXPECT_TRUE(g.buttons[6]->Pressed());
  EXPECT_EQ(g.buttons[6]->State(), B::bsOptionSet);
  EXPECT_EQ(g.clicks[6], 1);
  EXPECT_EQ(g.Down(), 1);
}

TEST(KitSpeedButton, PressMoveOutReleaseFiresNoClick) {
  Group g;
  ClickAt(*g.buttons[0]);
  ASSERT_TRUE(g.buttons[0]->Pressed());
  // The set button: press, leave, release.
  Press(*g.buttons[0], 5, 5);
  Move(*g.buttons[0], 90, 5);
  Release(*g.buttons[0], 90, 5);
  EXPECT_EQ(g.buttons[0]->State(), B::bsOptionSet);
  EXPECT_EQ(g.clicks[0], 1);
  // An up button: down while held, up again outside, no click, not set.
  Press(*g.buttons[3], 5, 5);
  EXPECT_EQ(g.buttons[3]->State(), B::bsDown);
  Move(*g.buttons[3], 90, 5);
  EXPECT_EQ(g.buttons[3]->State(), B::bsUp);
  Release(*g.buttons[3], 90, 5);
  EXPECT_EQ(g.buttons[3]->State(), B::bsUp);
  EXPECT_FALSE(g.buttons[3]->Pressed());
  EXPECT_EQ(g.clicks[3], 0);
  EXPECT_TRUE(g.buttons[0]->Pressed());
}

TEST(KitSpeedButton, PressedFromCodeAndAllowAllUp) {
  Group g;
  g.buttons[4]->SetPressed(true);
  EXPECT_EQ(g.buttons[4]->State(), B::bsOptionSet);
  g.buttons[5]->SetPressed(true);
  EXPECT_FALSE(g.buttons[4]->Pressed());
  // Without AllowAllUp a set button cannot be released; with it, it can,
  // and every member took the setting.
  g.buttons[5]->SetPressed(false);
  EXPECT_TRUE(g.buttons[5]->Pressed());
  g.buttons[5]->SetAllowAllUp(true);
  EXPECT_TRUE(g.buttons[1]->AllowAllUp());
  ClickAt(*g.buttons[5]);
  EXPECT_FALSE(g.buttons[5]->Pressed());
  EXPECT_EQ(g.Down(), 0);
  // Not grouped: never pressed.
  TKitSpeedButton lone;
  lone.SetPressed(true);
  EXPECT_FALSE(lone.Pressed());
}

TEST(KitSpeedButton, DisabledStates) {
  Group g;
  g.buttons[1]->SetPressed(true);
  g.buttons[1]->setEnabled(false);
  EXPECT_EQ(g.buttons[1]->State(), B::bsDisabledDown);
  g.buttons[2]->setEnabled(false);
  EXPECT_EQ(g.buttons[2]->State(), B::bsDisabledUp);
  ClickAt(*g.buttons[2]);
  EXPECT_EQ(g.clicks[2], 0);
  g.buttons[1]->setEnabled(true);
  EXPECT_EQ(g.buttons[1]->State(), B::bsOptionSet);
}

TEST(KitSpeedButton, AmpersandPairsAreNoAccelerator) {
  Group g;
  EXPECT_FALSE(g.buttons[6]->DialogChar('f'));  // "Pop&&Funk"
  TKitSpeedButton b(&g.parent);
  b.setText("&Save");
  b.CursorPos = [] { return Point{-1000, -1000}; };
  int clicks = 0;
  b.OnClick = [&](platform::Control&) { ++clicks; };
  EXPECT_TRUE(b.DialogChar('S'));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b.State(), B::bsUp);
}

TEST(KitSpeedButton, RepeatedClickAtZeroFiveHundredAndSixHundred) {
  TKitTimerPool& pool = KitApplication().Timer();  // one tick = 50 ms
  TKitSpeedButton b;
  b.setBounds(0, 0, 23, 22);
  b.SetRepeatedClick(true);
  Point cursor{5, 5};
  b.CursorPos = [&] {
    return Point{b.mapToGlobal(QPoint(cursor.x, cursor.y)).x(),
                 b.mapToGlobal(QPoint(cursor.x, cursor.y)).y()};
  };
  std::vector<int> at;  // ms after the press
  int now = 0;
  b.OnClick = [&](platform::Control&) { at.push_back(now); };
  // Press right after the pool's tick phase 0, so that the timer's first
  // hit falls 500 ms later.
  while (pool.TickCounter() % 10 != 1) pool.handleTick();
  Press(b, 5, 5);
  for (int i = 0; i < 4; ++i) {
    now += 50;
    pool.handleTick();
  }
  for (int i = 0; i < 10; ++i) {
    now += 50;
    pool.handleTick();
  }
  EXPECT_EQ(at, (std::vector<int>{0, 500, 600, 700}));
  // Off the button: no clicks; release stops the timer.
  cursor = {100, 100};
  for (int i = 0; i < 4; ++i) {
    now += 50;
    pool.handleTick();
  }
  EXPECT_EQ(at.size(), 4u);
  Release(b, 5, 5);
  EXPECT_EQ(b.TimerID(1), 0);
  EXPECT_EQ(at.size(), 4u);  // the release does not click a repeating button
}

TEST(KitSpeedButton, MouseOverOnlyWhileTheDocumentApplicationIsActive) {
  QMainWindow main;
  auto* area = new QMdiArea(&main);
  main.setCentralWidget(area);
  QWidget child;
  area->addSubWindow(&child);
  auto* b = new TKitSpeedButton(&child);
  bool active = false;
  b->ApplicationActive = [&] { return active; };
  b->CursorPos = [] { return Point{-1000, -1000}; };
  QEnterEvent in(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QEvent out(QEvent::Leave);
  QApplication::sendEvent(b, &in);
  EXPECT_EQ(b->State(), B::bsUp);
  QApplication::sendEvent(b, &out);
  active = true;
  QApplication::sendEvent(b, &in);
  EXPECT_EQ(b->State(), B::bsMouseOver);
  EXPECT_NE(b->TimerID(0), 0);  // the mouse-over check runs
  QApplication::sendEvent(b, &out);
  EXPECT_EQ(b->State(), B::bsUp);
  EXPECT_EQ(b->TimerID(0), 0);
  area->removeSubWindow(&child);
}

TEST(KitSpeedButton, MouseOverCheckReturnsToUpWhenThePointerLeft) {
  TKitSpeedButton b;
  b.ApplicationActive = [] { return true; };
  b.CursorPos = [] { return Point{-1000, -1000}; };
  QEnterEvent in(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QApplication::sendEvent(&b, &in);
  ASSERT_EQ(b.State(), B::bsMouseOver);
  for (int i = 0; i < 3; ++i) KitApplication().Timer().handleTick();
  EXPECT_EQ(b.State(), B::bsUp);
  EXPECT_EQ(b.TimerID(0), 0);
}

namespace {

void AltKey(QWidget& w, Qt::Key key, const QString& text) {
  if (qt_sendShortcutOverrideEvent(&w, 0, key, Qt::AltModifier, text, false, 1)) return;
  QWidget* target = w.focusWidget() ? w.focusWidget() : &w;
  QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::AltModifier, text);
  QApplication::sendEvent(target, &release);
}

// A face list of 20 x 20 faces: a disc of each colour on white (the
// transparent colour), one face per colour.
std::unique_ptr<TKitImageList> Faces(std::initializer_list<Colour> colours) {
  auto list = std::make_unique<TKitImageList>();
  list->Add(TKitImageListItem::CreateSize(nullptr, 20, 20));
  TKitImageListItem& strip = *list->Item(0);
  for (Colour c : colours) {
    Bitmap face(20, 20);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x)
        face.setPixel(x, y, (x - 10) * (x - 10) + (y - 10) * (y - 10) < 64 ? c : colors::White);
    strip.Add(&face, nullptr);
  }
  return list;
}

}  // namespace

// Alt plus the caption's accelerator, typed in the button's window, clicks
// the button; a disabled button, a pair of ampersands and a changed caption
// follow.
TEST(KitSpeedButton, AcceleratorFromTheKeyboard) {
  QWidget form;
  form.resize(200, 100);
  TKitSpeedButton save(&form);
  save.setBounds(10, 10, 60, 22);
  save.setText("&Save");
  save.CursorPos = [] { return Point{-1000, -1000}; };
  TKitSpeedButton pop(&form);
  pop.setBounds(80, 10, 60, 22);
  pop.setText("Pop&&Funk");
  int saves = 0, pops = 0;
  save.OnClick = [&](platform::Control&) { ++saves; };
  pop.OnClick = [&](platform::Control&) { ++pops; };
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_EQ(QApplication::activeWindow(), &form);

  AltKey(form, Qt::Key_S, "s");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(save.State(), B::bsUp);  // the press shown, then up again (the pointer is elsewhere)
  AltKey(form, Qt::Key_F, "f");
  AltKey(form, Qt::Key_P, "p");
  EXPECT_EQ(pops, 0);

  save.setEnabled(false);
  AltKey(form, Qt::Key_S, "s");
  EXPECT_EQ(saves, 1);
  save.setEnabled(true);
  save.setText("&Keep");
  AltKey(form, Qt::Key_S, "s");
  EXPECT_EQ(saves, 1);
  AltKey(form, Qt::Key_K, "k");
  EXPECT_EQ(saves, 2);

  // In a group the accelerator sets the button and releases the other.
  TKitSpeedButton a(&form), b(&form);
  for (TKitSpeedButton* g : {&a, &b}) {
    g->SetGroupIndex(1);
    g->CursorPos = [] { return Point{-1000, -1000}; };
  }
  a.setText("&Alpha");
  b.setText("&Beta");
  a.show();
  b.show();
  a.SetPressed(true);
  AltKey(form, Qt::Key_B, "b");
  EXPECT_TRUE(b.Pressed());
  EXPECT_FALSE(a.Pressed());
}

// Alt plus a letter that several captions of the window share clicks the
// first of them (in the window's order of controls) that can take it, and
// only that one; the key is not lost to the ambiguity.
TEST(KitSpeedButton, SharedAcceleratorClicksTheFirstButtonThatTakesIt) {
  struct Case {
    const char* name;
    std::vector<const char*> captions;  // in the window's order
    std::function<void(std::vector<TKitSpeedButton*>&)> prepare;
    int clicked;  // index of the one clicked, -1: none
  };
  const Case cases[] = {
      {"two buttons", {"&Save", "&Stop"}, [](auto&) {}, 0},
      {"the first disabled", {"&Save", "&Stop"}, [](auto& b) { b[0]->setEnabled(false); }, 1},
      {"the first hidden", {"&Save", "&Stop"}, [](auto& b) { b[0]->hide(); }, 1},
      {"three, the first disabled", {"&Save", "&Stop", "&Send"}, [](auto& b) { b[0]->setEnabled(false); }, 1},
      {"another letter between", {"&Keep", "&Save", "&Stop"}, [](auto&) {}, 1},
      {"all disabled",
       {"&Save", "&Stop"},
       [](auto& b) {
         for (TKitSpeedButton* x : b) x->setEnabled(false);
       },
       -1},
      {"the first on a panel of the window",
       {"&Save", "&Stop"},
       [](auto& b) {
         // The first one inside a panel that comes first in the window.
         auto* panel = new QWidget(b[0]->parentWidget());
         panel->setGeometry(0, 60, 200, 30);
         panel->lower();
         b[0]->setParent(panel);
         b[0]->show();
         panel->show();
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget form;
    form.resize(300, 100);
    std::vector<std::unique_ptr<TKitSpeedButton>> owned;
    std::vector<TKitSpeedButton*> buttons;
    std::vector<int> clicks(c.captions.size(), 0);
    for (std::size_t i = 0; i < c.captions.size(); ++i) {
      owned.push_back(std::make_unique<TKitSpeedButton>(&form));
      TKitSpeedButton* b = owned.back().get();
      b->setBounds(10 + 70 * static_cast<int>(i), 10, 60, 22);
      b->setText(c.captions[i]);
      b->CursorPos = [] { return Point{-1000, -1000}; };
      b->OnClick = [&clicks, i](platform::Control&) { ++clicks[i]; };
      buttons.push_back(b);
    }
    form.show();
    c.prepare(buttons);
    QApplication::setActiveWindow(&form);
    ASSERT_EQ(QApplication::activeWindow(), &form);
    // Twice: the same one each time.
    for (int round = 1; round <= 2; ++round) {
      AltKey(form, Qt::Key_S, "s");
      for (std::size_t i = 0; i < clicks.size(); ++i)
        EXPECT_EQ(clicks[i], static_cast<int>(i) == c.clicked ? round : 0)
            << c.captions[i] << " round " << round;
    }
  }
}

// ---- The multimedia button

TEST(KitMMButton, ShowsTheFaceOfItsStateAndIsHitOnlyOnIt) {
  QWidget form;
  form.resize(120, 80);
  form.setAutoFillBackground(true);
  QPalette pal = form.palette();
  pal.setColor(QPalette::Window, QColor(0, 128, 0));
  form.setPalette(pal);
  TKitMMButton button(&form);
  button.setBounds(10, 10, 40, 40);
  EXPECT_TRUE(button.GetEmpty());
  EXPECT_EQ(button.CaptionDown(), 1);
  EXPECT_EQ(button.TransCol(), colors::White);
  EXPECT_TRUE(button.ForceTransparent());
  int clicks = 0;
  button.OnClick = [&](platform::Control&) { ++clicks; };
  button.CursorPos = [] { return Point{-1000, -1000}; };
  form.show();

  auto faces = Faces({colors::Red, colors::Blue});
  button.SetButtonFace(faces.get());
  button.SetButtonFaceIndex(B::bsDown, {0, 1});
  button.SetStyle(TKitBitmapStyle::sbAutosize);
  EXPECT_FALSE(button.GetEmpty());
  const auto shot = [&] { return form.grab(button.geometry()).toImage(); };
  const auto at = [](const QImage& img, int x, int y) { return platform::FromQColor(img.pixelColor(x, y)); };
  const QImage up = shot();
  EXPECT_EQ(button.width(), 20);  // sized to its face
  EXPECT_EQ(button.FaceRect(), Rect(0, 0, 20, 20));
  EXPECT_EQ(at(up, 10, 10), colors::Red);
  EXPECT_EQ(at(up, 1, 1), platform::FromQColor(QColor(0, 128, 0)));  // the background shows round the disc

  // Held down: the down face; the mouse-over state has none and shows the up face.
  Press(button, 10, 10);
  EXPECT_EQ(button.State(), B::bsDown);
  {
    TKitButtonFaceIndex down;
    ASSERT_TRUE(button.FaceOf(B::bsDown, down));
    EXPECT_EQ(down, (TKitButtonFaceIndex{0, 1}));
    EXPECT_EQ(faces->ItemCount(0), 2);
  }
  EXPECT_EQ(at(shot(), 10, 10), colors::Blue);
  Release(button, 10, 10);
  EXPECT_EQ(clicks, 1);
  TKitButtonFaceIndex face;
  ASSERT_TRUE(button.FaceOf(B::bsMouseOver, face));
  EXPECT_EQ(face, (TKitButtonFaceIndex{0, 0}));
  // A state naming a missing image falls back to the up face.
  button.SetButtonFaceIndex(B::bsDisabledUp, {0, 7});
  ASSERT_TRUE(button.FaceOf(B::bsDisabledUp, face));
  EXPECT_EQ(face, (TKitButtonFaceIndex{0, 0}));

  // A press on a transparent corner misses the button.
  EXPECT_FALSE(button.VerifyTransparency(1, 1));
  EXPECT_TRUE(button.VerifyTransparency(10, 10));
  Press(button, 1, 1);
  Release(button, 1, 1);
  EXPECT_EQ(clicks, 1);

  // Not forced transparent: the button's colour fills round the face.
  button.SetForceTransparent(false);
  button.setColor(colors::Yellow);
  EXPECT_EQ(at(shot(), 1, 1), colors::Yellow);

  // Stretched: the face covers the button and the hit test follows it.
  button.SetStyle(TKitBitmapStyle::sbStretch);
  button.setBounds(10, 10, 40, 40);
  const QImage big = shot();
  EXPECT_EQ(button.FaceRect(), Rect(0, 0, 40, 40));
  EXPECT_EQ(at(big, 20, 20), colors::Red);
  EXPECT_FALSE(button.VerifyTransparency(2, 38));

  // Without its face list the button is empty again.
  faces.reset();
  EXPECT_TRUE(button.GetEmpty());
}
