/*
 * Holds the settings objects that describe how something is drawn (captions, layouts, gradients,
 * fills, shadows, bevels, alpha blending, bitmap effects) and the code that paints with them. Each
 * Assign casts the source, hands foreign types to the base class, and copies the fields directly
 * within one update. Objects that own others hook the child's OnChange, so a change deep inside,
 * say in a gradient, travels up through the fill and the alpha object to the bitmap effect. State
 * derived from settings, such as colour lists, bevel extents and the effect buffer, is renewed or
 * dropped in Change overrides before the base Change runs. Painting then reads that derived state:
 * FillCanvas uses the gradient's colour list, PaintBevel the extents, and Draw the buffer.
 */
#include "kit/KitGraph.h"

#include <QImage>
#include <cstdio>

#include "kit/KitBmp.h"
#include "kit/KitCont.h"
#include "kit/KitDrawState.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Edge.h"
#include "platform/gui/Region.h"

namespace kit {

namespace {

// Runs one assignment inside an update and notifies once at the end.
template <class F>
void InOneUpdate(TKitObject& target, F copy) {
  // The copy step writes fields or calls setters that notify by themselves; opening the update
  // first is what lets these collapse into the single notification from EndUpdate.
  target.BeginUpdate();
  copy();
  target.EndUpdate(true);
}

}  // namespace

// ---- Placement

Rect KitAlignRect(TKitAlignment Alignment, const Rect& Inner, const Rect& Outer) {
  // The alignment value is read as a cell of a 3 x 3 grid, counted row by row. Value 5 gives
  // column 2 and row 1: an inner 20 x 10 in an outer 100 x 50 leaves dw 80 and dh 40, so it moves
  // by x 80 and y 20. Values outside 0 to 8 stay at the top left corner.
  const int a = static_cast<int>(Alignment);
  int x = 0, y = 0;
  if (a >= 0 && a <= 8) {
    // Both differences are negative when Inner is larger than Outer; the rectangle then sticks out
    // to the left or top instead of being shrunk, because its size is kept.
    const int dw = Outer.width() - Inner.width(), dh = Outer.height() - Inner.height();
    const int column = a % 3, row = a / 3;
    x = column == 0 ? 0 : (column == 1 ? dw / 2 : dw);
    y = row == 0 ? 0 : (row == 1 ? dh / 2 : dh);
  }
  return Rect::fromSize(Outer.left + x, Outer.top + y, Inner.width(), Inner.height());
}

// ---- TKit3DCaption

void TKit3DCaption::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKit3DCaption*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] { CopyCaption(*s); });
}

// Kept apart from Assign so that TKitFxCaption can copy the shared fields inside its own update.
// It notifies nobody, so callers have to run it within InOneUpdate.
void TKit3DCaption::CopyCaption(const TKit3DCaption& s) {
  FDisabledStyle = s.FDisabledStyle;
  FLightDepth = s.FLightDepth;
  FShadowDepth = s.FShadowDepth;
  FLightColor = s.FLightColor;
  FShadowColor = s.FShadowColor;
  FStyle = s.FStyle;
  FOrientation = s.FOrientation;
  FTracing = s.FTracing;
}

std::string TKit3DCaption::GetSetStr() const {
  static const char* const names[] = {"Disabled",      "sunken",        "raised",     "sunken shadow",
                                      "raised shadow", "PColor sunken", "",           "shadow",
                                      "outline",       "extrude",       "extrude enh"};
  // The table follows the numeric order of the style enum, so a new style needs its name at the
  // same position. A value past the end yields "{}" instead of reading outside the table.
  const auto i = static_cast<std::size_t>(FStyle);
  return std::string("{") + (i < std::size(names) ? names[i] : "") + "}";
}

// ---- TKitFxCaption

void TKitFxCaption::Assign(const TKitObject& Source) {
  // The cast asks for the base caption, so a plain TKit3DCaption can be assigned too. In that case
  // the angle and position of this object stay as they were.
  const auto* s = dynamic_cast<const TKit3DCaption*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] {
    CopyCaption(*s);
    if (const auto* fx = dynamic_cast<const TKitFxCaption*>(s)) {
      FAngle = fx->FAngle;
      FPosX = fx->FPosX;
      FPosY = fx->FPosY;
    }
  });
}

// Reopens the text of the base class by turning its closing brace into a comma: "{raised}" with an
// angle of 45 becomes "{raised, rot: 45}". For "{Disabled}" the word is dropped, which gives "{
// rot: 45}".
std::string TKitFxCaption::GetSetStr() const {
  std::string text = TKit3DCaption::GetSetStr();
  if (FAngle == 0) return text;
  if (text == "{Disabled}")
    text = "{";
  else
    text.back() = ',';
  return text + " rot: " + std::to_string(FAngle) + "}";
}

// ---- Layouts

void TKitGlyphTextLayout::CopyLayout(const TKitGlyphTextLayout& s) {
  FAlignText2Glyph = s.FAlignText2Glyph;
  FOffsetX = s.FOffsetX;
  FOffsetY = s.FOffsetY;
  FSpacing = s.FSpacing;
  FAlignment = s.FAlignment;
}

void TKitGlyphTextLayout::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitGlyphTextLayout*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] { CopyLayout(*s); });
}

