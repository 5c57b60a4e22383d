/*
 * Runs three kinds of buttons by change callbacks. An item of the collection keeps its own copy of
 * glyph, layout and fonts, pushes it into its speed button and reports to the collection, which
 * makes the panel lay its grid out again. The push button turns mouse, key and timer input into
 * Click, which fires OnClick and may then open a menu; paint derives the look from the held flags.
 * The dock button filters its control's events to follow it and can move the control in turn, with
 * FChanging stopping the two from chasing each other.
 */
#include "kit/KitButtonPanel.h"

#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <algorithm>

#include "kit/KitClass.h"
#include "kit/KitText.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/DrawText.h"

namespace kit {

using B = TKitButtonState;
using platform::Point;
namespace colors = platform::colors;

namespace {

// The button's Tag: the index of the item it was made for.
constexpr const char* kTag = "Tag";

int TagOf(const QObject& o) {
  return o.property(kTag).toInt();
}

}  // namespace

// ---- TKitSpecialButton

TKitSpecialButton::TKitSpecialButton(TKitSpecialButtons& Collection)
    : FCollection(Collection),
      FBtn(std::make_unique<TKitSpeedButton>(Collection.Owner())),
      FLayout(std::make_unique<TKitButtonLayout>()),
      FFontFX(std::make_unique<TKitFxCaption>()) {
  FBtn->OnClick = [this](platform::Control&) { DoOnClick(); };
  FBtn->setEnabled(true);
  FBtn->setColor(colors::BtnFace);
  FBtn->setCursorId(0);
  // The item is not yet in the collection while it is constructed, so Count() is the index it is
  // about to get: 0 for the first, 1 for the second.
  FBtn->setProperty(kTag, Collection.Count());
  FFont = FBtn->textFont();
  FLayout->OnChange = [this](TKitObject&) { CopyLook(); };
  FFontFX->OnChange = [this](TKitObject&) { CopyLook(); };
}

// The callbacks capture this, so they are cut before the members they would use in CopyLook are
// destroyed.
TKitSpecialButton::~TKitSpecialButton() {
  FLayout->OnChange = nullptr;
  FFontFX->OnChange = nullptr;
}

int TKitSpecialButton::Index() const {
  return FCollection.IndexOf(this);
}

// Pushes the item's stored copies into the speed button and then reports the change. In a button
// panel that report leads to SetBorders, so a new glyph or font also lays the grid out again.
void TKitSpecialButton::CopyLook() {
  FBtn->SetGlyph(FGlyph);
  FBtn->SetButtonLayout(*FLayout);
  FBtn->SetFontFX(*FFontFX);
  FBtn->textFont() = FFont;
  FBtn->FontChanged();
  FCollection.Update(this);
}

void TKitSpecialButton::SetCaption(const std::string& Value) {
  FCaption = Value;
  FBtn->setText(Value);
}

void TKitSpecialButton::SetHint(const std::string& Value) {
  FHint = Value;
  FBtn->setToolTip(QString::fromStdString(Value));
}

void TKitSpecialButton::SetGlyph(const Bitmap& Value) {
  FGlyph = Value;
  CopyLook();
}

void TKitSpecialButton::SetCursor(int Value) {
  FCursor = Value;
  FBtn->setCursorId(Value);
}

void TKitSpecialButton::SetGroupIndex(int Value) {
  FGroupIndex = Value;
  FBtn->SetGroupIndex(Value);
}

void TKitSpecialButton::SetEnabled(bool Value) {
  FEnabled = Value;
  FBtn->setEnabled(Value);
}

bool TKitSpecialButton::ParentFont() const {
  return FParentFont;
}

void TKitSpecialButton::SetParentFont(bool Value) {
  FParentFont = Value;
  if (Value && FCollection.Owner()) {
    if (auto* owner = dynamic_cast<platform::Control*>(FCollection.Owner())) {
      FBtn->textFont() = owner->textFont();
      FBtn->FontChanged();
    }
  }
}

// A font of its own ends the use of the owner's font.
void TKitSpecialButton::SetFont(const platform::Font& Value) {
  FFont = Value;
  FParentFont = false;
  CopyLook();
}

void TKitSpecialButton::Assign(const TKitSpecialButton& Source) {
  SetCaption(Source.FCaption);
  SetHint(Source.FHint);
  FGlyph = Source.FGlyph;
  SetEnabled(Source.FEnabled);
  SetCursor(Source.FCursor);
  SetGroupIndex(Source.FGroupIndex);
  FLayout->Assign(*Source.FLayout);
  FFont = Source.FFont;
  FFontFX->Assign(*Source.FFontFX);
  SetParentFont(Source.FParentFont);
  OnClick = Source.OnClick;
  CopyLook();
}

// The index is looked up before any handler runs, so both handlers get the same number. The item's
// own handler comes first, the owner's second.
void TKitSpecialButton::DoOnClick() {
  const int index = Index();
  if (OnClick) OnClick(*this, index);
  if (FCollection.OnOwnerClick) FCollection.OnOwnerClick(*FBtn, index);
}

// ---- TKitSpecialButtons

TKitSpecialButtons::TKitSpecialButtons(QWidget* Owner, bool Inform) : FOwner(Owner), FInform(Inform) {}

TKitSpecialButtons::~TKitSpecialButtons() {
  OnUpdate = nullptr;
  FItems.clear();
}

TKitSpecialButton& TKitSpecialButtons::Add() {
  FItems.push_back(std::make_unique<TKitSpecialButton>(*this));
  TKitSpecialButton& item = *FItems.back();
  Update(nullptr);
  return item;
}

// An index outside the list is ignored. Erasing the item also deletes its speed button, and the
// update then closes the gap in the grid.
void TKitSpecialButtons::Delete(int Index) {
  if (Index < 0 || Index >= Count()) return;
  FItems.erase(FItems.begin() + Index);
  Update(nullptr);
}

void TKitSpecialButtons::Clear() {
  FItems.clear();
  Update(nullptr);
}

// Compares addresses, not contents, and gives -1 for an item that is not in the list, which
// includes one still under construction.
int TKitSpecialButtons::IndexOf(const TKitSpecialButton* Item) const {
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

void TKitSpecialButtons::Update(TKitSpecialButton*) {
  if (FInform && OnUpdate) OnUpdate();
}

// ---- TKitButtonPanel

TKitButtonPanel::TKitButtonPanel(QWidget* Parent)
    : TKitCustomPanelFill(Parent), FButtons(std::make_unique<TKitSpecialButtons>(this, true)) {
  FButtons->OnUpdate = [this] { SetBorders(); };
}

TKitButtonPanel::~TKitButtonPanel() {
  // The item buttons go before the panel's children are torn down.
  FButtons->OnUpdate = nullptr;
  // reset() empties the pointer before it deletes the collection, so a SetBorders call arriving
  // while the buttons go finds no collection and returns.
  FButtons.reset();
}

void TKitButtonPanel::SetButtonWidth(int Value) {
  // SetBorders divides by the button size, so values below 1 must not get through.
  if (Value < 1 || Value == FBtnSize.x) return;
  FBtnSize.x = Value;
  SetBorders();
}

void TKitButtonPanel::SetButtonHeight(int Value) {
  if (Value < 1 || Value == FBtnSize.y) return;
  FBtnSize.y = Value;
  SetBorders();
}

void TKitButtonPanel::SetButtonStyle(TKitUserButtonStyle Value) {
  FBtnStyle = Value;
  InitBtnStyle();
}

void TKitButtonPanel::InitBtnStyle() {
  for (int i = 0; i < FButtons->Count(); ++i) FButtons->Items(i).Button().SetStyle(FBtnStyle);
}

// Takes as many columns as fit the width and as many rows as the items need, then shrinks or grows
// the panel to exactly that grid. For 7 buttons of 20 x 20 in a 100 x 50 panel with no bevel
// extent: 5 columns, 2 rows, panel 100 x 40, and item 6 lands in column 1 of row 1, at (20, 20).
void TKitButtonPanel::SetBorders() {
  if (IsLoading() || FSetBorders || !FButtons) return;
  const int n = FButtons->Count();
  // Besides sparing work, this keeps the upper bound of the clamp below from dropping under its
  // lower bound of 1.
  if (n == 0) return;
  // setSize below can lead to WMSize, which calls SetBorders again; the flag makes that inner call
  // return at once.
  FSetBorders = true;
  const int ext = Bevel().Mode() == TKitBevelMode::bmWindows ? 0 : Bevel().BevelExtend();
  const platform::Rect area = clientRect().inflated(-ext, -ext);
  const int bw = FBtnSize.x, bh = FBtnSize.y;
  // A panel narrower than one button still gets one column, and there are never more columns than
  // buttons.
  const int cols = std::clamp(area.width() / bw, 1, n);
  int rows = 1;
  if (n > cols) {
    // The height only gives a starting value. The first loop drops rows while there are more cells
    // than buttons, the second adds rows until all fit, so the result is n / cols rounded up. With
    // 7 buttons in 5 columns, a start of 2 falls to 1 (10 > 7) and rises to 2 again (5 < 7).
    rows = area.height() / bh;
    if (cols == 1 && n < rows) rows = n;
    rows = std::max(rows, 1);
    while (rows > 1 && cols * rows > n) --rows;
    while (cols * rows < n) ++rows;
  }
  setSize(cols * bw + 2 * ext, rows * bh + 2 * ext);
  for (int i = 0; i < n; ++i) {
    TKitSpeedButton& b = FButtons->Items(i).Button();
    b.setBounds(area.left + (i % cols) * bw, area.top + ((i / cols) % rows) * bh, bw, bh);
    b.SetStyle(FBtnStyle);
    // Replaces the click handler the item installed, so the item's DoOnClick no longer runs. This
    // happens during layout, so OnButtonClick has to be set before the layout that is to route
    // clicks to the panel.
    if (OnButtonClick) b.OnClick = [this, &b](platform::Control&) { DoBtnClick(b); };
  }
  FSetBorders = false;
}

void TKitButtonPanel::DoBtnClick(TKitSpeedButton& Button) {
  if (OnButtonClick) OnButtonClick(*this, Button, TagOf(Button));
}

void TKitButtonPanel::GetChange(TKitObject& Sender) {
  TKitCustomPanelFill::GetChange(Sender);
  SetBorders();
}

void TKitButtonPanel::Loaded() {
  TKitCustomPanelFill::Loaded();
  // SetBorders does nothing while the panel is loading, so the layout is made up for here.
  SetBorders();
}

void TKitButtonPanel::WMSize() {
  TKitCustomPanelFill::WMSize();
  SetBorders();
}

// ---- TKitCustomButton

TKitCustomButton::TKitCustomButton(QWidget* Parent)
    : platform::Control(Parent, platform::ControlKind::Windowed),
      FButtonLayout(std::make_unique<TKitButtonLayout>()),
      FGlyph(std::make_unique<TKitGlyph>()),
      FFontFx(std::make_unique<TKitFxCaption>()) {
  FButtonLayout->OnChange = [this](TKitObject&) { GetChange(); };
  FFontFx->OnChange = [this](TKitObject&) {
    // Text at an angle needs a TrueType font, so any other font is replaced by the kit's default
    // one.
    if (FFontFx->Angle() != 0 && !KitIsTrueTypeFont(textFont())) {
      textFont().setName(KIT_DEFAULTFONT);
      return;
    }
    GetChange();
  };
  FGlyph->OnChange = [this](TKitGlyph&) { GetChange(); };
  setBounds(x(), y(), 75, 25);
}

TKitCustomButton::~TKitCustomButton() {
  // The timer's callback captures this and must be gone before the button is.
  FreeTimer();
  FGlyph->OnChange = nullptr;
  FFontFx->OnChange = nullptr;
  FButtonLayout->OnChange = nullptr;
}

void TKitCustomButton::GetChange() {
  if (FLoading) return;
  invalidate();
}

void TKitCustomButton::SetNumGlyphs(TKitNumGlyphs Value) {
  FGlyph->SetNumGlyphs(Value);
  invalidate();
}

void TKitCustomButton::SetGlyphKind(TKitGlyphKind Value) {
  if (Value == FGlyphKind) return;
  FGlyphKind = Value;
  // gkCustom leaves the present glyph and its frame count alone; any other kind overwrites both.
  if (Value != TKitGlyphKind::gkCustom) {
    Bitmap b;
    KitGetGlyphKind(b, Value);
    FGlyph->SetGlyph(b);
    FGlyph->SetNumGlyphs(1);
  }
  invalidate();
}

void TKitCustomButton::SetMultiLine(bool Value) {
  FMultiLine = Value;
  invalidate();
}

void TKitCustomButton::SetUseCaption(bool Value) {
  FUseCaption = Value;
  invalidate();
}

void TKitCustomButton::SetStyle(TKitNormalButtonStyle Value) {
  FStyle = Value;
  invalidate();
}

void TKitCustomButton::SetButtonStyle(bool Default) {
  // IsFocused marks the default button and is separate from the keyboard focus, which paint asks
  // for through hasFocus().
  if (Default == IsFocused) return;
  IsFocused = Default;
  invalidate();
}

void TKitCustomButton::paint(platform::Canvas& C) {
  // A held mouse shows the button pressed only while the pointer is inside, so dragging out raises
  // it and dragging back lowers it again. The space bar or an open menu presses it wherever the
  // pointer is.
  B state = (FHeld && clientRect().contains(FPressPoint)) || FKeyHeld ? B::bsDown : B::bsUp;
  // Disabled wins over any press still held.
  if (!isEnabled()) state = B::bsDisabledUp;
  // Kept for MouseEnter, which goes by the state last painted.
  FState = state;
  FFaceVariant = IsFocused ? 3u : (hasFocus() ? 33u : 1u);
  const TKitUserButtonStyle style = FStyle == TKitNormalButtonStyle::nbsWin31 ? TKitUserButtonStyle::ubsWin31
                                                                              : TKitUserButtonStyle::ubsWin40;
  Rect r = clientRect();
  KitDrawBtnFace(C, false, r, style, state, FFaceVariant, color());
  C.font() = textFont();
  TKitDrawTextStyles styles;
  if (isEnabled())
    styles.Include(TKitDrawTextStyle::dtEnabled);
  else
    styles.Include(TKitDrawTextStyle::dtDisabled).Include(TKitDrawTextStyle::dt3DDisabled);
  unsigned flags = layoutDirection() == Qt::RightToLeft ? platform::DT_RIGHT : 0;
  if (!FMultiLine) flags |= platform::DT_SINGLELINE;
  FGlyph->DrawButtonGlyphAndText(C, FUseCaption ? text() : std::string(), flags, FMultiLine, styles, state,
                                 *FButtonLayout, r, FFontFx.get());
}

// With a menu attached, OnClick fires first and the menu opens after it. While the menu is open, a
// further click fires OnClick alone.
void TKitCustomButton::Click() {
  if (FDropDown && !FDropped) {
    platform::Fire(OnClick, *this);
    DropDown();
    return;
  }
  platform::Fire(OnClick, *this);
}

void TKitCustomButton::DropDown() {
  if (!FDropDown || FDropped) return;
  if (!IsFocused) setFocus();
  FKeyHeld = true;  // shown pressed while the menu is open
  repaintNow();
  // exec() below runs its own event loop until the menu closes, so clicks can arrive in the
  // meantime; this flag keeps them from opening the menu a second time.
  FDropped = true;
  platform::Fire(OnDropDown, *this);
  // The OnDropDown handler may have set, replaced or removed the menu, so the pointer is tested
  // again.
  if (FDropDown) {
    // The menu opens at the right edge or under the button, with the indent along that edge. For a
    // 75 x 25 button with indent 4 these are (75, 4) and (4, 25), turned into screen coordinates.
    const QPoint at = FDropDownRight ? mapToGlobal(QPoint(width(), FDropDownIndent))
                                     : mapToGlobal(QPoint(FDropDownIndent, height()));
    FDropDown->exec(at);
  }
  FDropped = false;
  FKeyHeld = false;
  // A repeated click can open the menu while the mouse is still held, so this flag is cleared too.
  FHeld = false;
  invalidate();
}

void TKitCustomButton::DoRepeatedClick() {
  // The timer starts with the longer delay and is switched to the repeat interval at each tick; by
  // default the first wait is 500 and the later ones 100. This comes before Click, whose handlers
  // may free the timer.
  if (TKitTimerItem* item = KitApplication().GetTimer(FTimerID)) item->SetInterval(FRepeatingInterval);
  Click();
}

void TKitCustomButton::FreeTimer() {
  // The id is taken and zeroed first, so a nested call finds nothing to free. An id of 0 means no
  // timer, which makes repeated calls harmless.
  const std::uint16_t id = FTimerID;
  FTimerID = 0;
  if (id == 0) return;
  TKitApplication& app = KitApplication();
  if (TKitTimerItem* item = app.GetTimer(id)) {
    item->OnTimer() = nullptr;
    item->SetEnabled(false);
    app.RemoveTimer(id);
  }
}

void TKitCustomButton::MouseDown(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) {
  platform::Control::MouseDown(Button, Shift, X, Y);
  if (Button != platform::MouseButton::Left || !isEnabled()) return;
  FHeld = true;
  FPressPoint = Point{X, Y};
  repaintNow();
  if (FRepeatedClick) {
    // Ends a timer left from an earlier press, so at most one runs for the button.
    FreeTimer();
    const std::uint16_t id = KitApplication().AddTimer(FRepeatingDelay, [this](TKitTimerPool&) {
      // Each tick asks for the pointer position anew. Off the button the tick does nothing but the
      // timer keeps running, so clicks resume when the pointer comes back.
      const QPoint global = CursorPos ? QPoint(CursorPos().x, CursorPos().y) : QCursor::pos();
      const QPoint p = mapFromGlobal(global);
      if (rect().contains(p)) DoRepeatedClick();
    });
    if (id == 0) throw EOutOfResources("Not enough timers available");
    FTimerID = id;
  }
}

void TKitCustomButton::MouseMove(platform::ShiftState Shift, int X, int Y) {
  platform::Control::MouseMove(Shift, X, Y);
  if (!FHeld) return;
  // Compares the side of the edge before and after the move, so the button is redrawn only when
  // the pointer crosses it.
  const bool was = clientRect().contains(FPressPoint);
  FPressPoint = Point{X, Y};
  if (was != clientRect().contains(FPressPoint)) repaintNow();
}

void TKitCustomButton::MouseUp(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) {
  platform::Control::MouseUp(Button, Shift, X, Y);
  if (Button != platform::MouseButton::Left || !FHeld) return;
  // The flag and the timer go before the click: the button is redrawn raised, and no tick can come
  // in while a handler or menu is running.
  FHeld = false;
  FreeTimer();
  repaintNow();
  // This click comes on top of the repeated ones: three ticks and a release inside the button make
  // four clicks.
  if (clientRect().contains(Point{X, Y}) && isEnabled()) Click();
}

// Space only presses the button and the click waits for KeyUp; Return clicks at once. Both are
// tested after the base call, which receives Key by reference and may change it.
void TKitCustomButton::KeyDown(int& Key, platform::ShiftState Shift) {
  platform::Control::KeyDown(Key, Shift);
  if (Key == platform::vk::Space && isEnabled()) {
    FKeyHeld = true;
    repaintNow();
  } else if (Key == platform::vk::Return && isEnabled()) {
    Click();
  }
}

void TKitCustomButton::KeyUp(int& Key, platform::ShiftState Shift) {
  platform::Control::KeyUp(Key, Shift);
  // FKeyHeld must still be set, so a space bar pressed elsewhere, or one whose press DoExit
  // cancelled, does not click.
  if (Key == platform::vk::Space && FKeyHeld) {
    FKeyHeld = false;
    repaintNow();
    Click();
  }
}

void TKitCustomButton::mouseReleaseEvent(QMouseEvent* e) {
  // The click comes from MouseUp (with the drop-down rule), not from the
  // framework's release handling.
  if (e->button() != Qt::LeftButton) {
    platform::Control::mouseReleaseEvent(e);
    return;
  }
  const QPoint pos = e->position().toPoint();
  const platform::ShiftState s = platform::ShiftFromQt(e->modifiers(), e->buttons());
  // The base handler is bypassed for the left button, so the event has to be fired here.
  platform::Fire(OnMouseUp, *this, platform::MouseButton::Left, s, pos.x(), pos.y());
  MouseUp(platform::MouseButton::Left, s, pos.x(), pos.y());
  e->accept();
}

void TKitCustomButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click is a second press.
  if (e->button() == Qt::LeftButton) {
    // Qt delivers the second press of a fast pair as a double click instead of a press. Without
    // this conversion that press would be lost and its release would find FHeld unset.
    QMouseEvent press(QEvent::MouseButtonPress, e->position(), e->globalPosition(), e->button(), e->buttons(),
                      e->modifiers());
    mousePressEvent(&press);
    e->accept();
    return;
  }
  platform::Control::mouseDoubleClickEvent(e);
}

void TKitCustomButton::MouseEnter() {
  platform::Control::MouseEnter();
  // A button last painted pressed or disabled does not count as hovered.
  if (FState == B::bsUp) FMouseOver = true;
}

void TKitCustomButton::MouseLeave() {
  platform::Control::MouseLeave();
  FMouseOver = false;
  if (FHideHint) QToolTip::hideText();
}

void TKitCustomButton::EnabledChanged() {
  platform::Control::EnabledChanged();
  invalidate();
}

void TKitCustomButton::VisibleChanged() {
  platform::Control::VisibleChanged();
  // A hidden button must not go on clicking by timer.
  if (!isShownFlag()) {
    FMouseOver = false;
    FreeTimer();
  }
}

void TKitCustomButton::DoEnter() {
  platform::Control::DoEnter();
  invalidate();
}

void TKitCustomButton::DoExit() {
  platform::Control::DoExit();
  // Losing the focus cancels a space bar press: the later KeyUp then makes no click.
  FKeyHeld = false;
  invalidate();
}

// ---- TKitDockButton

TKitDockButton::TKitDockButton(QWidget* Parent) : TKitCustomButton(Parent) {
  SetGlyphKind(TKitGlyphKind::gkEllipsis);
  setBounds(x(), y(), 22, 22);
}

TKitDockButton::~TKitDockButton() {
  FDestroying = true;
  RestoreWndProc();
  FControl = nullptr;
}

// Moves the button from its old control to C; null just detaches it. The old filter is removed
// first, because RestoreWndProc works on the control FControl still points to. The query goes out
// before this button installs its own filter, as it would otherwise answer itself.
void TKitDockButton::SetControl(QWidget* C) {
  if (C == FControl.data() || C == this) return;
  RestoreWndProc();
  FControl = C;
  if (!C) return;
  // Another dock button on C answers the query with itself.
  if (const std::intptr_t other = KitSendMessage(C, CM_KITDOCKQUERY); other != 0) {
    // Cleared before the error is raised, so the button is left attached to nothing.
    FControl = nullptr;
    KitRaiseDockError(*reinterpret_cast<QObject*>(other), *C);
  }
  DockControl();
}

void TKitDockButton::DockControl() {
  if (!Attached() || IsLoading()) return;
  FChanging = false;
  InitWndProc();
  AdjustToControl();
}

void TKitDockButton::InitWndProc() {
  if (!Attached() || FHooked) return;
  FControl->installEventFilter(this);
  FHooked = true;
}

void TKitDockButton::RestoreWndProc() {
  if (!FHooked) return;
  // FControl turns null by itself when the control is destroyed; then only the flag is left to
  // reset.
  if (FControl) FControl->removeEventFilter(this);
  FHooked = false;
}

// Places the button beside the control, matching its height at the left or right and its width
// above or below if size adjustment is on. With the control at (10, 20) sized 100 x 24, dpRight,
// margin 1 and a button 22 wide, the button goes to (111, 20) sized 22 x 24.
void TKitDockButton::AdjustToControl() {
  if (FChanging || !Attached()) return;
  const QRect c = FControl->geometry();
  int w = width(), h = height();
  if (FPosition == TKitDockPosition::dpLeft || FPosition == TKitDockPosition::dpRight) {
    if (FAdjustSize) h = c.height();
  } else if (FAdjustSize) {
    w = c.width();
  }
  int left = c.x(), top = c.y();
  switch (FPosition) {
    case TKitDockPosition::dpBottom:
      top = c.y() + c.height() + FMargin;
      break;
    case TKitDockPosition::dpLeft:
      left = c.x() - w - FMargin;
      break;
    case TKitDockPosition::dpRight:
      left = c.x() + c.width() + FMargin;
      break;
    case TKitDockPosition::dpTop:
      top = c.y() - h - FMargin;
      break;
  }
  // setBounds triggers the button's move and resize events, which call AdjustToButton; the flag
  // keeps them from moving the control.
  FChanging = true;
  setBounds(left, top, w, h);
  FChanging = false;
}

// The reverse of AdjustToControl: the button stays and the control moves. With the button at (111,
// 20), dpRight, margin 1 and a control 100 wide, the control goes to 111 - 100 - 1 = 10, the place
// it was followed from.
void TKitDockButton::AdjustToButton() {
  if (!FReflect || FChanging || !Attached()) return;
  int cw = FControl->width(), ch = FControl->height();
  if (FAdjustSize) {
    if (FPosition == TKitDockPosition::dpLeft || FPosition == TKitDockPosition::dpRight)
      ch = height();
    else
      cw = width();
  }
  const QRect b = geometry();
  int left = 0, top = 0;
  switch (FPosition) {
    case TKitDockPosition::dpBottom:
      left = b.x();
      top = b.y() - ch - FMargin;
      break;
    case TKitDockPosition::dpLeft:
      left = b.x() + b.width() + FMargin;
      top = b.y();
      break;
    case TKitDockPosition::dpRight:
      left = b.x() - cw - FMargin;
      top = b.y();
      break;
    case TKitDockPosition::dpTop:
      left = b.x();
      top = b.y() + b.height() + FMargin;
      break;
  }
  // The control's move and resize events reach eventFilter, whose AdjustToControl call returns
  // while this is set.
  FChanging = true;
  FControl->setGeometry(left, top, cw, ch);
  FChanging = false;
}

void TKitDockButton::SetPosition(TKitDockPosition Value) {
  FPosition = Value;
  AdjustToControl();
}

void TKitDockButton::SetMargin(int Value) {
  FMargin = Value;
  AdjustToControl();
}

void TKitDockButton::SetAdjustDockedSize(bool Value) {
  FAdjustSize = Value;
  AdjustToControl();
}

// Undocking only removes the filter and keeps FControl, so docking again resumes with the same
// control.
void TKitDockButton::SetDocked(bool Value) {
  if (Value == FDocked) return;
  FDocked = Value;
  if (Value)
    DockControl();
  else
    RestoreWndProc();
}

void TKitDockButton::SetReflectOwnChanges(bool Value) {
  if (Value == FReflect) return;
  FReflect = Value;
  // Switching it on moves the control to the button at once, without waiting for the next move.
  if (Value) AdjustToButton();
}

bool TKitDockButton::eventFilter(QObject* Watched, QEvent* Event) {
  if (FDestroying || Watched != FControl.data()) return TKitCustomButton::eventFilter(Watched, Event);
  // Switching on int lets the kit's own query number stand beside Qt's event types.
  switch (static_cast<int>(Event->type())) {
    case CM_KITDOCKQUERY:
      static_cast<KitMessageEvent*>(Event)->Result =
          reinterpret_cast<std::intptr_t>(static_cast<QObject*>(this));
      // Only the query is consumed here; the control still receives the other events itself.
      return true;
    case QEvent::Hide:
      hide();
      break;
    case QEvent::Show:
      if (isHidden()) {
        // Positioned before it is shown, so it does not appear at an outdated place first.
        AdjustToControl();
        show();
      }
      break;
    case QEvent::EnabledChange:
      setEnabled(FControl->isEnabled());
      break;
    case QEvent::Move:
    case QEvent::Resize:
      AdjustToControl();
      break;
    default:
      break;
  }
  return false;
}

void TKitDockButton::resizeEvent(QResizeEvent* e) {
  TKitCustomButton::resizeEvent(e);
  AdjustToButton();
}

void TKitDockButton::moveEvent(QMoveEvent* e) {
  TKitCustomButton::moveEvent(e);
  AdjustToButton();
}

}  // namespace kit
