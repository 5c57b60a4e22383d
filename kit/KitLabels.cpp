/*
 * Sizes, paints and drives labels, a bitmap image and a captioned group box. In labels and images
 * a property change runs GetChange, which refits the bounds unless the control is loading and then
 * passes the change to the base class; Loaded makes up the refit that loading skipped. The group
 * box measures its caption into FCaptionHeight instead, and painting and child alignment both read
 * that value. Handlers on fonts, bevels and timers capture the control, so the destructors detach
 * them first. Two flags, FCChange and FTakingParentFont, mark font changes the control makes
 * itself, so these do not count as the user's choice.
 */
#include "kit/KitLabels.h"

#include <QDesktopServices>
#include <QEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QShortcut>
#include <QUrl>
#include <algorithm>
#include <cctype>

#include "kit/KitBmp.h"
#include "kit/KitClass.h"
#include "kit/KitCont.h"
#include "kit/KitText.h"
#include "platform/gui/Cursors.h"
#include "platform/gui/DrawText.h"

namespace kit {

using platform::Canvas;
using platform::Point;
using platform::Rect;
namespace colors = platform::colors;

namespace {

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return s.substr(first, last - first + 1);
}

TKitDrawTextStyles LookOf(const QWidget& w) {
  return {w.isEnabled() ? TKitDrawTextStyle::dtEnabled : TKitDrawTextStyle::dtDisabled};
}

// A scratch canvas carrying a font, for measuring.
struct Measure {
  // One pixel is enough: the canvas is there to carry the font for text measuring, and nothing is
  // drawn on it.
  platform::Bitmap bitmap{1, 1};
  explicit Measure(const platform::Font& f) { bitmap.canvas().font() = f; }
  Canvas& canvas() { return bitmap.canvas(); }
};

}  // namespace

// ---- TKitBaseLabel

TKitBaseLabel::TKitBaseLabel(QWidget* Parent)
    : TKitBaseGraphicControl(Parent), FAccel(*this, [this](char32_t c) { return DialogChar(c); }) {
  FTransparent = true;
  // Jump labels recolour and underline their own font with FCChange set. Such changes must not
  // reach FontChange, which would clear FParentFont and refit the label on every click.
  textFont().OnChange = [this](platform::Font& f) {
    if (!FCChange) FontChange(&f);
  };
}

TKitBaseLabel::~TKitBaseLabel() {
  FDestroying = true;
  // The handler calls a virtual method on this label, so it is detached before the members go. The
  // same holds for the twinkle timer below, whose callback captures the label; -1 means that no
  // timer was taken.
  textFont().OnChange = nullptr;
  if (FTwinkleTimerId != -1) KitApplication().RemoveTimer(static_cast<std::uint16_t>(FTwinkleTimerId));
}

void TKitBaseLabel::GetChange(TKitObject* Sender) {
  if (!IsLoading()) CorrectBounds();
  TKitBaseGraphicControl::GetChange(Sender);
}

// An opaque label counts as non-empty even without a caption, because its background still has to
// be filled.
bool TKitBaseLabel::GetEmpty() {
  return FTransparent && GetLabelText().empty();
}

void TKitBaseLabel::SetShowAccelChar(bool v) {
  if (v == FAccelChar) return;
  FAccelChar = v;
  ReArmAccel();
  InvalidateControl();
}

void TKitBaseLabel::SetAlignment(TKitAlignment v) {
  if (v == FAlignment) return;
  FAlignment = v;
  GetChange(nullptr);
}

void TKitBaseLabel::SetOptions(TKitLabelOptions v) {
  if (v == FOptions) return;
  FOptions = v;
  GetChange(nullptr);
}

void TKitBaseLabel::SetMultiLine(bool v) {
  if (v == FMultiLine) return;
  FMultiLine = v;
  GetChange(nullptr);
}

// Turning auto-size off leaves the bounds as they are, since the CorrectBounds overrides return at
// once when FAutoSize is false.
void TKitBaseLabel::SetAutoSize(bool v) {
  if (v == FAutoSize) return;
  FAutoSize = v;
  CorrectBounds();
}

// FControl is a QPointer and goes null by itself when the widget is destroyed; DialogChar tests it
// again for that reason.
void TKitBaseLabel::SetFocusControl(QWidget* v) {
  FControl = v;
  ReArmAccel();
}

// The options combine freely: path and end ellipsis together give 0x4000 | 0x8000 = 0xC000.
unsigned TKitBaseLabel::GetOptionsFlag() const {
  unsigned f = 0;
  if (FOptions.Has(TKitLabelOption::loPathEllipsis)) f |= KIT_DT_PATH_ELLIPSIS;
  if (FOptions.Has(TKitLabelOption::loEndEllipsis)) f |= KIT_DT_END_ELLIPSIS;
  if (FOptions.Has(TKitLabelOption::loEditControl)) f |= KIT_DT_EDITCONTROL;
  return f;
}

// A null Sender means that something other than the label's font changed, such as the 3D caption;
// the label is refitted but FParentFont keeps its value.
void TKitBaseLabel::FontChange(platform::Font* Sender) {
  if (IsLoading()) return;
  if (Sender == &textFont()) FParentFont = false;
  // The canvas takes the control's font at every paint.
  GetChange(nullptr);
}