void TKitButtonLayout::Assign(const TKitObject& Source) {
  // A plain TKitGlyphTextLayout is accepted as well; it carries no arrow settings, so those of
  // this button layout are kept.
  const auto* s = dynamic_cast<const TKitGlyphTextLayout*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] {
    CopyLayout(*s);
    if (const auto* b = dynamic_cast<const TKitButtonLayout*>(s)) {
      FArrow = b->FArrow;
      FArrowColor = b->FArrowColor;
      FArrowIndent = b->FArrowIndent;
      FArrowPosition = b->FArrowPosition;
      FArrowSize = b->FArrowSize;
    }
  });
}

// ---- TKitGradient

TKitGradient::TKitGradient() {
  // Builds the colour list from the default settings, so that a gradient can be painted before any
  // setter has triggered Change.
  InitPalette();
}

TKitGradient::~TKitGradient() {
  DestroyPalette();
}

void TKitGradient::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitGradient*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  // FColorList and FPalette are left out because they are derived from these fields; InitPalette
  // builds this object's own.
  InOneUpdate(*this, [&] {
    FColorCount = s->FColorCount;
    FColor = s->FColor;
    FEndColor = s->FEndColor;
    FPaletteRealize = s->FPaletteRealize;
    FStyle = s->FStyle;
    FColors = s->FColors;
    FTwoColors = s->FTwoColors;
  });
}

std::string TKitGradient::GetSetStr() const {
  static const char* const names[] = {"horizontal",    "vertical",      "square",      "elliptic",
                                      "top left",      "top right",     "bottom left", "bottom right",
                                      "top left diag", "top right diag"};
  const auto i = static_cast<std::size_t>(FStyle);
  return std::string(i < std::size(names) ? names[i] : "") + ", Col: " + std::to_string(FColorCount) +
         (FTwoColors ? ", 2 col mode" : ", mult. col mode");
}

void TKitGradient::Change() {
  // Has to come before the base Change: a listener that repaints at once would otherwise draw with
  // the colour list of the old settings.
  InitPalette();
  TKitObject::Change();
}

void TKitGradient::DestroyPalette() {
  FPalette.reset();
}

// Rebuilds the colour list and the optional palette from scratch. Two-colour mode makes one ramp
// from FColor to FEndColor; otherwise neighbouring stops in FColors are joined by ramps in one
// list. With fewer than two stops that list stays empty, which FillCanvas checks for.
void TKitGradient::InitPalette() {
  DestroyPalette();
  FColorList.clear();
  if (FTwoColors) {
    KitGradientCreateColorList(FColor, FEndColor, FColorCount, &FColorList, true);
  } else if (FColors.size() >= 2) {
    // The colour count is divided by the number of stops, not by the number of ramps. With
    // FColorCount 64 and 4 stops, n is 16 and three ramps of 16 are requested.
    const int n = FColorCount / static_cast<int>(FColors.size());
    // The cast keeps only the low eight bits, so the share per ramp has to stay at or below 255.
    const auto count = static_cast<std::uint8_t>(n);
    KitGradientCreateColorList(FColors[0], FColors[1], count, &FColorList, true);
    for (std::size_t i = 2; i < FColors.size(); ++i)
      KitGradientCreateColorList(FColors[i - 1], FColors[i], count, &FColorList, false);
  }
  // Without FPaletteRealize the pointer stays null after DestroyPalette, and GetPalette then hands
  // null to the painting code.
  if (FPaletteRealize) FPalette = KitGradientCreatePalette(&FColorList);
}

// Leaves the canvas untouched; the palette reaches the painting code as an argument of
// KitGradientPaintExt in FillCanvas.
void TKitGradient::SetRealPalette(platform::Canvas&) const {}

// Turns the stops into plain 32-bit integers in their order; ReadColorList casts them back, so the
// two have to stay mirror images of each other.
std::vector<std::int32_t> TKitGradient::WriteColorList() const {
  std::vector<std::int32_t> out;
  out.reserve(FColors.size());
  for (platform::Colour c : FColors) out.push_back(static_cast<std::int32_t>(c));
  return out;
}

void TKitGradient::ReadColorList(const std::vector<std::int32_t>& Values) {
  std::vector<platform::Colour> stops;
  stops.reserve(Values.size());
  for (std::int32_t v : Values) stops.push_back(static_cast<platform::Colour>(v));
  // Goes through the setter instead of writing FColors, because the colour list depends on the
  // stops.
  SetColors(stops);
}

// ---- TKitShapeFill

TKitShapeFill::TKitShapeFill() : TKitShapeFill(TKitFillStyle::sfBrush) {}

TKitShapeFill::TKitShapeFill(TKitFillStyle Style)
    : FGradient(std::make_unique<TKitGradient>()), FFillStyle(Style) {
  // The handler captures this, so the object has to stay at its address for as long as the
  // gradient is hooked up.
  FGradient->OnChange = [this](TKitObject& sender) { GetChange(sender); };
}

TKitShapeFill::~TKitShapeFill() {
  // The gradient is destroyed only after this body has run; unhooking it first keeps it from
  // calling into a half-destroyed owner.
  FGradient->OnChange = nullptr;
}

void TKitShapeFill::CopyShapeFill(const TKitShapeFill& s) {
  FBitmap = s.FBitmap;
  // Copies the gradient's settings, not the pointer: each fill owns its gradient, and the OnChange
  // hook of this one stays in place.
  FGradient->Assign(*s.FGradient);
  FFillStyle = s.FFillStyle;
  FTileMode = s.FTileMode;
  FListBitmap = s.FListBitmap;
}

