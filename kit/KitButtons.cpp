/*
 * Implements clickable buttons that draw a glyph and a caption, and the shared cache that holds
 * their prepared glyph images. Mouse, keyboard, timer and menu handlers mostly funnel into
 * StateChange, which records the new state, decides whether to repaint and runs the hover timer.
 * Painting then asks the button's TKitGlyph for an image of that state, which is built on first
 * use and kept in a list shared by glyphs of equal size. Buttons under one parent form radio
 * groups by sending CM_BUTTONPRESSED to their siblings. The subclasses differ in how they paint
 * the face and in which points count as inside the button.
 */
#include "kit/KitButtons.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QToolTip>
#include <cctype>

#include "kit/KitBmp.h"
#include "kit/KitClass.h"
#include "platform/gui/DrawText.h"

namespace kit {

using platform::Point;
using B = TKitButtonState;
namespace colors = platform::colors;

// ---- The glyph cache

namespace {

// Created when the first glyph image is built, and released by the destructor of the last
// TKitGlyph once no list remains in it. gGlyphCount tracks the living glyphs for that purpose.
std::unique_ptr<TKitGlyphCache> gGlyphCache;
int gGlyphCount = 0;

TKitGlyphCache& EnsureCache() {
  if (!gGlyphCache) gGlyphCache = std::make_unique<TKitGlyphCache>();
  return *gGlyphCache;
}

int StateNo(B s) {
  return static_cast<int>(s);
}

}  // namespace

// Null until some glyph has built an image, and again after the last glyph is gone, so callers
// must test the result.
TKitGlyphCache* KitGlyphCache() {
  return gGlyphCache.get();
}

// The size is fixed here and serves as the list's key in TKitGlyphCache::GetList.
TKitGlyphList::TKitGlyphList(int Width, int Height) {
  BeginUpdate();
  SetWidth(Width);
  SetHeight(Height);
  SetMasked(true);
  EndUpdate(false);
}

// Takes the first freed slot before growing the list. With slots 0 and 2 in use, the next index is
// 1; with 0 to 2 in use, a blank image is appended and FUsed is extended to cover it. The caller
// must then fill the slot, as AddMasked does.
int TKitGlyphList::AllocateIndex() {
  for (std::size_t i = 0; i < FUsed.size(); ++i)
    if (!FUsed[i]) {
      FUsed[i] = true;
      ++FCount;
      return static_cast<int>(i);
    }
  const int index = Add(nullptr, nullptr);
  if (static_cast<int>(FUsed.size()) <= index) FUsed.resize(static_cast<std::size_t>(index) + 1, false);
  FUsed[static_cast<std::size_t>(index)] = true;
  ++FCount;
  return index;
}

int TKitGlyphList::AddMasked(const Bitmap& Image, Colour MaskColor) {
  const int index = AllocateIndex();
  ReplaceMasked(index, Image, MaskColor);
  return index;
}

// Marks the slot as free and leaves the old picture in place until AllocateIndex hands the slot
// out again. Indexes out of range or already free are ignored, which keeps FCount equal to the
// number of used slots.
void TKitGlyphList::Delete(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FUsed.size()) || !FUsed[static_cast<std::size_t>(Index)]) return;
  FUsed[static_cast<std::size_t>(Index)] = false;
  --FCount;
}

// Glyphs with the same frame size share one list. The returned pointer is owned by the cache and
// stays valid until FreeList erases the list.
TKitGlyphList* TKitGlyphCache::GetList(int Width, int Height) {
  for (const auto& list : FList)
    if (list->Width() == Width && list->Height() == Height) return list.get();
  FList.push_back(std::make_unique<TKitGlyphList>(Width, Height));
  return FList.back().get();
}

// Erases the list once no glyph holds a slot in it. The caller must have deleted its own indexes
// first and must drop its pointer afterwards, since the list may be gone.
void TKitGlyphCache::FreeList(TKitGlyphList* List) {
  for (auto it = FList.begin(); it != FList.end(); ++it)
    if (it->get() == List) {
      if (List->UsedCount() == 0) FList.erase(it);
      return;
    }
}

// ---- Glyphs

TKitGlyph::TKitGlyph() {
  ++gGlyphCount;
}

// The order matters: the callback is cut so the owner hears nothing more, then Init gives the
// slots back, and only then can the cache be found empty and released.
TKitGlyph::~TKitGlyph() {
  OnChange = nullptr;
  Init();
  if (--gGlyphCount == 0 && gGlyphCache && gGlyphCache->Empty()) gGlyphCache.reset();
}

void TKitGlyph::Changed() {
  platform::Fire(OnChange, *this);
}

// Init runs while the old images can still be returned to their list; the frame size may differ
// afterwards. The frame count is guessed from square frames: 48 by 16 gives 3, while 96 by 16
// gives 6, which is over the limit and becomes 1. If the width is not a multiple of the height,
// the previous count is kept.
void TKitGlyph::SetGlyph(const Bitmap& Value) {
  Init();
  FBitmap = Value;
  FTransparentColor = FBitmap.empty() ? colors::None : FBitmap.transparentColor();
  const int w = FBitmap.width(), h = FBitmap.height();
  if (h > 0 && w > 0 && w % h == 0) {
    const int n = w / h;
    FNumGlyphs = n < 6 ? n : 1;
  }
  Changed();
}

// Zero is ignored and other values are limited to 1 to 5. The cached images are dropped first
// because the count determines the frame width.
void TKitGlyph::SetNumGlyphs(TKitNumGlyphs Value) {
  if (Value == 0 || Value == FNumGlyphs) return;
  Init();
  FNumGlyphs = std::clamp(Value, 1, 5);
  Changed();
}

void TKitGlyph::SetStyle(TKitGlyphStyle Value) {
  if (Value == FStyle) return;
  Init();
  FStyle = Value;
  Changed();
}

// Returns the cached images to the shared list and forgets the list, so the next GetButtonGlyph
// builds them anew. It must run before a change to the bitmap, frame count or style; otherwise
// stale pictures stay in use.
void TKitGlyph::Init() {
  for (int& index : FIndexs) {
    if (index != -1 && FGlyphList) FGlyphList->Delete(index);
    index = -1;
  }
  if (FGlyphList && gGlyphCache) gGlyphCache->FreeList(FGlyphList);
  FGlyphList = nullptr;
}