void TKitBaseLabel::Loaded() {
  TKitBaseGraphicControl::Loaded();
  // The setters leave out the refit while loading, so it is done here once. CorrectBounds returns
  // early as long as IsLoading is true, so it has to come after the base call.
  CorrectBounds();
  ReArmAccel();
}

void TKitBaseLabel::TextChanged() {
  ReArmAccel();
  GetChange(nullptr);
}

void TKitBaseLabel::EnabledChanged() {
  ReArmAccel();
  InvalidateControl();
}

// The accelerator is armed only when accelerators are shown and there is a control to focus, so a
// change of caption, of FAccelChar or of FControl has to come through here.
void TKitBaseLabel::ReArmAccel() {
  FAccel.Arm(GetLabelText(), FAccelChar && FControl);
}

// Only Ch is lower-cased, so the match relies on KitCaptionAccel giving a lower-case character:
// with 's' as the accelerator, both 's' and 'S' match. A match returns true even if the focus
// control is disabled, hidden or takes no focus; the focus then stays where it is.
bool TKitBaseLabel::DialogChar(char32_t Ch) {
  if (!FAccelChar || !FControl || !isEnabled()) return false;
  const char32_t accel = KitCaptionAccel(GetLabelText());
  if (accel == 0 || accel != static_cast<char32_t>(std::tolower(static_cast<int>(Ch)))) return false;
  if (FControl->isEnabled() && FControl->isVisible() && FControl->focusPolicy() != Qt::NoFocus)
    FControl->setFocus(Qt::ShortcutFocusReason);
  return true;
}

void TKitBaseLabel::SetTwinkleColor(platform::Colour v) {
  if (v == FTwinkleColor) return;
  FTwinkleColor = v;
  if (FTwinkle) InvalidateControl();
}

// The pool can turn the timer down by an exception or by returning 0. Both end with FTwinkle back
// at false and FTwinkleTimerId still -1, so the caption stays steadily visible and a later call
// can try again.
void TKitBaseLabel::SetTwinkle(bool v) {
  if (v == FTwinkle) return;
  FTwinkle = v;
  if (v) {
    std::uint16_t ident = 0;
    try {
      ident = KitApplication().AddTimer(static_cast<std::uint16_t>(FTwinkleVisible),
                                        [this](TKitTimerPool&) { TwinkleTick(); });
    } catch (const EKitError&) {
      ident = 0;  // the pool refused the interval: no twinkling
    }
    if (ident == 0) {
      FTwinkle = false;
      return;
    }
    // The id is stored before the timer is enabled, because TwinkleTick uses it to find the timer
    // whose interval it changes.
    FTwinkleTimerId = ident;
    if (TKitTimerItem* t = KitApplication().GetTimer(ident)) t->SetEnabled(true);
  } else {
    StopTwinkle();
  }
}

void TKitBaseLabel::StopTwinkle() {
  if (FTwinkleTimerId != -1) KitApplication().RemoveTimer(static_cast<std::uint16_t>(FTwinkleTimerId));
  FTwinkleTimerId = -1;
  FTwinkleFlag = false;
  // SetTwinkle has already cleared FTwinkle, so this repaint shows the caption whatever the phase
  // flag says.
  InvalidateControl();
}

// Flips the phase first, then gives the timer the length of the phase that has just begun. With
// 700 visible and 300 invisible, the tick that hides the caption sets 300 and the next one sets
// 700. Without a timer it just flips the phase and repaints.
void TKitBaseLabel::TwinkleTick() {
  FTwinkleFlag = !FTwinkleFlag;
  if (FTwinkleTimerId != -1) {
    if (TKitTimerItem* t = KitApplication().GetTimer(static_cast<std::uint16_t>(FTwinkleTimerId))) {
      const int next = FTwinkleFlag ? FTwinkleVisible : FTwinkleInVisible;
      try {
        t->SetInterval(static_cast<std::uint16_t>(next));
      } catch (const EKitError&) {
        // An interval the pool cannot run keeps the previous one.
      }
    }
  }
  InvalidateControl();
}

// ---- TKitCustomSimpleLabel

TKitCustomSimpleLabel::TKitCustomSimpleLabel(QWidget* Parent)
    : TKitBaseLabel(Parent), FFont3D(std::make_unique<TKit3DCaption>()) {
  // Passes null rather than the font, so that a change of the 3D settings refits the label without
  // clearing FParentFont.
  FFont3D->OnChange = [this](TKitObject&) { FontChange(nullptr); };
  // QUrl::fromUserInput also accepts a host name typed without a scheme and adds one. The function
  // can be replaced or emptied, so Click tests it before calling.
  OpenTarget = [](const std::string& Target) {
    return QDesktopServices::openUrl(QUrl::fromUserInput(QString::fromStdString(Target)));
  };
}

TKitCustomSimpleLabel::~TKitCustomSimpleLabel() {
  FFont3D->OnChange = nullptr;
}