void TKitShapeFill::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitShapeFill*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] { CopyShapeFill(*s); });
}

std::string TKitShapeFill::GetSetStr() const {
  static const char* const names[] = {"Disabled", "", "Brush", "Bitmap", "BitmapList", "Gradient"};
  const auto i = static_cast<std::size_t>(FFillStyle);
  return std::string("{") + (i < std::size(names) ? names[i] : "") + "}";
}

void TKitShapeFill::SetBitmap(const Bitmap& v) {
  FBitmap = v;
  Change();
}

void TKitShapeFill::SetListBitmap(const Bitmap& v) {
  FListBitmap = v;
  Change();
}

void TKitShapeFill::SetGradient(const TKitGradient& v) {
  FGradient->Assign(v);
}

// Tells whether the chosen style lacks what it needs to paint. Only the two picture styles look at
// their bitmap; brush, brush bitmap and gradient styles count as filled.
bool TKitShapeFill::Empty() const {
  switch (FFillStyle) {
    case TKitFillStyle::sfNone:
      return true;
    case TKitFillStyle::sfBitmap:
      return FBitmap.empty();
    case TKitFillStyle::sfBitmapList:
      return FListBitmap.empty();
    default:
      return false;
  }
}

const KitPalette* TKitShapeFill::Palette() const {
  // Bitmaps carry no palette here: the canvas always draws in true colour.
  return FFillStyle == TKitFillStyle::sfGradient ? FGradient->GetPalette() : nullptr;
}

// Says whether the painted result changes with the size of the area. Brushes and tiles just
// repeat, while a stretched, centred or aligned picture and a gradient are laid out anew for each
// size. The default branch also answers true for sfNone.
bool TKitShapeFill::SizeDependent() const {
  switch (FFillStyle) {
    case TKitFillStyle::sfBrushBitmap:
    case TKitFillStyle::sfBrush:
      return false;
    case TKitFillStyle::sfBitmap:
    case TKitFillStyle::sfBitmapList:
      return FTileMode != TKitTileMode::tmTile;
    default:
      return true;
  }
}

// Answers for any style: all but sfBitmapList get FBitmap, which may be empty. AlphaBlendRect
// relies on this when it asks for the transparent colour without testing the style.
const Bitmap& TKitShapeFill::CurrentBitmap() const {
  return FFillStyle == TKitFillStyle::sfBitmapList ? FListBitmap : FBitmap;
}

// ---- TKitFillObject

TKitFillObject::TKitFillObject() : TKitShapeFill(TKitFillStyle::sfNone) {
  FBrush.OnChange = [this](platform::Brush&) { Change(); };
}

TKitFillObject::~TKitFillObject() {
  FBrush.OnChange = nullptr;
}

void TKitFillObject::Assign(const TKitObject& Source) {
  // Any shape fill is accepted. The brush, alignment, offsets and options exist only in
  // TKitFillObject and stay unchanged when the source is a plain TKitShapeFill.
  const auto* s = dynamic_cast<const TKitShapeFill*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] {
    CopyShapeFill(*s);
    if (const auto* f = dynamic_cast<const TKitFillObject*>(s)) {
      FAlignment = f->FAlignment;
      FOffsetX = f->FOffsetX;
      FOffsetY = f->FOffsetY;
      FBrush = f->FBrush;
      FOptions = f->FOptions;
    }
  });
}

// Alignment and offsets are used in one branch of FillCanvas only, the untiled picture. The
// setters store their value in any case but notify only when this is true, which avoids needless
// repaints.
bool TKitFillObject::AlignmentMatters() const {
  return (FillStyle() == TKitFillStyle::sfBitmap || FillStyle() == TKitFillStyle::sfBitmapList) &&
         TileMode() == TKitTileMode::tmNone;
}

void TKitFillObject::SetAlignment(TKitAlignment v) {
  FAlignment = v;
  if (AlignmentMatters()) Change();
}

void TKitFillObject::SetInteger(int Index, int v) {
  if (Index == 0)
    FOffsetX = v;
  else
    FOffsetY = v;
  if (AlignmentMatters()) Change();
}