// Returns the list index of the image for a state, building it on the first request, or -1 if
// there is no usable picture. The state's number doubles as the frame number in the strip, so the
// order of the enum matters here.
int TKitGlyph::GetButtonGlyph(TKitButtonState State) {
  const bool explorer = FStyle == TKitGlyphStyle::gsExplorer;
  // States the strip never holds (past bsDown) show a frame it does hold.
  if (State == B::bsDisabledDown)
    State = B::bsDisabledUp;
  else if (StateNo(State) > StateNo(B::bsDown) && StateNo(State) >= FNumGlyphs)
    State = !explorer ? B::bsUp : (State == B::bsDropDownOpen ? B::bsDown : B::bsMouseOver);
  // A reference, so that assigning the new index below also caches it. It is taken after the state
  // was remapped, which lets states with the same picture share one slot.
  int& slot = FIndexs[StateNo(State)];
  if (slot != -1) return slot;
  if (FBitmap.empty()) return -1;

  // Integer division: a strip 50 wide with 3 frames gives 16, and the last 2 columns are not used.
  // A strip narrower than its frame count gives 0 and is refused below.
  const int fw = FBitmap.width() / FNumGlyphs, fh = FBitmap.height();
  if (fw < 1) return -1;
  if (!FGlyphList) FGlyphList = EnsureCache().GetList(fw, fh);

  const auto frame = [&](int n) {
    Bitmap b(fw, fh);
    b.canvas().copyRect(Rect(0, 0, fw, fh), FBitmap, Rect(n * fw, 0, (n + 1) * fw, fh));
    b.setTransparentColor(FTransparentColor);
    return b;
  };
  const int n = StateNo(State);
  // A frame present in the strip is used as it is. The exception is the explorer style at rest,
  // which shows a grey version of frame 0 so that the colours appear on hover.
  if (n < FNumGlyphs && !(explorer && State == B::bsUp)) {
    slot = FGlyphList->AddMasked(frame(n), FTransparentColor);
    return slot;
  }
  // From here on the picture is derived from the first frame: grey for the explorer style at rest,
  // a disabled look for bsDisabledUp, and the unchanged frame for the rest.
  const Bitmap first = frame(0);
  if (State == B::bsUp) {
    Bitmap gray;
    KitBmpCreateGrayscale(gray, first);
    slot = FGlyphList->AddMasked(gray, FTransparentColor);
  } else if (State == B::bsDisabledUp) {
    Bitmap disabled(fw, fh);
    KitBmpDrawDisabledState(disabled, first, 0, 0);
    slot = FGlyphList->AddMasked(disabled, FTransparentColor);
  } else {
    slot = FGlyphList->AddMasked(first, FTransparentColor);
  }
  return slot;
}

// Resolves the image for the state and hands it with the caption to KitDrawTextAndGlyphExt, whose
// rectangles it returns. Without an image the source stays empty and the mask null. DT_NOPREFIX in
// Flags turns off the accelerator mark.
TKitTextGlyphRects TKitGlyph::DrawButtonGlyphAndText(Canvas& C, const std::string& Caption, unsigned Flags,
                                                     bool MultiLine, TKitDrawTextStyles DrawStates,
                                                     TKitButtonState State, const TKitGlyphTextLayout& Layout,
                                                     const Rect& R, TKit3DCaption* FX) {
  TKitGlyphSource source;
  const Bitmap* mask = nullptr;
  const int index = GetButtonGlyph(State);
  if (index >= 0 && FGlyphList) {
    source.Picture = &FGlyphList->GetImageBitmap();
    source.SourceRect = FGlyphList->GetImageRect(index);
    source.TransparentColor = FTransparentColor;
    mask = &FGlyphList->GetImageMaskBitmap();
  }
  const bool showAccel = (Flags & platform::DT_NOPREFIX) == 0;
  return KitDrawTextAndGlyphExt(C, Caption, FX, R, source, mask, Layout, MultiLine, showAccel, true,
                                DrawStates, Flags);
}

// ---- Stock glyphs

namespace {

constexpr int kCellW = 13;
constexpr int kCellH = 14;

// Draws the built-in pictures side by side in one strip of 8 cells, 104 by 14 pixels. Fuchsia is
// the background and later the transparent colour, so it cannot be used as a visible colour in a
// picture.
Bitmap MakeStockStrip() {
  Bitmap strip(8 * kCellW, kCellH);
  Canvas& c = strip.canvas();
  c.brush().setStyle(platform::BrushStyle::Solid);
  c.brush().setColor(colors::Fuchsia);
  c.fillRect(strip.rect());
  // Fills the whole rectangle with the edge colour and then its inside, one pixel smaller on each
  // side. A box 2 pixels wide has no inside left and shows the edge colour only.
  const auto box = [&](int x0, const Rect& r, Colour fill, Colour edge) {
    const Rect a(x0 + r.left, r.top, x0 + r.right, r.bottom);
    c.brush().setColor(edge);
    c.fillRect(a);
    c.brush().setColor(fill);
    c.fillRect(a.inflated(-1, -1));
  };
  const auto dot = [&](int x, int y, Colour col) { strip.setPixel(x, y, col); };
  // 0 ellipsis: three square dots on the baseline.
  for (int i = 0; i < 3; ++i) box(0, Rect(2 + 3 * i, 9, 4 + 3 * i, 11), colors::Black, colors::Black);
  // 1 file: a page with a folded corner and text lines.
  {
    const int x0 = kCellW;
    box(x0, Rect(2, 1, 11, 13), colors::White, colors::Black);
    // Cuts a triangle out of the page's upper right corner: columns 8 to 10 in row 1, 9 to 10 in
    // row 2, and 10 in row 3. The black fold is drawn afterwards because it reuses pixels cleared
    // here.
    for (int y = 1; y < 4; ++y)
      for (int x = 8 + (y - 1); x < 11; ++x) dot(x0 + x, y, colors::Fuchsia);
    for (int i = 0; i < 3; ++i) dot(x0 + 8 + i, 1 + i, colors::Black);
    for (int y : {5, 7, 9})
      for (int x = 4; x < 9; ++x) dot(x0 + x, y, colors::Gray);
  }
  // 2 folder: a tab and a yellow body.
  {
    const int x0 = 2 * kCellW;
    box(x0, Rect(1, 3, 6, 6), colors::Yellow, colors::Black);
    // Starts in row 5, the last row of the tab, so that tab and body share one black line.
    box(x0, Rect(1, 5, 12, 12), colors::Yellow, colors::Black);
    for (int x = 2; x < 11; ++x) dot(x0 + x, 6, colors::Olive);
  }
  // 3 calculator: a body, a display and a key grid.
  {
    const int x0 = 3 * kCellW;
    box(x0, Rect(2, 0, 11, 14), colors::Silver, colors::Black);
    box(x0, Rect(3, 1, 10, 4), colors::Lime, colors::Green);
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 3; ++col) dot(x0 + 4 + 2 * col, 6 + 2 * row, colors::Black);
  }
  // 4 calendar: a sheet with a red header and a day grid.
  {
    const int x0 = 4 * kCellW;
    box(x0, Rect(1, 1, 12, 13), colors::White, colors::Black);
    c.brush().setColor(colors::Red);
    // Drawn over the finished sheet, so the header also replaces the black edge in rows 1 to 3.
    c.fillRect(Rect(x0 + 1, 1, x0 + 12, 4));
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) dot(x0 + 3 + 2 * col, 5 + 2 * row, colors::Gray);
  }
  // 5 search: a lens and a handle.
  {
    const int x0 = 5 * kCellW;
    c.pen().setColor(colors::Black);
    c.pen().setWidth(1);
    c.brush().setColor(colors::Aqua);
    c.ellipse(Rect(x0 + 1, 1, x0 + 9, 9));
    // Two dots per row make the handle two pixels thick. The last one lands in column 12, the
    // final column of the cell.
    for (int i = 0; i < 4; ++i) {
      dot(x0 + 8 + i, 8 + i, colors::Black);
      dot(x0 + 9 + i, 8 + i, colors::Black);
    }
  }
  // 6 colour: four coloured squares.
  {
    const int x0 = 6 * kCellW;
    // The four squares overlap by one pixel in column 6 and row 6, which gives a single black line
    // between them instead of a double one.
    box(x0, Rect(1, 1, 7, 7), colors::Red, colors::Black);
    box(x0, Rect(6, 1, 12, 7), colors::Lime, colors::Black);
    box(x0, Rect(1, 6, 7, 12), colors::Blue, colors::Black);
    box(x0, Rect(6, 6, 12, 12), colors::Yellow, colors::Black);
  }
  // 7 font: a block letter A.
  {
    const int x0 = 7 * kCellW;
    for (int y = 1; y < 13; ++y) {
      // The legs move apart by one pixel every two rows: 0 in rows 1 and 2, 5 in rows 11 and 12.
      // In row 8 they stand at columns 3 and 9, and the bar below fills columns 4 to 8 between
      // them.
      const int half = (y - 1) / 2;
      dot(x0 + 6 - half, y, colors::Navy);
      dot(x0 + 6 + half, y, colors::Navy);
    }
    for (int x = 4; x < 9; ++x) dot(x0 + x, 8, colors::Navy);
  }
  strip.setTransparentColor(colors::Fuchsia);
  strip.setTransparent(true);
  return strip;
}

}  // namespace