// Painting guards against a nested paint and is set only after the early returns, so each path
// that sets it also reaches the line that clears it. The order is background, then text rectangle
// and flags, then the caption in the colour of the current phase.
void TKitCustomSimpleLabel::Paint(Canvas& C) {
  if (IsLoading() || Painting) return;
  if (GetEmpty()) {
    if (IsDesigning()) {
      C.pen() = platform::Pen(colors::Black);
      C.pen().setStyle(platform::PenStyle::Dash);
      C.brush().setStyle(platform::BrushStyle::Clear);
      C.rectangle(clientRect());
    }
    return;
  }
  const std::string caption = GetLabelText();
  Painting = true;
  Rect R = clientRect();
  if (!FTransparent) FillControl(C);
  unsigned flags = 0;  // left-to-right reading
  // Alignment values run in threes, one group for each vertical position: 0 to 2 give row 0, and 4
  // gives 4 / 3 = 1. DrawText's vertical centre and bottom flags work on single-line text only, so
  // a multi-line caption in a lower row is placed by moving its rectangle.
  const int row = static_cast<int>(FAlignment) / 3;
  if (FMultiLine && row > 0)
    R = KitAlignTextRect(FAlignment, caption, FFont3D.get(), R, textFont(), true, FAccelChar, flags);
  if (!FMultiLine) flags |= platform::DT_SINGLELINE;
  flags |= GetOptionsFlag() | TKITALIGNFLAGS[static_cast<int>(FAlignment)] | platform::DT_EXPANDTABS |
           platform::DT_WORDBREAK;
  // Without accelerators an ampersand in the caption is plain text and has to be drawn as such.
  if (!FAccelChar) flags |= platform::DT_NOPREFIX;
  C.brush().setColor(color());
  C.font() = textFont();
  C.font().setColor(textFont().color());
  // In the invisible phase the caption is drawn in FTwinkleColor; with colour None nothing is
  // drawn and the background shows.
  if (FTwinkleFlag || !FTwinkle) {
    KitDrawTextExt(C, caption, FFont3D.get(), R, flags, LookOf(*this), nullptr);
  } else if (FTwinkleColor != colors::None) {
    C.font().setColor(FTwinkleColor);
    KitDrawTextExt(C, caption, FFont3D.get(), R, flags, LookOf(*this), nullptr);
  }
  Painting = false;
}

// Measures on a scratch canvas, because the size is needed outside painting, when the label has no
// canvas of its own to ask. The position stays and only width and height follow the text. The 0
// stands where the glyph label passes the width of its bevel.
void TKitCustomSimpleLabel::CorrectBounds() {
  if (!FAutoSize || IsLoading()) return;
  Measure m(textFont());
  Rect R = clientRect();
  KitDrawTextCalcExt(m.canvas(), GetLabelText(), FFont3D.get(), R, FMultiLine, FAccelChar, 0,
                     GetOptionsFlag());
  SetBounds(x(), y(), R.width(), R.height());
}

// Any mode but jmNone gives the label the link look through ResetCounter, jmCustom included. Going
// back to jmNone restores a black font without underline and the default cursor. While loading,
// jmNone is merely stored, so the font read from the form is not overwritten.
void TKitCustomSimpleLabel::SetJumpMode(TKitJumpModes v) {
  if (v == FJumpMode) return;
  FJumpMode = v;
  if (v == TKitJumpModes::jmNone) {
    if (IsLoading()) return;
    if (!IsDesigning()) setCursorId(platform::kCursorDefault);
    FCChange = true;
    textFont().setColor(colors::Black);
    if (FJumpUnderline) textFont().setUnderline(false);
    FCChange = false;
    InvalidateControl();
    return;
  }
  ResetCounter();
  if (!IsDesigning()) {
    // The hand cursor is entered in the cursor table by the first label that needs it; later
    // labels find it there.
    if (!platform::HasCursor(crKitHandPoint)) platform::InstallCursor(crKitHandPoint, Qt::PointingHandCursor);
    setCursorId(crKitHandPoint);
  }
}

void TKitCustomSimpleLabel::ResetCounter() {
  FCounter = 0;
  // FCChange keeps FontChange out, so the link colours neither clear FParentFont nor cause a
  // refit. That is also why the repaint has to be asked for explicitly.
  FCChange = true;
  textFont().setColor(FInActiveColor);
  if (FJumpUnderline) textFont().setUnderline(true);
  FCChange = false;
  InvalidateControl();
}

void TKitCustomSimpleLabel::SetJumpUnderline(bool v) {
  if (v == FJumpUnderline) return;
  FJumpUnderline = v;
  if (FUseAsJump) textFont().setUnderline(v);
}

void TKitCustomSimpleLabel::SetInActiveColor(platform::Colour v) {
  FInActiveColor = v;
  if (FUseAsJump) textFont().setColor(v);
}

void TKitCustomSimpleLabel::Loaded() {
  TKitBaseLabel::Loaded();
  // Done last, so that ResetCounter applies the inactive colour and the underline setting that
  // were loaded with the form.
  if (FUseAsJump) SetJumpMode(TKitJumpModes::jmInternet);
}