// Paints R in the current style and returns whether the style itself painted. False does not mean
// that the canvas is untouched: with an empty picture, innerFill may already have covered R with
// Color. Color is the background under hatching and pictures, and the pen colour for brush fills.
bool TKitFillObject::FillCanvas(platform::Canvas& c, const Rect& R, platform::Colour Color) {
  using platform::BrushStyle;
  const auto innerFill = [&] {
    if (!FOptions.Has(TKitFillOption::foFillInner)) return;
    // The pattern is cleared along with the style, because the canvas brush may still carry a
    // picture from earlier painting.
    c.brush().setPattern(QImage());
    c.brush().setStyle(BrushStyle::Solid);
    c.brush().setColor(Color);
    c.fillRect(R);
  };
  switch (FillStyle()) {
    case TKitFillStyle::sfNone:
      return false;

    case TKitFillStyle::sfBrushBitmap: {
      const KitCanvasState keep(c);
      // The whole picture is the pattern: the canvas has no 8 x 8 limit.
      if (!GetBitmap().empty()) c.brush().setPattern(GetBitmap().image());
      c.fillRect(R);
      return true;
    }

    case TKitFillStyle::sfBrush:
      // No KitCanvasState is held here, unlike in the picture branches: the brush and pen colour
      // set by this branch are still on the canvas after the return.
      c.brush() = FBrush;
      c.pen().setColor(Color);
      // Hatching lies over the background colour.
      if (FBrush.style() != BrushStyle::Solid && FBrush.style() != BrushStyle::Clear &&
          FBrush.pattern().isNull()) {
        // The solid pass overwrites style and colour, so the hatch brush is saved before it and
        // put back for the final fillRect. Solid and clear brushes and brushes with a picture skip
        // this pass.
        platform::Brush hatch = c.brush();
        c.brush().setStyle(BrushStyle::Solid);
        c.brush().setColor(Color);
        c.fillRect(R);
        c.brush() = hatch;
      }
      c.fillRect(R);
      return true;

    case TKitFillStyle::sfBitmap:
    case TKitFillStyle::sfBitmapList: {
      // Declared before the brush or the clip region is touched, and alive until the branch
      // returns.
      const KitCanvasState keep(c);
      const Bitmap& picture = CurrentBitmap();
      if (picture.empty()) {
        innerFill();
        return false;
      }
      const std::uint16_t flags = FOptions.Has(TKitFillOption::foQuickDraw) ? 0 : KIT_BMP_PALETTE;
      const platform::Colour key = picture.transparentColor();
      switch (TileMode()) {
        case TKitTileMode::tmNone: {
          innerFill();
          // The picture keeps its own size and is aligned first, then shifted. A 20 x 10 picture
          // at the bottom right of a 100 x 50 area starts at 80, 40; offsets of 3 and 4 move it to
          // 83, 44.
          const Rect placed = KitAlignRect(FAlignment, Rect(0, 0, picture.width(), picture.height()), R)
                                  .offset(FOffsetX, FOffsetY);
          KitBmpDraw(c, placed, picture, flags, key);
          break;
        }
        case TKitTileMode::tmCenter:
          innerFill();
          KitBmpDraw(c, R, picture, flags | KIT_BMP_CENTER, key);
          break;
        // Stretching and tiling reach all of R, so these two modes do without innerFill.
        case TKitTileMode::tmStretch:
          KitBmpDraw(c, R, picture, flags | KIT_BMP_STRETCH, key);
          break;
        case TKitTileMode::tmTile: {
          // The last row and column of tiles reach past Rect: keep them in.
          const platform::Region inside(R);
          // Intersecting with an existing clip keeps the caller's limits; setting the new region
          // alone would let tiles appear where the caller had excluded them.
          c.setClipRegion(c.hasClip() ? c.clipRegion().intersected(inside) : inside);
          KitBmpDraw(c, R, picture, flags | KIT_BMP_TILE, key);
          break;
        }
      }
      return true;
    }

    case TKitFillStyle::sfGradient: {
      const TKitGradient& g = Gradient();
      // Fewer than two stops in multi-colour mode: no colours, nothing painted.
      if (g.ColorList().empty()) return false;
      std::uint16_t flags = FOptions.Has(TKitFillOption::foGrUseBitmap) ? KIT_BMP_OFFSCREEN : 0;
      if (g.PaletteRealize()) flags |= KIT_BMP_PALETTE;
      KitGradientPaintExt(c, R, g.Style(), &g.ColorList(), g.GetPalette(), flags, 0);
      return true;
    }
  }
  return false;
}

// ---- TKitShadow

void TKitShadow::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitShadow*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] {
    FColor = s->FColor;
    FDepth = s->FDepth;
    FStyle = s->FStyle;
  });
}

std::string TKitShadow::GetSetStr() const {
  switch (FStyle) {
    case TKitShadowStyle::hssSolid:
      return "{solid, " + std::to_string(FDepth) + "}";
    case TKitShadowStyle::hssTracing:
      return "{tracing, " + std::to_string(FDepth) + "}";
    default:
      return "{Disabled}";
  }
}

// ---- TKitBevel

TKitBevel::TKitBevel() {
  // Computes the extents for the default settings, so that ClientRect is usable before the first
  // Change.
  GetBevelExtend();
}

void TKitBevel::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitBevel*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  // FExt and FExtr are not copied; they follow from these fields and are computed by
  // GetBevelExtend.
  InOneUpdate(*this, [&] {
    FBevelStyleInner = s->FBevelStyleInner;
    FBevelStyleOuter = s->FBevelStyleOuter;
    FBevelWidthInner = s->FBevelWidthInner;
    FBevelWidthOuter = s->FBevelWidthOuter;
    FBorderColor = s->FBorderColor;
    FBorderSpace = s->FBorderSpace;
    FBorderWidth = s->FBorderWidth;
    FBorderSides = s->FBorderSides;
    FEdgeStyle = s->FEdgeStyle;
    FLightColor = s->FLightColor;
    FMode = s->FMode;
    FShadowColor = s->FShadowColor;
    FStyle = s->FStyle;
    FSupport = s->FSupport;
  });
}

std::string TKitBevel::GetSetStr() const {
  static const char* const names[] = {"Custom style", "Standard style", "Etged style", "Windows style"};
  const auto i = static_cast<std::size_t>(FMode);
  return std::string("{") + (i < std::size(names) ? names[i] : "") + "}";
}

void TKitBevel::Change() {
  // The extents come first, because a listener of the base Change may ask for ClientRect to lay
  // out its contents.
  GetBevelExtend();
  TKitObject::Change();
}