// The strip is drawn on the first call and then kept for the rest of the program.
const Bitmap& KitStockGlyphStrip() {
  static const Bitmap strip = MakeStockStrip();
  return strip;
}

// Copies one cell of the strip into Target; for gkCustom, Target is left untouched. Kinds are
// numbered from 1 and cells from 0, so kind 3 takes cell 2, columns 26 to 38. A new kind therefore
// needs its cell at the matching place in the strip.
void KitGetGlyphKind(Bitmap& Target, TKitGlyphKind Kind) {
  if (Kind == TKitGlyphKind::gkCustom) return;
  const int cell = static_cast<int>(Kind) - 1;
  Bitmap b(kCellW, kCellH);
  b.canvas().copyRect(Rect(0, 0, kCellW, kCellH), KitStockGlyphStrip(),
                      Rect(cell * kCellW, 0, (cell + 1) * kCellW, kCellH));
  b.setTransparentColor(colors::Fuchsia);
  b.setTransparent(true);
  Target = b;
}

// Gives the border thickness in pixels by which TKitCustomSpeedButton::Paint shrinks the area for
// glyph and caption.
int KitGetButtonBevel(TKitUserButtonStyle Style) {
  using S = TKitUserButtonStyle;
  // This system has the new-style controls: the automatic style is Win40.
  if (Style == S::ubsAutoDetect) Style = S::ubsWin40;
  switch (Style) {
    case S::ubsWin31:
      return 3;
    case S::ubsWin40:
    case S::ubsVesper:
    case S::ubsVesperFlat:
    case S::ubsNavigator:
    case S::ubsIntegrated:
      return 2;
    default:
      return 1;
  }
}

// ---- The button core

TKitBaseGraphicButton::TKitBaseGraphicButton(QWidget* Parent)
    : TKitBaseControl(Parent),
      FButtonLayout(std::make_unique<TKitButtonLayout>()),
      FFontFx(std::make_unique<TKitFxCaption>()),
      FGlyph(std::make_unique<TKitGlyph>()),
      FAccel(*this, [this](char32_t c) { return c < 0x80 && DialogChar(static_cast<char>(c)); }) {
  FOpaque = true;
  // The layout, the caption effect and the glyph all report their changes to GetChange, so a
  // change to one of these parts reaches the button without further calls.
  FButtonLayout->OnChange = [this](TKitObject& s) { GetChange(&s); };
  FFontFx->OnChange = [this](TKitObject& s) {
    // A rotation needs an outline font.
    if (FFontFx->Angle() != 0 && !KitIsTrueTypeFont(textFont())) {
      textFont().setName(KIT_DEFAULTFONT);
      return;
    }
    GetChange(&s);
  };
  FGlyph->OnChange = [this](TKitGlyph&) { GetChange(nullptr); };
  setBounds(x(), y(), 25, 25);
}

TKitBaseGraphicButton::~TKitBaseGraphicButton() {
  // Set first so that anything triggered during teardown stops in GetChange. The timers must go as
  // well, since their callbacks hold a pointer to this button.
  FDestroying = true;
  StopTimer(0);
  StopTimer(1);
  FGlyph->OnChange = nullptr;
  FFontFx->OnChange = nullptr;
  FButtonLayout->OnChange = nullptr;
}

void TKitBaseGraphicButton::GetChange(TKitObject* Sender) {
  if (FDestroying) return;
  TKitBaseControl::GetChange(Sender);
}

bool TKitBaseGraphicButton::IsCustom() const {
  return ImageList() == nullptr;
}