// A left press on a jump label counts and switches to the active colour; in jmNone the font is
// left alone.
void TKitCustomSimpleLabel::MouseDown(platform::MouseButton Button, platform::ShiftState Shift, int X,
                                      int Y) {
  TKitBaseLabel::MouseDown(Button, Shift, X, Y);
  if (Button != platform::MouseButton::Left || FJumpMode == TKitJumpModes::jmNone) return;
  ++FCounter;
  FCChange = true;
  textFont().setColor(FActiveColor);
  FCChange = false;
  InvalidateControl();
}

void TKitCustomSimpleLabel::MouseUp(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) {
  TKitBaseLabel::MouseUp(Button, Shift, X, Y);
  // Labels set up through UseAsJump return to the inactive colour on release. One whose mode was
  // set directly keeps the active colour as its visited look until ResetCounter or a change of
  // mode.
  if (Button != platform::MouseButton::Left || !FUseAsJump) return;
  FCChange = true;
  textFont().setColor(FInActiveColor);
  FCChange = false;
  InvalidateControl();
}

void TKitCustomSimpleLabel::mouseReleaseEvent(QMouseEvent* e) {
  // The framework fires OnClick at the release; route it through Click so a
  // jump label opens its target instead.
  platform::Event<platform::Control&> user = std::move(OnClick);
  OnClick = [this](platform::Control&) { Click(); };
  // Puts the user's handler back when the scope ends, also when the base call is left by an
  // exception.
  struct Restore {
    platform::Event<platform::Control&>& slot;
    platform::Event<platform::Control&>& saved;
    ~Restore() { slot = std::move(saved); }
  } restore{OnClick, user};
  // Click fires the user's handler in the other modes.
  FUserClick = &user;
  TKitBaseLabel::mouseReleaseEvent(e);
  FUserClick = nullptr;
}

void TKitCustomSimpleLabel::Click() {
  // While a release is handled, OnClick holds the lambda that calls Click, so firing it here would
  // recurse without end; FUserClick points to the user's real handler. When code calls Click
  // directly, FUserClick is null and OnClick is the user's own.
  const platform::Event<platform::Control&>& user = FUserClick ? *FUserClick : OnClick;
  switch (FJumpMode) {
    case TKitJumpModes::jmInternet: {
      // A blank Jump falls back to the caption. Only then is an '@' taken as a sign of a mail
      // address: the caption name@host opens as mailto:name@host, while a Jump text with '@' is
      // passed on unchanged.
      std::string target = Trimmed(FJump);
      if (target.empty()) {
        target = GetLabelText();
        if (target.find('@') != std::string::npos) target = "mailto:" + target;
      }
      // A target that cannot be opened, or an empty OpenTarget, takes the link look away and
      // disables the label, so the same jump is not offered again.
      if (!OpenTarget || !OpenTarget(target)) {
        SetJumpMode(TKitJumpModes::jmNone);
        setEnabled(false);
      }
      return;
    }
    case TKitJumpModes::jmApplication: {
      // Trimming serves only to test for a blank Jump; otherwise Jump is passed on with its
      // spaces. Unlike the web jump, a failure here changes nothing on the label.
      const std::string target = Trimmed(FJump).empty() ? GetLabelText() : FJump;
      if (OpenTarget) OpenTarget(target);
      return;
    }
    case TKitJumpModes::jmNone:
    case TKitJumpModes::jmCustom:
      break;
  }
  platform::Fire(user, *this);
}

// ---- TKitCustomGlyphLabel

TKitCustomGlyphLabel::TKitCustomGlyphLabel(QWidget* Parent)
    : TKitBaseLabel(Parent),
      FGlyphTextLayout(std::make_unique<TKitGlyphTextLayout>()),
      FFont3D(std::make_unique<TKit3DCaption>()),
      FBevel(std::make_unique<TKitBevel>()) {
  // Text layout, 3D caption and bevel all affect the measured size as well as the look, so their
  // changes go through GetChange, which refits before the base class handles them.
  FGlyphTextLayout->OnChange = [this](TKitObject& s) { GetChange(&s); };
  FFont3D->OnChange = [this](TKitObject& s) { GetChange(&s); };
  FBevel->OnChange = [this](TKitObject& s) { GetChange(&s); };
}

TKitCustomGlyphLabel::~TKitCustomGlyphLabel() {
  FGlyphTextLayout->OnChange = nullptr;
  FFont3D->OnChange = nullptr;
  FBevel->OnChange = nullptr;
}

// The glyph's size is part of the auto-size, so a change in the image list needs a refit and not
// just a repaint.
void TKitCustomGlyphLabel::GetIMLChange() {
  GetChange(nullptr);
}