// The shadow style takes up both bevels, so inner and outer enter and leave it together: if both
// are bvShadow and the inner one gets another style, the outer one falls back to bvNone. The
// partner is adjusted before Set, since the test needs the old inner style.
void TKitBevel::SetBevelStyleInner(TKitBevelStyle v) {
  if (v == TKitBevelStyle::bvShadow)
    FBevelStyleOuter = TKitBevelStyle::bvShadow;
  else if (FBevelStyleInner == TKitBevelStyle::bvShadow)
    FBevelStyleOuter = TKitBevelStyle::bvNone;
  Set(FBevelStyleInner, v);
}

void TKitBevel::SetBevelStyleOuter(TKitBevelStyle v) {
  if (v == TKitBevelStyle::bvShadow)
    FBevelStyleInner = TKitBevelStyle::bvShadow;
  else if (FBevelStyleOuter == TKitBevelStyle::bvShadow)
    FBevelStyleInner = TKitBevelStyle::bvNone;
  Set(FBevelStyleOuter, v);
}

void TKitBevel::SetColor(int Index, platform::Colour v) {
  switch (Index) {
    case 0:
      FBorderColor = v;
      break;
    case 1:
      FLightColor = v;
      break;
    default:
      FShadowColor = v;
      break;
  }
  Change();
}

void TKitBevel::SetMode(TKitBevelMode v) {
  // Compares against the old mode, so it has to precede Set. The flag is raised only when FSupport
  // is on and the change goes into or out of bmWindows; switching between other modes leaves it
  // alone.
  if (FSupport && v != FMode && (v == TKitBevelMode::bmWindows || FMode == TKitBevelMode::bmWindows))
    FRecreateWnd = true;
  Set(FMode, v);
}

void TKitBevel::SetStandardStyle(TKitBorderStyle v) {
  FStyle = v;
  // FStyle affects extent and painting in standard mode only; in the other modes it is stored for
  // later without a notification.
  if (FMode == TKitBevelMode::bmStandard) Change();
}

// Reading the flag also clears it, so one mode change is reported to one caller and a second call
// returns false.
bool TKitBevel::RecreateWnd() {
  const bool r = FRecreateWnd;
  FRecreateWnd = false;
  return r;
}

// Works out how much the frame takes from each side: FExt for left and top, FExtr for right and
// bottom. The sums mirror the drawing steps in PaintBevel; if the two drift apart, contents placed
// by ClientRect overlap the frame or leave a gap.
void TKitBevel::GetBevelExtend() {
  const auto frameStyle = [](TKitBevelStyle s) {
    return s == TKitBevelStyle::bvFrameLowered || s == TKitBevelStyle::bvFrameRaised;
  };
  switch (FMode) {
    case TKitBevelMode::bmCustom:
      if (IsShadow()) {
        // The only case with unequal sides, as the shadow falls to the right and bottom. Inner
        // width 1, outer width 3 and space 2 give FExt 3 and FExtr 6. The early return keeps the
        // last line from levelling them.
        FExt = FBevelWidthInner + FBorderSpace;
        FExtr = FBevelWidthInner + FBevelWidthOuter + FBorderSpace;
        return;
      }
      // Bevels of style bvNone add nothing, whatever their width, and the two frame styles add one
      // more pixel. Border 1, space 2 and an outer raised frame of width 1 without an inner bevel
      // give 5.
      FExt = FBorderWidth + FBorderSpace;
      if (FBevelStyleOuter != TKitBevelStyle::bvNone)
        FExt += FBevelWidthOuter + (frameStyle(FBevelStyleOuter) ? 1 : 0);
      if (FBevelStyleInner != TKitBevelStyle::bvNone)
        FExt += FBevelWidthInner + (frameStyle(FBevelStyleInner) ? 1 : 0);
      break;
    case TKitBevelMode::bmStandard:
      FExt = KitDrawStdFrameExt(FStyle) + FBorderSpace;
      break;
    case TKitBevelMode::bmEdge:
      // The two pixels are taken from all four sides as soon as one side is drawn, just as
      // PaintBevel shrinks its rectangle.
      FExt = (FBorderSides.Empty() ? 0 : 2) + FBorderSpace;
      break;
    case TKitBevelMode::bmWindows:
      FExt = FSupport ? 0 : FBorderSpace + 2;
      break;
  }
  FExtr = FExt;
}

// Nothing is clamped: an R narrower than FExt plus FExtr yields a right edge that lies left of the
// left edge.
Rect TKitBevel::ClientRect(const Rect& R) const {
  return Rect(R.left + FExt, R.top + FExt, R.right - FExtr, R.bottom - FExtr);
}