// True inside an MDI child window, and also for a button elsewhere in a window that contains an
// MDI area, such as one on a toolbar of the main form.
bool TKitBaseGraphicButton::InDocumentWindow() const {
  for (const QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (qobject_cast<const QMdiSubWindow*>(w)) return true;
  const QWidget* form = window();
  return form && form->findChild<QMdiArea*>() != nullptr;
}

// The ApplicationActive hook, when set, replaces the system's answer; CursorPos does the same for
// the pointer position below.
bool TKitBaseGraphicButton::IsApplicationActive() const {
  if (ApplicationActive) return ApplicationActive();
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

Point TKitBaseGraphicButton::CursorInClient() const {
  const QPoint global = CursorPos ? QPoint(CursorPos().x, CursorPos().y) : QCursor::pos();
  const QPoint p = mapFromGlobal(global);
  return Point{p.x(), p.y()};
}

// Tells StateChange whether the hover state looks different from the normal one. If it does not,
// moving the pointer in and out causes no repaint.
bool TKitBaseGraphicButton::ShowsMouseOverEffect() const {
  return FGlyph->Style() == TKitGlyphStyle::gsExplorer || FGlyph->NumGlyphs() >= 3 || FEnterColorChange ||
         ShapeButtonColorChange();
}

void TKitBaseGraphicButton::RepaintFace() {
  invalidate();
  if (FOpaque && !IsDesigning()) repaintNow();
}

// The central state switch, which skips needless repaints and keeps the hover timer in step. Code
// that assigns FState directly bypasses all of this and has to trigger its own repaint.
void TKitBaseGraphicButton::StateChange(TKitButtonState NewState) {
  // In a document window of an inactive application requests are dropped. The exception is the
  // hover request MouseUp makes with FInternal set, which becomes bsUp so the button does not stay
  // down after its click.
  if (InDocumentWindow() && !IsApplicationActive()) {
    if (FInternal == 1 && NewState == B::bsMouseOver)
      NewState = B::bsUp;
    else
      return;
  }
  if (NewState == FState) return;
  const auto pair = [&](B a, B b) {
    return (FState == a && NewState == b) || (FState == b && NewState == a);
  };
  bool repaint = true;
  if (pair(B::bsUp, B::bsMouseOver) && !ShowsMouseOverEffect()) repaint = false;
  if (pair(B::bsMouseOver, B::bsOptionSet) && FGlyph->NumGlyphs() < 3) repaint = false;
  const B previous = FState;
  // Remembers where MouseExit and MouseMove return to when hovering ends. A hover entered from
  // bsOptionSet goes back to it; one entered from any other state goes back to bsUp.
  FOldState = (NewState == B::bsMouseOver && FState != B::bsOptionSet) ? B::bsUp : FState;
  FState = NewState;
  if (repaint && isVisible()) {
    // The face is out of date either way; an opaque one paints at once.
    invalidate();
    if (!FTransparent || CheckOptimized()) repaintNow();
  } else if (repaint) {
    invalidate();
  }
  if (FAllowMouseOver) {
    // While the button is hovered, timer 0 checks the pointer repeatedly, so the highlight also
    // ends when no leave event arrives. A set button gets no such timer.
    if (previous == B::bsMouseOver) StopTimer(0);
    if (NewState == B::bsMouseOver && !FPressed) StartTimer(0, 100);
  }
}

// Slot 0 checks hovering and slot 1 repeats clicks. A timer already in the slot is stopped first,
// so no more than one runs per slot. An id of 0 means that none could be had.
void TKitBaseGraphicButton::StartTimer(int Index, std::uint16_t Interval) {
  StopTimer(Index);
  const std::uint16_t id = KitApplication().AddTimer(Interval, [this, Index](TKitTimerPool&) {
    if (Index == 0)
      VerifyMouseOver();
    else if (clientRect().contains(CursorInClient()))
      DoRepeatedClick();  // only while the pointer stays over the button
  });
  if (id == 0) throw EOutOfResources("Not enough timers available");
  FTimerID[Index] = id;
}

void TKitBaseGraphicButton::StopTimer(int Index) {
  const std::uint16_t id = FTimerID[Index];
  // Cleared before the timer is taken apart, so that a nested or repeated call finds 0 and
  // returns. The callback is removed as well because it refers to this button.
  FTimerID[Index] = 0;
  if (id == 0) return;
  TKitApplication& app = KitApplication();
  if (TKitTimerItem* item = app.GetTimer(id)) {
    item->OnTimer() = nullptr;
    item->SetEnabled(false);
    app.RemoveTimer(id);
  }
}

// Runs from timer 0. Going to bsUp also stops that timer, because StateChange ends it on leaving
// bsMouseOver.
void TKitBaseGraphicButton::VerifyMouseOver() {
  const Point p = CursorInClient();
  const bool over = FAllowTransparency ? VerifyTransparency(p.x, p.y) : clientRect().contains(p);
  if (isEnabled() && !over) StateChange(B::bsUp);
}

// Here the whole rectangle counts as solid. TKitCustomMMButton overrides this to leave out the
// transparent pixels of its face.
bool TKitBaseGraphicButton::VerifyTransparency(int X, int Y) {
  return X >= 0 && X <= width() && Y >= 0 && Y <= height();
}

// The first tick comes after FRepeatingDelay; from then on the timer runs at FRepeatingInterval,
// which gives a longer pause before the quick repeats.
void TKitBaseGraphicButton::DoRepeatedClick() {
  if (TKitTimerItem* item = KitApplication().GetTimer(FTimerID[1])) item->SetInterval(FRepeatingInterval);
  Click();
}

void TKitBaseGraphicButton::Click() {
  platform::Fire(OnClick, *this);
}

// ---- Properties

void TKitBaseGraphicButton::SetPressed(bool Value) {
  // A button outside a group cannot be set, and a set button can be released only if FAllowAllUp
  // permits it. Requests that break these rules are ignored without notice.
  if (Value && FGroupIndex == 0) return;
  if (Value == FPressed) return;
  if (!Value && !FAllowAllUp) return;
  FPressed = Value;
  if (Value) {
    StateChange(B::bsOptionSet);
    // StateChange may skip the repaint, for instance from bsMouseOver with fewer than 3 glyphs, so
    // one is requested here. FPressed is already true when Broadcast runs, which the siblings rely
    // on to release themselves.
    invalidate();
    Broadcast();
  } else {
    StateChange(B::bsUp);
  }
}

void TKitBaseGraphicButton::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  // Tells the new group about this button: if it is set, a set sibling there is released, and the
  // siblings take over its FAllowAllUp.
  Broadcast();
}

void TKitBaseGraphicButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  Broadcast();
}

void TKitBaseGraphicButton::Broadcast() {
  QWidget* p = parentWidget();
  if (!p) return;
  // A copy of the list, so that a handler that adds or removes children does not disturb the loop.
  // The message goes to the other children of the parent whatever their group; the receiver
  // compares the group number.
  const QObjectList children = p->children();
  for (QObject* o : children) {
    if (o == this) continue;
    KitSendMessage(o, CM_BUTTONPRESSED, FGroupIndex, reinterpret_cast<std::intptr_t>(this));
  }
}

// Receives a sibling's broadcast. Group 0 means no group and is ignored. The fields are written
// directly because SetPressed would refuse the release when FAllowAllUp is false. Example: A is
// set and B gets pressed; B broadcasts, A sees the same group with both set, and A goes up.
void TKitBaseGraphicButton::ButtonPressed(int Group, TKitBaseGraphicButton* Sender) {
  if (Group != FGroupIndex || FGroupIndex == 0 || !Sender || Sender == this) return;
  if (Sender->FPressed && FPressed) {
    FPressed = false;
    FState = B::bsUp;
    InvalidateControl();
  }
  FAllowAllUp = Sender->FAllowAllUp;
}