// Works from the outside in: background, bevel, then glyph and text together inside the rectangle
// that PaintBevel leaves.
void TKitCustomGlyphLabel::Paint(Canvas& C) {
  if (IsLoading() || Painting) return;
  platform::Bitmap glyph;
  const std::string caption = GetLabelText();
  Painting = true;
  if (!FTransparent) FillControl(C);
  Rect R = clientRect();
  if (FBevel->BevelExtend() > 0) {
    // A border in the control's own colour is treated as transparent, just as on a transparent
    // label.
    const bool transparent = FBevel->BorderColor() == color() || FTransparent;
    R = FBevel->PaintBevel(C, R, transparent);
  }
  TKitGlyphSource source;
  if (!IMLEmpty()) {
    ImageList()->GetBitmapItem(ListIndex(), ImageIndex(), &glyph);
    // The source keeps a pointer, so glyph is declared at the top of the method to live until the
    // drawing call below.
    source.Picture = &glyph;
    source.SourceRect = glyph.rect();
    source.TransparentColor = ImageList()->TransparentColor(ListIndex(), ImageIndex());
  }
  C.brush().setColor(color());
  C.font() = textFont();
  KitDrawTextAndGlyphExt(C, caption, FFont3D.get(), R, source, nullptr, *FGlyphTextLayout, FMultiLine,
                         FAccelChar, FTransparent, LookOf(*this), 0);
  Painting = false;
}

// Starts from the text size including the bevel, then adds the glyph. For text of 60 x 13, a 16 x
// 16 glyph, spacing 4 and no offsets, side by side gives 60 + 16 + 4 = 80 by 16, and stacked gives
// 60 by 13 + 4 + 16 = 33.
void TKitCustomGlyphLabel::CorrectBounds() {
  if (!FAutoSize || IsLoading()) return;
  Measure m(textFont());
  Rect R = clientRect();
  KitDrawTextCalcExt(m.canvas(), GetLabelText(), FFont3D.get(), R, FMultiLine, FAccelChar,
                     FBevel->BevelExtend(), GetOptionsFlag());
  int w = R.width(), h = R.height();
  int gw = 0, gh = 0;
  if (!IMLEmpty()) {
    gw = ImageList()->Dimensions(ListIndex(), 0);
    gh = ImageList()->Dimensions(ListIndex(), 1);
  }
  const int arrange = static_cast<int>(FGlyphTextLayout->AlignText2Glyph());
  // Relies on the order of TKitTextArrange: the values up to taRightTop place text and glyph side
  // by side, the later ones stack them.
  if (arrange <= static_cast<int>(TKitTextArrange::taRightTop)) {
    w += gw + FGlyphTextLayout->Spacing();
    h = std::max(h, gh);
  } else {
    h += FGlyphTextLayout->Spacing() + gh;
    w = std::max(w, gw);
  }
  w += FGlyphTextLayout->OffsetX();
  h += FGlyphTextLayout->OffsetY();
  SetBounds(x(), y(), w, h);
}

// ---- TKitTransparent

void TKitTransparent::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitTransparent*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  // The fields are set directly, so the owner hears of one change and not of one for the colour
  // and another for the style.
  FColor = s->FColor;
  FStyle = s->FStyle;
  Change();
}

// ---- TKitBaseImage

TKitBaseImage::TKitBaseImage(QWidget* Parent) : TKitGraphicControl(Parent) {
  FReplicatable = true;
}

void TKitBaseImage::SetQuickDraw(bool v) {
  if (v == FQuickDraw) return;
  FQuickDraw = v;
  InvalidateControl();
}

void TKitBaseImage::SetStyle(TKitBitmapStyle v) {
  if (v == FStyle) return;
  FStyle = v;
  GetChange(nullptr);
}

void TKitBaseImage::GetChange(TKitObject* Sender) {
  if (!IsLoading()) CorrectBounds();
  TKitGraphicControl::GetChange(Sender);
}

// Refits when the size is changed from outside, so an auto-sized image returns to its picture's
// size. CorrectBounds returns without calling SetBounds once the size fits, which keeps the two
// from calling each other endlessly.
void TKitBaseImage::BoundsChange(TKitBoundsChangeStates Changes) {
  TKitGraphicControl::BoundsChange(Changes);
  if (Changes.Has(TKitBoundsChangeState::bcSize)) CorrectBounds();
}

void TKitBaseImage::Loaded() {
  TKitGraphicControl::Loaded();
  CorrectBounds();
}

// The table is indexed by FStyle, so it needs one entry per TKitBitmapStyle value, in the enum's
// order. Its bits are ORed in, which keeps the transparency bits that Paint has already chosen.
std::uint16_t TKitBaseImage::AddStyleFlags(std::uint16_t Flags) const {
  static constexpr std::uint16_t kStyleFlags[] = {1, 1, 9, 16, 33, 0x610, 0x211, 0x411};
  Flags |= kStyleFlags[static_cast<int>(FStyle)];
  if (BevelExt() == 0) Flags ^= KIT_BMP_CLIP;
  return Flags;
}

// ---- TKitCustomNImage

TKitCustomNImage::TKitCustomNImage(QWidget* Parent)
    : TKitBaseImage(Parent), FTransparentStyle(std::make_unique<TKitTransparent>()) {
  FTransparentStyle->OnChange = [this](TKitObject& s) { GetChange(&s); };
}

TKitCustomNImage::~TKitCustomNImage() {
  FTransparentStyle->OnChange = nullptr;
  // Qt would cut this connection itself, but only in the QObject destructor, when the members that
  // the lambda uses are already gone.
  if (FControlGone) disconnect(FControlGone);
}