// Draws the frame from the outside in and returns the area left inside it. With Transparent set,
// the border rings are skipped but their space is still taken off, so the result does not depend
// on that flag for them.
Rect TKitBevel::PaintBevel(platform::Canvas& c, const Rect& R, bool Transparent) const {
  // A custom shadow may have no frame on the left and top but still its
  // shadow on the right and bottom.
  if (FExt == 0 && FExtr == 0) return R;
  const KitCanvasState keep(c);
  Rect r = R;
  const auto border = [&](int n) {
    if (Transparent) {
      r = r.inflated(-n, -n);
      return;
    }
    c.brush().setPattern(QImage());
    c.brush().setStyle(platform::BrushStyle::Solid);
    c.brush().setColor(FBorderColor);
    // Draws one-pixel rings, each inside the last; a width of 0 draws nothing and leaves r as it
    // is.
    for (int i = 0; i < n; ++i) {
      c.frameRect(r);
      r = r.inflated(-1, -1);
    }
  };
  switch (FMode) {
    case TKitBevelMode::bmCustom:
      if (IsShadow()) {
        KitDrawFrameShadow(c, r, FLightColor, FShadowColor, FBorderColor, FBevelWidthOuter, FBevelWidthInner,
                           Transparent, 0);
      } else {
        KitDrawFrame3D(c, r, FBevelStyleOuter, FLightColor, FShadowColor, FBevelWidthOuter);
        border(FBorderWidth);
        KitDrawFrame3D(c, r, FBevelStyleInner, FLightColor, FShadowColor, FBevelWidthInner);
      }
      break;
    case TKitBevelMode::bmStandard:
      KitDrawStdFrame(c, r, FStyle, 0);
      break;
    case TKitBevelMode::bmEdge:
      if (!FBorderSides.Empty()) {
        // Indexed directly by FEdgeStyle, so the order of this table has to follow the enum, and a
        // new edge style needs an entry here.
        static const unsigned kinds[] = {platform::BDR_RAISEDINNER, platform::BDR_RAISEDOUTER,
                                         platform::BDR_SUNKENINNER, platform::BDR_SUNKENOUTER,
                                         platform::EDGE_BUMP,       platform::EDGE_ETCHED,
                                         platform::EDGE_RAISED,     platform::EDGE_SUNKEN};
        unsigned sides = 0;
        if (FBorderSides.Has(TKitFrameSide::fsBottom)) sides |= platform::BF_BOTTOM;
        if (FBorderSides.Has(TKitFrameSide::fsTop)) sides |= platform::BF_TOP;
        if (FBorderSides.Has(TKitFrameSide::fsRight)) sides |= platform::BF_RIGHT;
        if (FBorderSides.Has(TKitFrameSide::fsLeft)) sides |= platform::BF_LEFT;
        // DrawEdge works on a copy, so r shrinks by exactly the two pixels counted in
        // GetBevelExtend, whatever happens to the rectangle passed in.
        Rect edge = r;
        platform::DrawEdge(c, edge, kinds[static_cast<std::size_t>(FEdgeStyle)], sides);
        r = r.inflated(-2, -2);
      }
      break;
    case TKitBevelMode::bmWindows:
      // Reached only without FSupport: with it both extents are 0 and the method has already
      // returned.
      KitDrawStdFrame(c, r, TKitBorderStyle::lsLoweredExt, 0);
      break;
  }
  // The space follows the frame in every mode and is painted in the border colour, as the
  // innermost part of the frame.
  border(FBorderSpace);
  return r;
}

// ---- TKitAlphaObject

TKitAlphaObject::TKitAlphaObject()
    : FFillObject(std::make_unique<TKitFillObject>()), FChangeLink(std::make_unique<TKitChangeLink>()) {
  FFillObject->OnChange = [this](TKitObject& sender) { GetChange(sender); };
  FChangeLink->OnChange = [this](TKitChangeLink&) { GetIMLChange(); };
}

// Both hooks are cut before the link is unregistered, so nothing calls back during destruction.
// Unregistering keeps the list from holding a link to a destroyed object.
TKitAlphaObject::~TKitAlphaObject() {
  FFillObject->OnChange = nullptr;
  FChangeLink->OnChange = nullptr;
  if (TKitBaseContainer* list = FChangeLink->Sender()) list->UnRegisterChanges(*FChangeLink);
}

TKitCustomImageList* TKitAlphaObject::ImageList() const {
  // A freed list drops its links; then none is linked any more.
  return FChangeLink->Sender() ? FImageList : nullptr;
}

void TKitAlphaObject::SetImageList(TKitCustomImageList* v) {
  // The old list is taken from the link and not from FImageList, because that pointer may outlive
  // its list. A null v just leaves the object unlinked, and GetIMLChange then clears the picture.
  if (TKitBaseContainer* old = FChangeLink->Sender()) old->UnRegisterChanges(*FChangeLink);
  FImageList = v;
  if (v) v->RegisterChanges(*FChangeLink);
  GetIMLChange();
}

void TKitAlphaObject::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitAlphaObject*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] {
    FStrength = s->FStrength;
    FImageIndex = s->FImageIndex;
    FListIndex = s->FListIndex;
    FTransparent = s->FTransparent;
    FFillObject->Assign(*s->FFillObject);
    // Stays last: SetImageList fetches the picture with the indexes copied above and writes it
    // into the fill object, which the Assign before it would overwrite again. ImageList() is used
    // on the source because it yields null once the list is gone.
    SetImageList(s->ImageList());
  });
}

std::string TKitAlphaObject::GetSetStr() const {
  const TKitFillStyle style = FFillObject->FillStyle();
  if (style == TKitFillStyle::sfNone) return "{Disabled}";
  const char* kind = "";
  switch (style) {
    case TKitFillStyle::sfBrush:
      kind = "brush";
      break;
    case TKitFillStyle::sfBitmap:
    case TKitFillStyle::sfBitmapList:
      kind = "bmp";
      break;
    case TKitFillStyle::sfGradient:
      kind = "grad";
      break;
    default:
      break;
  }
  char strength[32];
  std::snprintf(strength, sizeof strength, "%.3f", static_cast<double>(FStrength));
  // A brush fill at strength 0.5 gives "{Enabled (brush), strength: 0.500}". Enabled here depends
  // on the fill style alone, not on the strength that Enabled() also tests.
  return std::string("{Enabled (") + kind + "), strength: " + strength + "}";
}