bool TKitBaseGraphicButton::event(QEvent* e) {
  if (e->type() == static_cast<QEvent::Type>(CM_BUTTONPRESSED)) {
    auto* m = static_cast<KitMessageEvent*>(e);
    ButtonPressed(static_cast<int>(m->WParam), reinterpret_cast<TKitBaseGraphicButton*>(m->LParam));
    return true;
  }
  return TKitBaseControl::event(e);
}

void TKitBaseGraphicButton::SetDropDownMenu(QMenu* Value) {
  FDropDown = Value;
  // True only with both a menu and the combo option. Paint then draws a separate arrow part.
  FUsed = FDropDown && FDropDownCombo;
  GetChange(nullptr);
}

void TKitBaseGraphicButton::SetDropDownCombo(bool Value) {
  if (Value == FDropDownCombo) return;
  FDropDownCombo = Value;
  FUsed = FDropDown && FDropDownCombo;
  // The arrow part is added to or taken from the width, so the main part keeps its size. During
  // loading the width is left as it is.
  if (!IsLoading()) setSize(width() + (Value ? FDropdownComboWidth : -FDropdownComboWidth), height());
  GetChange(nullptr);
}

void TKitBaseGraphicButton::SetDropDownComboWidth(int Value) {
  if (Value == FDropdownComboWidth) return;
  // Must run before the field is overwritten, as it needs the old width: a button 38 wide whose
  // arrow part goes from 13 to 20 becomes 45 wide.
  if (FDropDownCombo && !IsLoading()) setSize(width() - FDropdownComboWidth + Value, height());
  FDropdownComboWidth = Value;
  GetChange(nullptr);
}

void TKitBaseGraphicButton::SetEnterColor(Colour Value) {
  FEnterColor = Value;
  GetChange(nullptr);
}

void TKitBaseGraphicButton::SetEnterColorChange(bool Value) {
  FEnterColorChange = Value;
  GetChange(nullptr);
}

void TKitBaseGraphicButton::SetMultiLine(bool Value) {
  if (Value == FMultiLine) return;
  FMultiLine = Value;
  GetChange(nullptr);
}

void TKitBaseGraphicButton::SetUseCaption(bool Value) {
  if (Value == FUseCaption) return;
  FUseCaption = Value;
  GetChange(nullptr);
}

void TKitBaseGraphicButton::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  FOpaque = !Value;
  GetChange(nullptr);
}

void TKitBaseGraphicButton::SetGlyph(const Bitmap& Value) {
  // A glyph of its own replaces an image list, so the list is detached first, except during
  // loading.
  if (!IsLoading() && ImageList()) SetImageList(nullptr);
  FGlyph->SetGlyph(Value);
}

// Used by MouseMove for buttons with transparent areas. OnMouseEnter fires only if the button is
// up and may hover, while OnMouseLeave fires whenever the flag is cleared.
void TKitBaseGraphicButton::SetMouseOver(bool Value) {
  if (Value == FMouseOver) return;
  FMouseOver = Value;
  if (Value) {
    if (FState == B::bsUp && FAllowMouseOver) {
      platform::Fire(OnMouseEnter, *this);
      StateChange(B::bsMouseOver);
    }
  } else {
    platform::Fire(OnMouseLeave, *this);
  }
  if (RepaintOnMouseOver()) RepaintFace();
}

void TKitBaseGraphicButton::FontChanged() {
  // A rotated caption needs an outline font: a font without one drops the
  // rotation.
  if (FFontFx->Angle() != 0 && !KitIsTrueTypeFont(textFont())) {
    // The callback is detached so that resetting the angle does not report a change of its own;
    // the GetChange at the end covers both. A rotation set later replaces the font instead, so the
    // latest setting wins. The handler must match the constructor's.
    FFontFx->OnChange = nullptr;
    FFontFx->SetAngle(0);
    FFontFx->OnChange = [this](TKitObject& s) {
      if (FFontFx->Angle() != 0 && !KitIsTrueTypeFont(textFont())) {
        textFont().setName(KIT_DEFAULTFONT);
        return;
      }
      GetChange(&s);
    };
  }
  GetChange(nullptr);
}

// FPressed survives disabling, so a set group button comes back as set. FState is assigned
// directly because StateChange could drop the change in an inactive document window.
void TKitBaseGraphicButton::EnabledChanged() {
  TKitBaseControl::EnabledChanged();
  if (isEnabled())
    FState = FPressed ? B::bsOptionSet : B::bsUp;
  else
    FState = FPressed ? B::bsDisabledDown : B::bsDisabledUp;
  FAccel.Arm(text(), isEnabled());
  InvalidateControl();
}

void TKitBaseGraphicButton::TextChanged() {
  TKitBaseControl::TextChanged();
  FAccel.Arm(text(), isEnabled());
  if (FTransparent)
    repaintNow();
  else
    invalidate();
}

// ---- Mouse

void TKitBaseGraphicButton::MouseEnter() {
  TKitBaseControl::MouseEnter();
  // Handles hovering for rectangular buttons. If transparency counts, entering the rectangle says
  // nothing about the visible shape, so MouseMove decides instead.
  if (!FAllowTransparency && isEnabled() && FState == B::bsUp && FAllowMouseOver) {
    FMouseOver = true;
    StateChange(B::bsMouseOver);
  }
}

void TKitBaseGraphicButton::MouseExit() {
  TKitBaseControl::MouseExit();
  if (!FAllowTransparency) {
    if (FState == B::bsMouseOver) StateChange(FOldState);
    FMouseOver = false;
    if (FHideHint) QToolTip::hideText();
  }
}

void TKitBaseGraphicButton::MouseDown(platform::MouseButton Button, platform::ShiftState Shift, int X,
                                      int Y) {
  TKitBaseControl::MouseDown(Button, Shift, X, Y);
  if (Button != platform::MouseButton::Left || !isEnabled()) return;
  if (FAllowTransparency && !VerifyTransparency(X, Y)) return;
  B next = FState;
  const bool menu = !FDropDown.isNull();
  // With an open menu, a further press only returns to hovering. Otherwise a menu opens from
  // anywhere on the button or, with the combo option, from the arrow part: at width 38 and part
  // width 13, from X = 25 on.
  if (menu && FState == B::bsDropDownOpen) {
    next = B::bsMouseOver;
  } else if (menu && (!FDropDownCombo || X >= width() - FDropdownComboWidth)) {
    DropDown();
    // DropDown has already set the final state, so passing it on makes the StateChange below do
    // nothing.
    next = FState;
  } else {
    // Marks a press that MouseUp has to finish. Without this flag a release is ignored, for
    // example after a menu was shown.
    FPrepareDrag = true;
    // A group button that was set before it was hovered shows as set again, not as freshly
    // pressed.
    if (FOldState == B::bsOptionSet && FState == B::bsMouseOver && FGroupIndex != 0) {
      next = B::bsOptionSet;
    } else if (!FPressed) {
      next = B::bsDown;
      if (FRepeatedClick) {
        // A repeating button clicks on the press itself, and MouseUp adds no further click.
        Click();
        StartTimer(1, FRepeatingDelay);
      }
    }
  }
  StateChange(next);
}