void TKitCustomNImage::SetBitmap(const platform::Bitmap& v) {
  FBitmap = v;
  GetChange(nullptr);
}

void TKitCustomNImage::SetControl(TKitCustomNImage* v) {
  if (v == this || v == FControl.data()) return;
  // The old connection has to go first; otherwise the end of the former image would clear the link
  // to the new one.
  if (FControlGone) disconnect(FControlGone);
  FControlGone = {};
  FControl = v;
  if (v) {
    // When the linked image is destroyed, the picture shown falls back to FBitmap, which may have
    // another size, hence the full change handling.
    FControlGone = connect(v, &QObject::destroyed, this, [this] {
      FControl.clear();
      FControlGone = {};
      GetChange(nullptr);
    });
  }
  GetChange(nullptr);
}

// Takes the linked image's own bitmap, not what that image displays. Links therefore do not chain,
// and two images linked to each other cannot loop.
const platform::Bitmap& TKitCustomNImage::GetBitmap() const {
  return FControl ? FControl->Bitmap() : FBitmap;
}

bool TKitCustomNImage::GetEmpty() {
  return GetBitmap().empty() && !Painting;
}

// An empty picture counts as 20 x 20, so the control keeps a visible size. With a DblBevelExt of
// 4, a 32 x 16 bitmap gives 36 x 20 and an empty one 24 x 24. The result tells Paint whether the
// size has just changed.
bool TKitCustomNImage::CorrectBounds() {
  if (FStyle != TKitBitmapStyle::sbAutosize) return false;
  const platform::Bitmap& b = GetBitmap();
  const int w = (b.empty() ? 20 : b.width()) + DblBevelExt();
  const int h = (b.empty() ? 20 : b.height()) + DblBevelExt();
  if (w == width() && h == height()) return false;
  SetBounds(x(), y(), w, h);
  return true;
}

void TKitCustomNImage::Paint(Canvas& C) {
  if (IsLoading()) return;
  // The size can be out of date here, for instance when the linked image was given another bitmap.
  // The repaint is queued because this paint is still running.
  if (CorrectBounds()) {
    // The face is painted again at the new size.
    QMetaObject::invokeMethod(
        this, [this] { InvalidateControl(); }, Qt::QueuedConnection);
    return;
  }
  const bool empty = GetEmpty();
  if (FTransparent && empty && BevelExt() == 0) {
    TKitGraphicControl::Paint(C);  // the design-mode outline
    return;
  }
  if (!FTransparent) FillControl(C);
  const Rect inner = FBevel->PaintBevel(C, clientRect(), FTransparent);
  // Tested after the bevel, so an image without a picture still shows its background and frame.
  if (empty) return;
  const platform::Bitmap& source = GetBitmap();
  std::uint16_t flags = 0;
  platform::Colour key = colors::None;
  // Chooses the drawing method and the colour that is left out. tpRestoreBack and tpRBTranspColor
  // draw the same way, but the first takes the colour from the bitmap and the second from the
  // transparency settings.
  switch (FTransparentStyle->Style()) {
    case TKitTransparentMode::tpRestoreBack:
      flags = KIT_BMP_TRANSPARENT;
      key = source.transparentColor();
      break;
    case TKitTransparentMode::tpTransparentColor:
      flags = KIT_BMP_BRUSHCOPY;
      key = FTransparentStyle->Color();
      break;
    case TKitTransparentMode::tpRBTranspColor:
      flags = KIT_BMP_TRANSPARENT;
      key = FTransparentStyle->Color();
      break;
    case TKitTransparentMode::tpNone:
      break;
  }
  flags = AddStyleFlags(flags);
  // The palette step has nothing to do on a true-colour canvas.
  platform::Bitmap copy(source.width(), source.height());
  // The effect is drawn into a copy, since the source may belong to the linked image and has to
  // stay unchanged for the next paint.
  copy.setPixelFormat(platform::PixelFormat::Bit24);
  copy.canvas().copyRect(copy.rect(), source, source.rect());
  FBackFX->Draw(copy);
  // The canvas is the control's own surface, so the clip needs no offset by
  // the control's position.
  KitBmpClipDraw(C, inner, copy, flags, 0, key);
}

// ---- TKitCustomGroupBox