void TKitAlphaObject::SetSingle(int, float v) {
  FStrength = v;
  GetChange(*this);
}

void TKitAlphaObject::SetInteger(int Index, int v) {
  if (Index == 0)
    FImageIndex = v;
  else
    FListIndex = v;
  GetIMLChange();
}

void TKitAlphaObject::SetTransparent(bool v) {
  FTransparent = v;
  Change();
}

// Divides the linked lists into two groups: those KitIsGlobalIdent accepts are reported by
// InternalStored and written as an identifier, the others are reported here.
bool TKitAlphaObject::ImageListStored() const {
  const TKitCustomImageList* list = ImageList();
  return list && !KitIsGlobalIdent(list);
}

bool TKitAlphaObject::InternalStored() const {
  return KitIsGlobalIdent(ImageList());
}

std::string TKitAlphaObject::WriteInternal() const {
  return KitWriteGlobalIdent(ImageList());
}

void TKitAlphaObject::ReadInternal(const std::string& Ident) {
  SetImageList(KitReadGlobalIdent(Ident));
}

// A strength of exactly 1.0 counts as no effect. AlphaBlendRect checks only the style, so a direct
// call still blends at that strength.
bool TKitAlphaObject::Enabled() const {
  return FFillObject->FillStyle() != TKitFillStyle::sfNone && FStrength != 1.0f;
}

bool TKitAlphaObject::IMLEmpty() const {
  TKitCustomImageList* list = ImageList();
  return !list || !list->IsValidItem(FListIndex, FImageIndex);
}

// Fetches the list picture again after the list, an index or the list's contents changed. The item
// stays empty when no list is linked or the indexes are invalid, which removes the previous
// picture from the fill.
void TKitAlphaObject::GetIMLChange() {
  Bitmap item;
  if (!IMLEmpty()) ImageList()->GetBitmapItem(FListIndex, FImageIndex, &item);
  // Has to be read before BeginUpdate, or it could no longer tell whether a caller such as Assign
  // had an update open.
  const bool wasUpdating = Updating();
  BeginUpdate();
  FFillObject->SetListBitmap(item);
  if (wasUpdating) return;  // the caller's update notifies
  EndUpdate(true);
}

// Paints the fill into a bitmap of its own, on white, and blends that into R of Target. FillSize
// is separate from R because fills that depend on size are laid out for it.
void TKitAlphaObject::AlphaBlendRect(Bitmap& Target, const Rect& R, platform::Size FillSize) const {
  if (FFillObject->FillStyle() == TKitFillStyle::sfNone || R.isEmpty()) return;
  Bitmap fill(FillSize.width, FillSize.height);
  fill.setPixelFormat(platform::PixelFormat::Bit24);
  FFillObject->FillCanvas(fill.canvas(), fill.rect(), platform::colors::White);
  // The fresh bitmap knows nothing of the picture's transparent colour, so it is handed on for the
  // blend.
  fill.setTransparentColor(FFillObject->CurrentBitmap().transparentColor());
  // Both bitmaps are brought to 24 bits before blending; this converts the caller's bitmap for
  // good.
  Target.setPixelFormat(platform::PixelFormat::Bit24);
  KitBMPAlphaBlend(Target, fill, R, Point{0, 0}, Target, FStrength, R.topLeft());
}

void TKitAlphaObject::AlphaBlend(Bitmap& Target) const {
  AlphaBlendRect(Target, Target.rect(), {Target.width(), Target.height()});
}

// ---- TKitBitmapEffectObject

TKitBitmapEffectObject::TKitBitmapEffectObject() : FAlphaObject(std::make_unique<TKitAlphaObject>()) {
  FAlphaObject->OnChange = [this](TKitObject& sender) { GetChange(sender); };
}

TKitBitmapEffectObject::~TKitBitmapEffectObject() {
  FAlphaObject->OnChange = nullptr;
}

void TKitBitmapEffectObject::Assign(const TKitObject& Source) {
  const auto* s = dynamic_cast<const TKitBitmapEffectObject*>(&Source);
  if (!s) {
    TKitObject::Assign(Source);
    return;
  }
  InOneUpdate(*this, [&] {
    FAlphaObject->Assign(*s->FAlphaObject);
    FInvert = s->FInvert;
    FGrayScale = s->FGrayScale;
    FFlipVert = s->FFlipVert;
    FMonochrome = s->FMonochrome;
    FFlipHoriz = s->FFlipHoriz;
    FBrightness = s->FBrightness;
    // Comes last and runs only on a difference, because this switch creates or frees FBitmap. The
    // buffered pixels of the source are not taken over.
    if (s->FBuffered != FBuffered) SetBoolean(4, s->FBuffered);
  });
}

std::string TKitBitmapEffectObject::GetSetStr() const {
  std::string text;
  // Names are joined in a fixed order, with a comma only between them: alpha plus a vertical flip
  // gives "{alpha,FV}", and nothing active gives "{Disabled}".
  const auto add = [&](bool on, const char* name) {
    if (!on) return;
    if (!text.empty()) text += ",";
    text += name;
  };
  add(FAlphaObject->Enabled(), "alpha");
  add(FFlipVert, "FV");
  add(FFlipHoriz, "FH");
  add(FGrayScale, "GS");
  add(FInvert, "INV");
  add(FBrightness != 0, "B");
  return "{" + (text.empty() ? std::string("Disabled") : text) + "}";
}