void TKitBaseGraphicButton::MouseMove(platform::ShiftState Shift, int X, int Y) {
  TKitBaseControl::MouseMove(Shift, X, Y);
  if (FState == B::bsDropDownOpen) return;
  const bool over = FAllowTransparency ? VerifyTransparency(X, Y) : clientRect().contains(Point{X, Y});
  // While the mouse button is held, the face follows the pointer: down inside, up outside. A set
  // group button keeps its look when the pointer leaves.
  if (FPrepareDrag) {
    if (over)
      StateChange(FPressed ? B::bsOptionSet : B::bsDown);
    else if (FGroupIndex == 0 || FState == B::bsDown)
      StateChange(B::bsUp);
    return;
  }
  // Beyond this point only buttons with transparent areas are handled; the others use MouseEnter
  // and MouseExit.
  if (!FAllowMouseOver || !FAllowTransparency || !isEnabled()) return;
  if (over) {
    if (!FMouseOver) SetMouseOver(true);
    if (FState == B::bsUp) StateChange(B::bsMouseOver);
  } else if (FMouseOver) {
    if (FState == B::bsMouseOver) StateChange(FOldState);
    SetMouseOver(false);
  }
}

void TKitBaseGraphicButton::MouseUp(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) {
  TKitBaseControl::MouseUp(Button, Shift, X, Y);
  if (Button != platform::MouseButton::Left || FState == B::bsDropDownOpen || !FPrepareDrag) return;
  FPrepareDrag = false;
  StopTimer(1);
  const bool inside = X >= 0 && X < width() && Y >= 0 && Y <= height();
  B next = isEnabled() ? B::bsUp : FState;
  bool toggled = false;
  if (FGroupIndex != 0) {
    // In a group that must keep one button set, clicking the set button changes nothing and fires
    // no click.
    if (inside && FPressed && !FAllowAllUp) return;
    if (inside) {
      SetPressed(!FPressed);
      if (FAllowMouseOver)
        next = FPressed ? B::bsOptionSet : B::bsUp;
      else
        toggled = true;
    } else if (FPressed) {
      next = B::bsOptionSet;
    }
  } else if (inside && FAllowMouseOver) {
    next = B::bsMouseOver;
  }
  if (!toggled) StateChange(next);
  // Comes after the state change, so the handler sees the button in its new state.
  if (inside && !FRepeatedClick) Click();
  if (HasMouseOverGlyphs()) {
    // The click handler may have moved the pointer or deactivated the application, so the hover
    // state is checked again. FInternal lets StateChange answer a hover request with bsUp if the
    // application is now inactive.
    FInternal = 1;
    const Point p = CursorInClient();
    const bool over = FAllowTransparency ? VerifyTransparency(p.x, p.y) : clientRect().contains(p);
    StateChange(over && next == B::bsUp ? B::bsMouseOver : next);
    FInternal = 0;
  }
}

void TKitBaseGraphicButton::mouseReleaseEvent(QMouseEvent* e) {
  // The button decides about its click itself (MouseUp): the framework's
  // click on every release inside is left out.
  platform::MouseButton b;
  switch (e->button()) {
    case Qt::LeftButton:
      b = platform::MouseButton::Left;
      break;
    case Qt::RightButton:
      b = platform::MouseButton::Right;
      break;
    case Qt::MiddleButton:
      b = platform::MouseButton::Middle;
      break;
    default:
      QWidget::mouseReleaseEvent(e);
      return;
  }
  const QPoint pos = e->position().toPoint();
  const platform::ShiftState s = platform::ShiftFromQt(e->modifiers(), e->buttons());
  // The OnMouseUp event comes first, so its handler runs before the state changes and before
  // OnClick.
  platform::Fire(OnMouseUp, *this, b, s, pos.x(), pos.y());
  MouseUp(b, s, pos.x(), pos.y());
  e->accept();
}

void TKitBaseGraphicButton::mouseDoubleClickEvent(QMouseEvent* e) {
  // A double click on a set group button is a double click; on any other
  // button it is one more press.
  if (e->button() == Qt::LeftButton && FPressed && FGroupIndex != 0) {
    // MouseDown is not called here, so FPrepareDrag stays false and the release that follows
    // neither toggles the button nor clicks.
    platform::Fire(OnDblClick, *this);
    e->accept();
    return;
  }
  TKitBaseControl::mouseDoubleClickEvent(e);
}

// ---- Drop-down and accelerator

void TKitBaseGraphicButton::DropDown() {
  if (!FDropDown || FState == B::bsDropDownOpen) return;
  StateChange(B::bsDropDownOpen);
  platform::Fire(OnDropDown, *this);
  // Checked again because the OnDropDown handler can replace or remove the menu.
  if (!FDropDown) return;
  const QPoint at = FDropDownRight ? mapToGlobal(QPoint(width(), FDropDownIndent))
                                   : mapToGlobal(QPoint(FDropDownIndent, height()));
  // Blocks until the menu closes, and events handled meanwhile can change the button's fields.
  FDropDown->exec(at);
  FPrepareDrag = false;
  // Put back so that StateChange below finds a real difference and repaints. The hover timer it
  // starts returns the button to bsUp if the pointer is elsewhere. Clearing FPrepareDrag keeps a
  // late release from counting as a click.
  FState = B::bsDropDownOpen;
  StateChange(B::bsMouseOver);
}

// Runs the button from the keyboard and returns true if the key was consumed. The key is compared
// in lower case with the caption's accelerator, where 0 means there is none.
bool TKitBaseGraphicButton::DialogChar(char Key) {
  const char32_t accel = KitCaptionAccel(text());
  if (accel == 0 || accel != static_cast<char32_t>(std::tolower(static_cast<unsigned char>(Key))))
    return false;
  if (!isEnabled() || !isShownFlag() || (parentWidget() && !parentWidget()->isEnabled())) return false;
  if (FDropDown) {
    if (FState == B::bsDropDownOpen)
      StateChange(B::bsMouseOver);
    else
      DropDown();
  } else if (FGroupIndex != 0) {
    // The key belongs to this button even though nothing happens, so it is reported as consumed.
    if (FPressed && !FAllowAllUp) return true;
    SetPressed(!FPressed);
    if (FAllowMouseOver) {
      StateChange(FPressed ? B::bsOptionSet : B::bsUp);
      if (FPressed) Click();
    }
  } else {
    // Shows the button highlighted while its click runs, then lets the pointer position decide the
    // final state.
    StateChange(B::bsMouseOver);
    repaintNow();
    Click();
    const Point p = CursorInClient();
    StateChange(clientRect().contains(p) ? B::bsMouseOver : B::bsUp);
  }
  return true;
}