namespace {

enum class Side { Top, Left, Bottom, Right };
// The end of the caption strip that CaptionOffset shortens. Start is where reading begins: left
// for the top and bottom sides, bottom for the left side, whose text runs upwards, and top for the
// right side.
enum class OffsetAt { None, Start, End };

struct CaptionPlace {
  Side side;
  int angle;
  TKitAlignment alignment;
  OffsetAt offset;
};

// Indexed by TKitGroupCaptionAlign, so the rows must keep the enum's order. gcaLeftBottom, value
// 3, finds the left side, text turned by 90 degrees, placed at the bottom left with the offset at
// its start.
constexpr CaptionPlace kPlaces[12] = {
    {Side::Top, 0, TKitAlignment::agTopLeft, OffsetAt::Start},
    {Side::Top, 0, TKitAlignment::agTopCenter, OffsetAt::None},
    {Side::Top, 0, TKitAlignment::agTopRight, OffsetAt::End},
    {Side::Left, 90, TKitAlignment::agBottomLeft, OffsetAt::Start},
    {Side::Left, 90, TKitAlignment::agCenterLeft, OffsetAt::None},
    {Side::Left, 90, TKitAlignment::agTopLeft, OffsetAt::End},
    {Side::Bottom, 0, TKitAlignment::agBottomLeft, OffsetAt::Start},
    {Side::Bottom, 0, TKitAlignment::agBottomCenter, OffsetAt::None},
    {Side::Bottom, 0, TKitAlignment::agBottomRight, OffsetAt::End},
    {Side::Right, 270, TKitAlignment::agTopRight, OffsetAt::Start},
    {Side::Right, 270, TKitAlignment::agCenterRight, OffsetAt::None},
    {Side::Right, 270, TKitAlignment::agBottomRight, OffsetAt::End},
};

const CaptionPlace& PlaceOf(TKitGroupCaptionAlign a) {
  return kPlaces[static_cast<int>(a)];
}

}  // namespace

TKitCustomGroupBox::TKitCustomGroupBox(QWidget* Parent)
    : TKitCustomParentPanel(Parent),
      FFont3D(std::make_unique<TKit3DCaption>()),
      FFontFX(std::make_unique<TKitFxCaption>()),
      FAccel(*this, [this](char32_t c) { return DialogChar(c); }) {
  setBounds(x(), y(), 185, 105);
  FBevel->BeginUpdate();
  FBevel->SetMode(TKitBevelMode::bmStandard);
  FBevel->SetStandardStyle(TKitBorderStyle::lsFrameInset);
  FBevel->EndUpdate(false);
  FBevel->GetBevelExtend();
  // Runs on every change of the caption font. A change made by ParentFontChanged leaves
  // FCaptionParentFont set; one from elsewhere means that the caption now has a font of its own.
  FCaptionFont.OnChange = [this](platform::Font&) {
    if (!FTakingParentFont) FCaptionParentFont = false;
    // The caption's height follows its font, so the frame line stays in the
    // middle of the caption.
    SetCaptionHeight();
    invalidate();
  };
  FFont3D->OnChange = [this](TKitObject&) {
    // FFontFX is the copy that is measured and drawn, so it has to follow FFont3D;
    // SetCaptionHeight then applies the angle of the caption's side to it.
    FFontFX->Assign(*FFont3D);
    SetCaptionHeight();
    invalidate();
  };
  SetCaptionHeight();
  // Placed on a parent: the caption takes the parent's font.
  if (parentWidget()) ParentFontChanged();
}

TKitCustomGroupBox::~TKitCustomGroupBox() {
  FCaptionFont.OnChange = nullptr;
  FFont3D->OnChange = nullptr;
}

void TKitCustomGroupBox::SetShowAccelChar(bool v) {
  if (v == FAccelChar) return;
  FAccelChar = v;
  FAccel.Arm(text(), FAccelChar);
  invalidate();
}

void TKitCustomGroupBox::SetAlignment(TKitGroupCaptionAlign v) {
  if (v == FAlignCaption) return;
  FAlignCaption = v;
  // Another side can mean another text angle, so the height is measured again before the repaint.
  SetCaptionHeight();
  invalidate();
}

void TKitCustomGroupBox::SetCaptionOffset(int v) {
  if (v == FCaptionOffSet) return;
  FCaptionOffSet = v;
  invalidate();
}

void TKitCustomGroupBox::SetCaptionParentFont(bool v) {
  if (v == FCaptionParentFont) return;
  FCaptionParentFont = v;
  if (v && parentWidget()) ParentFontChanged();
}

void TKitCustomGroupBox::ParentFontChanged() {
  if (!FCaptionParentFont) return;
  // A parent that is not a platform control has no font to take from here, so the box's own text
  // font is used.
  const auto* parent = qobject_cast<const platform::Control*>(parentWidget());
  FTakingParentFont = true;
  FCaptionFont = parent ? parent->textFont() : textFont();
  FTakingParentFont = false;
}

void TKitCustomGroupBox::SetCaptionHeight() {
  const CaptionPlace& place = PlaceOf(FAlignCaption);
  FFontFX->BeginUpdate();
  FFontFX->SetAngle(place.angle);
  FFontFX->EndUpdate(false);
  // The setName call triggers the font's change handler, which runs this method again. By then the
  // name equals KIT_DEFAULTFONT, so the inner run goes on to measure and the outer one can simply
  // return.
  if (place.angle != 0 && !KitIsTrueTypeFont(FCaptionFont) && FCaptionFont.name() != KIT_DEFAULTFONT) {
    // Only outline fonts rotate; the handler comes back here once.
    FCaptionFont.setName(KIT_DEFAULTFONT);
    return;
  }
  FCaptionHeight = KitGet3DTextHeight(FFontFX.get(), FCaptionFont);
}