void TKitBitmapEffectObject::Change() {
  // Before the owner hears of the change (and may repaint from the buffer).
  DestroyBuffer();
  TKitObject::Change();
}

// The index numbers are shared with SetBoolean and have to be changed in both; any index outside 0
// to 4 means FMonochrome.
bool TKitBitmapEffectObject::GetBoolean(int Index) const {
  switch (Index) {
    case 0:
      return FFlipVert;
    case 1:
      return FFlipHoriz;
    case 2:
      return FGrayScale;
    case 3:
      return FInvert;
    case 4:
      return FBuffered;
    default:
      return FMonochrome;
  }
}

void TKitBitmapEffectObject::SetBoolean(int Index, bool v) {
  switch (Index) {
    case 0:
      FFlipVert = v;
      break;
    case 1:
      FFlipHoriz = v;
      break;
    case 2:
      FGrayScale = v;
      break;
    case 3:
      FInvert = v;
      break;
    case 4:
      FBuffered = v;
      DestroyBuffer();
      if (v) {
        if (!FBitmap) FBitmap = std::make_unique<Bitmap>();
      } else {
        FBitmap.reset();
      }
      break;
    default:
      FMonochrome = v;
      break;
  }
  Change();
}

void TKitBitmapEffectObject::SetBrightness(int v) {
  FBrightness = static_cast<TKitBrightness>(v);
  Change();
}

bool TKitBitmapEffectObject::Enabled() const {
  return FFlipVert || FFlipHoriz || FGrayScale || FInvert || FAlphaObject->Enabled() || FBrightness != 0;
}

// Works in place: source and target are the same bitmap and the same corner, so each effect takes
// the result of the one before. The order matters; brightness, for instance, shifts the pure black
// and white left by the monochrome step.
void TKitBitmapEffectObject::Apply(Bitmap& b, const Rect& R) {
  const Point at = R.topLeft();
  if (FFlipVert) KitBMPFlipVertical(b, R, b, at);
  if (FFlipHoriz) KitBMPFlipHorizonzal(b, R, b, at);
  if (FGrayScale) KitBMPGrayScale(b, R, b, at);
  if (FInvert) KitBMPInvert(b, R, b, at);
  if (FMonochrome) {
    // The area is cut out and reduced to one bit with a plain threshold, so each pixel turns black
    // or white without a dither pattern, then widened to 32 bits to be copied back.
    const QImage mono = b.image()
                            .copy(R.left, R.top, R.width(), R.height())
                            .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither)
                            .convertToFormat(QImage::Format_RGB32);
    Bitmap part(mono);
    b.canvas().copyRect(R, part, part.rect());
  }
  if (FBrightness != 0) KitBMPBrightness(b, R, b, at, FBrightness);
}

void TKitBitmapEffectObject::Store(const Bitmap& b, const Rect& R) {
  if (!FBuffered) return;
  if (!FBitmap) FBitmap = std::make_unique<Bitmap>();
  FBitmap->setSize(R.width(), R.height());
  FBitmap->canvas().copyRect(FBitmap->rect(), b, R);
  // Set only once the finished pixels are in the buffer, since Draw and DrawCutRect2 copy from it
  // without any further work when this is true.
  FBufferValid = true;
}

// Applies the effects to the whole bitmap, or replaces its contents with the buffered result. The
// buffer is matched by size alone, so another picture of the same size also gets the old result
// until the buffer is dropped, as Change does.
void TKitBitmapEffectObject::Draw(Bitmap& b) {
  if (b.empty()) return;
  // A buffer made for another size is stale.
  if (FBuffered && FBufferValid && FBitmap && FBitmap->width() == b.width() &&
      FBitmap->height() == b.height()) {
    b.canvas().copyRect(b.rect(), *FBitmap, FBitmap->rect());
    return;
  }
  // Every pixel of the bitmap (the 24-bit routines leave out the right and
  // bottom edges of their rectangle).
  const Rect all = b.rect();
  Apply(b, all);
  FAlphaObject->AlphaBlend(b);
  Store(b, all);
}

void TKitBitmapEffectObject::DrawCutRect2(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target,
                                          const Rect& DestRect) {
  // Effects and buffer use only the visible part of DestRect; a target area wholly outside the
  // bitmap ends here.
  const Rect R = DestRect.intersected(Target.rect());
  if (R.isEmpty()) return;
  if (FBuffered && FBufferValid && FBitmap && FBitmap->width() == R.width() &&
      FBitmap->height() == R.height()) {
    Target.canvas().copyRect(R, *FBitmap, FBitmap->rect());
    return;
  }
  const Rect cut = SourceRect.intersected(Source.rect());
  // If SourceRect misses the source altogether, nothing is copied and the effects work on the
  // pixels already in Target.
  if (!cut.isEmpty()) {
    const Bitmap copy = Source;  // Source may be Target
    // The destination takes the size of the cut piece, so nothing is scaled. A SourceRect from 10
    // to 50 in a source 40 wide is cut to 30 columns, drawn 30 wide from DestRect.left.
    Target.canvas().copyRect(Rect::fromSize(DestRect.left, DestRect.top, cut.width(), cut.height()), copy,
                             cut);
  }
  Apply(Target, R);
  // The fill is made two pixels wider and higher than R, 32 x 22 for an area of 30 x 20, so
  // gradients and stretched pictures are laid out for that slightly larger size.
  FAlphaObject->AlphaBlendRect(Target, R, {R.width() + 2, R.height() + 2});
  Store(Target, R);
}

}  // namespace kit