// ---- Painting

void TKitBaseGraphicButton::DrawGlyphAndText(Canvas& C, const Rect& R) {
  // The font is assigned before the hover colour, as the assignment would otherwise overwrite
  // FEnterColor.
  C.font() = textFont();
  // Relies on the enum order: the states from bsMouseOver to bsDropDownOpen count as hot.
  const bool hot =
      StateNo(FState) >= StateNo(B::bsMouseOver) && StateNo(FState) <= StateNo(B::bsDropDownOpen);
  if (hot && FAllowMouseOver && FEnterColorChange) C.font().setColor(FEnterColor);
  TKitDrawTextStyles styles;
  if (isEnabled())
    styles.Include(TKitDrawTextStyle::dtEnabled);
  else
    styles.Include(TKitDrawTextStyle::dtDisabled).Include(TKitDrawTextStyle::dt3DDisabled);
  unsigned flags = layoutDirection() == Qt::RightToLeft ? platform::DT_RIGHT : 0;
  if (!FMultiLine) flags |= platform::DT_SINGLELINE;
  FGlyph->DrawButtonGlyphAndText(C, FUseCaption ? text() : std::string(), flags, FMultiLine, styles, FState,
                                 *FButtonLayout, R, FFontFx.get());
}

// ---- Speed buttons

TKitCustomSpeedButton::TKitCustomSpeedButton(QWidget* Parent) : TKitBaseGraphicButton(Parent) {
  FOpaque = true;
  FReplicatable = true;
  FAllowMouseOver = true;
  FAllowTransparency = false;
  setBounds(x(), y(), 23, 22);
}

bool TKitCustomSpeedButton::IsCustom() const {
  // A stock picture counts as custom too, even with an image list attached.
  return TKitBaseGraphicButton::IsCustom() || FGlyphKind != TKitGlyphKind::gkCustom;
}

void TKitCustomSpeedButton::GetIMLChange() {
  // While a stock picture is chosen, changes of the image list do not concern this button.
  if (FGlyphKind != TKitGlyphKind::gkCustom) return;
  TKitBaseGraphicButton::GetIMLChange();
}

void TKitCustomSpeedButton::SetStyle(TKitUserButtonStyle Value) {
  using S = TKitUserButtonStyle;
  if (Value == FStyle) return;
  FStyle = Value;
  const bool explorer = Value == S::ubsExplorer || Value == S::ubsExplorerColored;
  // Set before the glyph's style, because changing that style calls GetChange at once and it
  // should find the new values.
  FTransparent = explorer;
  FOpaque = !explorer;
  FGlyph->SetStyle(explorer || Value == S::ubsFlatUnColored || Value == S::ubsNavigator
                       ? TKitGlyphStyle::gsExplorer
                       : TKitGlyphStyle::gsStandard);
  GetChange(nullptr);
}

void TKitCustomSpeedButton::SetGlyphKind(TKitGlyphKind Value) {
  if (Value == FGlyphKind) return;
  FGlyphKind = Value;
  if (Value != TKitGlyphKind::gkCustom) {
    Bitmap b;
    KitGetGlyphKind(b, Value);
    FGlyph->SetGlyph(b);
    // Needed because the 13 by 14 picture is not a multiple of its height, so SetGlyph keeps the
    // previous count. A leftover count of 3 would cut it into frames 4 pixels wide.
    FGlyph->SetNumGlyphs(1);
  }
  GetChange(nullptr);
}

bool TKitCustomSpeedButton::ShowsMouseOverEffect() const {
  using S = TKitUserButtonStyle;
  const int s = static_cast<int>(FStyle);
  // Compares positions in the enum, so the styles from ubsVesperFlat to ubsExplorerColored must
  // stay together. RepaintOnMouseOver uses the same start but ends at ubsNavigator.
  if (s >= static_cast<int>(S::ubsVesperFlat) && s <= static_cast<int>(S::ubsExplorerColored)) return true;
  return TKitBaseGraphicButton::ShowsMouseOverEffect();
}

bool TKitCustomSpeedButton::RepaintOnMouseOver() const {
  using S = TKitUserButtonStyle;
  const int s = static_cast<int>(FStyle);
  return s >= static_cast<int>(S::ubsVesperFlat) && s <= static_cast<int>(S::ubsNavigator);
}

void TKitCustomSpeedButton::Paint(Canvas& C) {
  if (IsLoading()) return;
  const int inset = KitGetButtonBevel(FStyle);
  Rect face = clientRect();
  Rect arrow;
  const bool combo = FUsed;
  if (combo) {
    // Splits the client area: at width 38 and part width 13, the face covers columns 0 to 24 and
    // the arrow part 25 to 37.
    arrow = Rect(face.right - FDropdownComboWidth, face.top, face.right, face.bottom);
    face.right = arrow.left;
  }
  const B state = IsDesigning() ? B::bsMouseOver : FState;
  Rect r = face;
  // With an arrow part, the half that is not being used shows as hovered: the face while the menu
  // is open, the arrow while the face is pressed.
  KitDrawBtnFace(C, FMouseOver, r, FStyle, combo && state == B::bsDropDownOpen ? B::bsMouseOver : state, 5,
                 color());
  if (combo) {
    Rect a = arrow;
    KitDrawBtnFace(C, FMouseOver, a, FStyle, state == B::bsDown ? B::bsMouseOver : state, 5, color());
    // Centres a triangle 5 wide and 3 high: in a part 13 by 22 it starts 4 pixels from the left
    // and 9 from the top.
    KitDrawTriangle(C, arrow.left + (arrow.width() - 5) / 2, arrow.top + (arrow.height() - 3) / 2, 3,
                    colors::BtnText, true, isEnabled());
  }
  Rect content = face;
  if (combo && inset > 1) content.right += 1;
  content = content.inflated(-inset, -inset);
  // Moves the content with the pressed look. An open menu counts as pressed only when there is no
  // separate arrow part.
  if (state == B::bsOptionSet || state == B::bsDown || (!combo && state == B::bsDropDownOpen))
    content = content.offset(1, 1);
  DrawGlyphAndText(C, content);
}