// The caption gets a strip of FCaptionHeight along its side, and the frame's edge is moved in by h
// to run through the middle of it. For a 185 x 105 box with height 16, offset 8 and gcaTopLeft, S
// is 8 and h is 7: the caption is (8, 0, 185, 16) and the frame (0, 7, 185, 105).
void TKitCustomGroupBox::CaptionGeometry(Rect& Caption, Rect& Frame) const {
  const CaptionPlace& place = PlaceOf(FAlignCaption);
  const int W = width(), H = height(), CH = FCaptionHeight;
  const int S = place.offset == OffsetAt::Start ? FCaptionOffSet : 0;
  const int E = place.offset == OffsetAt::End ? FCaptionOffSet : 0;
  const int h = CH / 2 - 1;
  switch (place.side) {
    case Side::Top:
      Caption = Rect(S, 0, W - E, CH);
      Frame = Rect(0, h, W, H);
      break;
    case Side::Left:
      Caption = Rect(0, E, CH, H - S);
      Frame = Rect(h, 0, W, H);
      break;
    case Side::Bottom:
      Caption = Rect(S, H - CH, W - E, H);
      Frame = Rect(0, 0, W, H - h);
      break;
    case Side::Right:
      Caption = Rect(W - CH, S + 2, W, H - E);
      Frame = Rect(0, 0, W - h, H);
      break;
  }
}

// Takes the full caption height off one side and then the bevel off all four. At 185 x 105 with a
// top caption of 16 and bevel extents of 2, the children get (2, 18, 183, 103).
Rect TKitCustomGroupBox::AlignRect() const {
  Rect r(0, 0, width(), height());
  switch (PlaceOf(FAlignCaption).side) {
    case Side::Top:
      r.top += FCaptionHeight;
      break;
    case Side::Left:
      r.left += FCaptionHeight;
      break;
    case Side::Bottom:
      r.bottom -= FCaptionHeight;
      break;
    case Side::Right:
      r.right -= FCaptionHeight;
      break;
  }
  const int ext = FBevel->BevelExtend(), extr = FBevel->BevelExtendRight();
  return Rect(r.left + ext, r.top + ext, r.right - extr, r.bottom - extr);
}

void TKitCustomGroupBox::paint(Canvas& C) {
  if (IsLoading()) return;
  FillControl(C);
  const std::string caption = text();
  // A caption of nothing but white space leaves no gap, and the frame runs around the whole client
  // area.
  if (Trimmed(caption).empty()) {
    FBevel->PaintBevel(C, clientRect(), Transparent());
    return;
  }
  const CaptionPlace& place = PlaceOf(FAlignCaption);
  Rect captionRect, frame;
  CaptionGeometry(captionRect, frame);
  FBevel->PaintBevel(C, frame, true);

  unsigned flags =
      TKITALIGNFLAGS[static_cast<int>(place.alignment)] | platform::DT_SINGLELINE | platform::DT_EXPANDTABS;
  if (!FAccelChar) flags |= platform::DT_NOPREFIX;
  const Rect textRect = KitAlignTextRect(place.alignment, caption, FFontFX.get(), captionRect, FCaptionFont,
                                         false, FAccelChar, 0);
  Rect back = textRect;
  // Widens the cleared area by two pixels at the end where the text begins, so the frame line does
  // not touch the first letter.
  switch (place.side) {
    case Side::Top:
    case Side::Bottom:
      back.left -= 2;
      break;
    case Side::Left:
      back.bottom += 2;
      break;
    case Side::Right:
      back.top -= 2;
      break;
  }
  // The order matters: the frame is already drawn right through the caption strip, this clears the
  // part behind the text, and the text follows on top.
  RepBack(C, back);
  C.font() = FCaptionFont;
  C.brush().setColor(color());
  KitDrawTextExt(C, caption, FFontFX.get(), textRect, flags, LookOf(*this), nullptr);
  C.font() = textFont();
}

void TKitCustomGroupBox::TextChanged() {
  FAccel.Arm(text(), FAccelChar);
  TKitCustomParentPanel::TextChanged();
  invalidate();
}

void TKitCustomGroupBox::EnabledChanged() {
  TKitCustomParentPanel::EnabledChanged();
  RepaintNow();
}

bool TKitCustomGroupBox::event(QEvent* e) {
  // Qt sends ParentChange after the new parent is set, so parentWidget already gives the parent
  // whose font is wanted.
  if (e->type() == QEvent::ParentChange && FCaptionParentFont) ParentFontChanged();
  return TKitCustomParentPanel::event(e);
}

// Unlike the label's version, this returns true only when a child was given the focus; with no
// suitable child the character counts as not handled.
bool TKitCustomGroupBox::DialogChar(char32_t Ch) {
  if (!FAccelChar) return false;
  const char32_t accel = KitCaptionAccel(text());
  if (accel == 0 || accel != static_cast<char32_t>(std::tolower(static_cast<int>(Ch)))) return false;
  if (!isEnabled() || !isVisible()) return false;
  // The first child that takes the focus, in the tab order.
  for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
    if (!isAncestorOf(w)) continue;
    if (w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  return false;
}

}  // namespace kit