TKitOfficeButton::TKitOfficeButton(QWidget* Parent) : TKitCustomSpeedButton(Parent) {
  SetStyle(TKitUserButtonStyle::ubsFlat);
  FAllowMouseOver = true;
  FAllowTransparency = false;
  // Must follow SetStyle, which can turn FOpaque on for the flat style.
  FOpaque = false;
  setBounds(x(), y(), 23, 22);
}

bool TKitOfficeButton::RepaintOnMouseOver() const {
  return TKitCustomSpeedButton::RepaintOnMouseOver() && FPressed && FGroupIndex != 0 && FAllowMouseOver;
}

// ---- The multimedia button

TKitCustomMMButton::TKitCustomMMButton(QWidget* Parent)
    : TKitBaseGraphicButton(Parent), FButtonFace([this] { GetButtonFaceIMLChange(); }) {
  FOpaque = false;
}

TKitCustomMMButton::~TKitCustomMMButton() = default;

const TKitButtonFaceIndex& TKitCustomMMButton::ButtonFaceIndex(TKitButtonState State) const {
  return FButtonFaceIndices[StateNo(State)];
}

void TKitCustomMMButton::SetButtonFaceIndex(TKitButtonState State, TKitButtonFaceIndex Value) {
  if (FButtonFaceIndices[StateNo(State)] == Value) return;
  FButtonFaceIndices[StateNo(State)] = Value;
  GetChange(nullptr);
}

void TKitCustomMMButton::SetCaptionDown(int Value) {
  if (Value == FCaptionDown) return;
  FCaptionDown = Value;
  GetChange(nullptr);
}

void TKitCustomMMButton::SetTransCol(Colour Value) {
  if (Value == FTransCol) return;
  FTransCol = Value;
  GetChange(nullptr);
}

void TKitCustomMMButton::SetForceTransparent(bool Value) {
  if (Value == FForceTransparent) return;
  FForceTransparent = Value;
  GetChange(nullptr);
}

void TKitCustomMMButton::SetStyle(TKitBitmapStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  GetChange(nullptr);
}

// Finds the face to show: the one for the state itself, then the one for bsUp, then the one for
// bsDown. An entry counts if both indexes are set and the list confirms the item. Face is left
// alone when the result is false.
bool TKitCustomMMButton::FaceOf(TKitButtonState State, TKitButtonFaceIndex& Face) const {
  TKitCustomImageList* list = FButtonFace.List();
  if (!list) return false;
  for (TKitButtonState s : {State, B::bsUp, B::bsDown}) {
    const TKitButtonFaceIndex& f = FButtonFaceIndices[StateNo(s)];
    if (f.ListIndex >= 0 && f.ImageIndex >= 0 && f.ListIndex < list->Count() &&
        list->IsValidItem(f.ListIndex, f.ImageIndex)) {
      Face = f;
      return true;
    }
  }
  return false;
}

// Call only after FaceOf has succeeded, since the list is used without a null test. A missing
// dimension becomes 20.
platform::Size TKitCustomMMButton::FaceSize(const TKitButtonFaceIndex& Face) const {
  TKitCustomImageList& list = *FButtonFace.List();
  const int w = list.Dimensions(Face.ListIndex, 0);
  const int h = list.Dimensions(Face.ListIndex, 1);
  return {w > 0 ? w : 20, h > 0 ? h : 20};
}

void TKitCustomMMButton::GetChange(TKitObject* Sender) {
  TKitButtonFaceIndex face;
  if (FStyle == TKitBitmapStyle::sbAutosize && FaceOf(FState, face)) {
    const platform::Size s = FaceSize(face);
    // Resizes only on a real difference, so that a change report caused by the resize itself
    // cannot start an endless chain.
    if (width() != s.width || height() != s.height) setBounds(x(), y(), s.width, s.height);
  }
  TKitBaseGraphicButton::GetChange(Sender);
}

Rect TKitCustomMMButton::PlaceFace(int Width, int Height) const {
  const Rect client = clientRect();
  switch (FStyle) {
    case TKitBitmapStyle::sbCenter:
      // The offset is negative for a face larger than the button: 30 in a client width of 20 gives
      // -5, and both sides are cut off equally.
      return Rect::fromSize((client.width() - Width) / 2, (client.height() - Height) / 2, Width, Height);
    case TKitBitmapStyle::sbStretch:
      return client;
    default:
      return Rect(0, 0, Width, Height);
  }
}

void TKitCustomMMButton::Paint(Canvas& C) {
  if (IsLoading()) return;
  if (!FForceTransparent && !FTransparent) FillControl(C);
  TKitButtonFaceIndex face;
  if (!FaceOf(FState, face)) {
    // Cleared so that VerifyTransparency does not test against a face that is no longer shown.
    FFace = Bitmap();
    FFaceRect = Rect();
    return;
  }
  const platform::Size size = FaceSize(face);
  // The face and its rectangle are kept after painting because VerifyTransparency reads them for
  // hit tests.
  FFace = Bitmap(size.width, size.height);
  FButtonFace.List()->GetBitmapItem(face.ListIndex, face.ImageIndex, &FFace);
  FFaceRect = PlaceFace(size.width, size.height);
  if (FFaceRect.width() == FFace.width() && FFaceRect.height() == FFace.height()) {
    C.drawTransparent(FFaceRect, FFace, FFace.rect(), FTransCol);
  } else {
    // Stretched into a bitmap of its own first, so that the transparent colour is applied to
    // pixels of the final size.
    Bitmap scaled(FFaceRect.width(), FFaceRect.height());
    scaled.canvas().stretchDraw(scaled.rect(), FFace);
    C.drawTransparent(FFaceRect, scaled, scaled.rect(), FTransCol);
  }
  Rect content = FFaceRect;
  if (FState == B::bsDown || FState == B::bsOptionSet) content = content.offset(FCaptionDown, FCaptionDown);
  DrawGlyphAndText(C, content);
}

bool TKitCustomMMButton::VerifyTransparency(int X, int Y) {
  // Before the first paint, or without a face, the whole button counts as solid.
  if (FFace.empty() || FFaceRect.isEmpty()) return TKitBaseGraphicButton::VerifyTransparency(X, Y);
  if (!FFaceRect.contains(X, Y)) return false;
  // The face pixel under the point (the face may be stretched).
  const int fx = (X - FFaceRect.left) * FFace.width() / FFaceRect.width();
  const int fy = (Y - FFaceRect.top) * FFace.height() / FFaceRect.height();
  // Only the lower 24 bits are compared, so a difference in the top byte does not make a
  // transparent pixel solid.
  return (FFace.pixel(fx, fy) & 0xFFFFFF) != (FTransCol & 0xFFFFFF);
}

}  // namespace kit
