#pragma once
// The kit's appearance objects: the settings a control owns for each aspect
// of its look (3D caption, glyph-and-text layout, gradient, fill, shadow,
// bevel, alpha blending, bitmap effects). Each setter stores the new value
// and calls Change, which raises OnChange unless an update is in progress;
// the exceptions are noted at the setters. An owner hands its GetChange to
// the objects it owns, so their changes reach it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitDraw.h"
#include "kit/KitTypes.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Types.h"

namespace kit {

using platform::Bitmap;

class TKitChangeLink;
class TKitCustomImageList;

// ---- Ranges

using TKitAngle = std::uint16_t;       // 0..360
using TKitDDArrowSize = std::uint8_t;  // 2..10
using TKitBevelWidth = std::uint8_t;   // 0..50
using TKitBorderWidth = std::uint8_t;  // 0..255
using TKitColorCount = std::uint8_t;   // 2..236
using TKitShadowDepth = std::uint8_t;  // 0..40
using TKitBrightness = std::int16_t;   // -255..255

// Colours per pixel format: device-dependent, 1, 4 and 8 bits.
inline constexpr int KitPixelFormatColors[4] = {-1, 2, 16, 256};

// ---- Placement

// A rectangle of Inner's size inside Outer at the alignment's position (an
// alignment outside the nine positions: at Outer's top-left).
Rect KitAlignRect(TKitAlignment Alignment, const Rect& Inner, const Rect& Outer);

// ---- 3D captions

class TKit3DCaption : public TKitObject {
 public:
  TKit3DCaption() = default;
  std::string ClassName() const override { return "TKit3DCaption"; }
  // Copies every setting from a 3D caption (or a rotating one) in one update
  // and notifies once.
  void Assign(const TKitObject& Source) override;
  // "{sunken}", "{raised}", ... by style; "{Disabled}" for tdNone.
  std::string GetSetStr() const override;

  TKitDisabledStyle DisabledStyle() const { return FDisabledStyle; }
  void SetDisabledStyle(TKitDisabledStyle v) { Set(FDisabledStyle, v); }
  int LightDepth() const { return FLightDepth; }
  void SetLightDepth(int v) { Set(FLightDepth, static_cast<std::uint8_t>(v)); }
  int ShadowDepth() const { return FShadowDepth; }
  void SetShadowDepth(int v) { Set(FShadowDepth, static_cast<std::uint8_t>(v)); }
  // Index 0 LightDepth, 1 ShadowDepth.
  void SetDepth(int Index, int v) { Index == 0 ? SetLightDepth(v) : SetShadowDepth(v); }
  platform::Colour LightColor() const { return FLightColor; }
  void SetLightColor(platform::Colour v) { Set(FLightColor, v); }
  platform::Colour ShadowColor() const { return FShadowColor; }
  void SetShadowColor(platform::Colour v) { Set(FShadowColor, v); }
  // Index 0 LightColor, 1 ShadowColor.
  void SetColor(int Index, platform::Colour v) { Index == 0 ? SetLightColor(v) : SetShadowColor(v); }
  TKitThreeDStyle Style() const { return FStyle; }
  void SetStyle(TKitThreeDStyle v) { Set(FStyle, v); }
  TKitThreeDOrientation Orientation() const { return FOrientation; }
  void SetOrientation(TKitThreeDOrientation v) { Set(FOrientation, v); }
  // Extra pixels between characters.
  int Tracing() const { return FTracing; }
  void SetTracing(int v) { Set(FTracing, v); }
  // The rotating kind answers true.
  virtual bool IsFx() const { return false; }

 protected:
  template <class T>
  void Set(T& field, T value) {
    field = value;
    Change();
  }
  void CopyCaption(const TKit3DCaption& Source);

 private:
  TKitDisabledStyle FDisabledStyle = TKitDisabledStyle::dsAuto;
  std::uint8_t FLightDepth = 1;
  std::uint8_t FShadowDepth = 1;
  platform::Colour FLightColor = platform::colors::BtnHighlight;
  platform::Colour FShadowColor = platform::colors::BtnShadow;
  TKitThreeDStyle FStyle = TKitThreeDStyle::tdNone;
  TKitThreeDOrientation FOrientation = TKitThreeDOrientation::toTopLeft;
  int FTracing = 0;
};

// A 3D caption that can rotate; PosX, PosY are where rotated text starts.
class TKitFxCaption : public TKit3DCaption {
 public:
  std::string ClassName() const override { return "TKitFxCaption"; }
  void Assign(const TKitObject& Source) override;
  // The 3D caption's text with ", rot: <angle>" before the closing brace
  // when rotated.
  std::string GetSetStr() const override;
  bool IsFx() const override { return true; }
  int Angle() const { return FAngle; }
  // 360 is stored as 0.
  void SetAngle(int v) { Set(FAngle, static_cast<TKitAngle>(v == 360 ? 0 : v)); }
  int PosX() const { return FPosX; }
  int PosY() const { return FPosY; }
  void SetPosX(int v) { Set(FPosX, static_cast<std::int16_t>(v)); }
  void SetPosY(int v) { Set(FPosY, static_cast<std::int16_t>(v)); }
  // Index 0 PosX, 1 PosY.
  void SetPos(int Index, int v) { Index == 0 ? SetPosX(v) : SetPosY(v); }
  // Both positions inside one update, without a notification.
  void SetPosXY(int X, int Y) {
    BeginUpdate();
    SetPosX(X);
    SetPosY(Y);
    EndUpdate(false);
  }

 private:
  TKitAngle FAngle = 0;
  std::int16_t FPosX = 0;
  std::int16_t FPosY = 0;
};

// ---- Glyph-and-text layouts

class TKitGlyphTextLayout : public TKitObject {
 public:
  TKitGlyphTextLayout() = default;
  explicit TKitGlyphTextLayout(TKitAlignment alignment) : FAlignment(alignment) {}
  std::string ClassName() const override { return "TKitGlyphTextLayout"; }
  void Assign(const TKitObject& Source) override;
  // Layouts show no summary.
  std::string GetSetStr() const override { return {}; }

  TKitTextArrange AlignText2Glyph() const { return FAlignText2Glyph; }
  void SetAlignText2Glyph(TKitTextArrange v) { Set(FAlignText2Glyph, v); }
  int OffsetX() const { return FOffsetX; }
  int OffsetY() const { return FOffsetY; }
  void SetOffsetX(int v) { Set(FOffsetX, v); }
  void SetOffsetY(int v) { Set(FOffsetY, v); }
  // Index 0 OffsetX, 1 OffsetY.
  void SetOffset(int Index, int v) { Index == 0 ? SetOffsetX(v) : SetOffsetY(v); }
  int Spacing() const { return FSpacing; }
  void SetSpacing(int v) { Set(FSpacing, v); }
  TKitAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TKitAlignment v) { Set(FAlignment, v); }
  // The button layout answers true.
  virtual bool IsButtonLayout() const { return false; }

 protected:
  template <class T>
  void Set(T& field, T value) {
    field = value;
    Change();
  }
  void CopyLayout(const TKitGlyphTextLayout& Source);

 private:
  TKitTextArrange FAlignText2Glyph = TKitTextArrange::taRight;
  int FOffsetX = 0;
  int FOffsetY = 0;
  int FSpacing = 2;
  TKitAlignment FAlignment = TKitAlignment::agTopLeft;
};

class TKitButtonLayout : public TKitGlyphTextLayout {
 public:
  TKitButtonLayout() : TKitGlyphTextLayout(TKitAlignment::agCenter) {}
  std::string ClassName() const override { return "TKitButtonLayout"; }
  void Assign(const TKitObject& Source) override;
  bool IsButtonLayout() const override { return true; }
  bool Arrow() const { return FArrow; }
  void SetArrow(bool v) { Set(FArrow, v); }
  platform::Colour ArrowColor() const { return FArrowColor; }
  void SetArrowColor(platform::Colour v) { Set(FArrowColor, v); }
  int ArrowIndent() const { return FArrowIndent; }
  void SetArrowIndent(int v) { Set(FArrowIndent, v); }
  // Index 0 ArrowIndent.
  void SetInteger(int Index, int v) {
    if (Index == 0) SetArrowIndent(v);
  }
  TKitArrowPosition ArrowPosition() const { return FArrowPosition; }
  void SetArrowPosition(TKitArrowPosition v) { Set(FArrowPosition, v); }
  int ArrowSize() const { return FArrowSize; }
  void SetArrowSize(int v) { Set(FArrowSize, static_cast<TKitDDArrowSize>(v)); }

 private:
  bool FArrow = false;
  platform::Colour FArrowColor = 0;
  int FArrowIndent = 3;
  TKitArrowPosition FArrowPosition = TKitArrowPosition::apRightText;
  TKitDDArrowSize FArrowSize = 3;
};

// ---- Gradient

// The colours of a gradient, computed once per change (not per paint):
// from Color to EndColor in two-colour mode, through the colour stops
// otherwise.
class TKitGradient : public TKitObject {
 public:
  TKitGradient();
  ~TKitGradient() override;
  std::string ClassName() const override { return "TKitGradient"; }
  void Assign(const TKitObject& Source) override;
  // "<style>, Col: <count>, 2 col mode" or "..., mult. col mode".
  std::string GetSetStr() const override;
  // Rebuilds the colours and palette, then notifies.
  void Change() override;

  int ColorCount() const { return FColorCount; }
  void SetColorCount(int v) { Set(FColorCount, static_cast<TKitColorCount>(v)); }
  platform::Colour Color() const { return FColor; }
  void SetColor(platform::Colour v) { Set(FColor, v); }
  platform::Colour EndColor() const { return FEndColor; }
  void SetEndColor(platform::Colour v) { Set(FEndColor, v); }
  bool PaletteRealize() const { return FPaletteRealize; }
  void SetPaletteRealize(bool v) { Set(FPaletteRealize, v); }
  TKitGradientStyle Style() const { return FStyle; }
  void SetStyle(TKitGradientStyle v) { Set(FStyle, v); }
  bool TwoColors() const { return FTwoColors; }
  void SetTwoColors(bool v) { Set(FTwoColors, v); }
  // The user's colour stops (multi-colour mode).
  const std::vector<platform::Colour>& Colors() const { return FColors; }
  void SetColors(const std::vector<platform::Colour>& v) { Set(FColors, v); }

  // The computed colours the fill paints.
  const TKitColorList& ColorList() const { return FColorList; }

  // The extra form property "ColorList": written only when there are stops.
  bool ColorListStored() const { return !FColors.empty(); }
  std::vector<std::int32_t> WriteColorList() const;
  void ReadColorList(const std::vector<std::int32_t>& Values);

  // Rebuilds the colour list (and, with PaletteRealize, the palette).
  void InitPalette();
  void DestroyPalette();
  // The palette while PaletteRealize is on, else null.
  const KitPalette* GetPalette() const { return FPalette.get(); }
  // Selects and realizes the palette when PaletteRealize is on. The canvas
  // always draws in true colour, so there is nothing to select.
  void SetRealPalette(platform::Canvas& Canvas) const;

 private:
  template <class T>
  void Set(T& field, const T& value) {
    field = value;
    Change();
  }

  TKitColorCount FColorCount = 16;
  platform::Colour FColor = 0x00FF0000;
  TKitColorList FColorList;
  platform::Colour FEndColor = 0;
  bool FPaletteRealize = false;
  KitPaletteHandle FPalette;
  TKitGradientStyle FStyle = TKitGradientStyle::gstVertical;
  std::vector<platform::Colour> FColors;
  bool FTwoColors = true;
};

// ---- Fills

class TKitShapeFill : public TKitObject {
 public:
  TKitShapeFill();
  ~TKitShapeFill() override;
  std::string ClassName() const override { return "TKitShapeFill"; }
  void Assign(const TKitObject& Source) override;
  // "{Disabled}", "{Brush}", "{Bitmap}", "{BitmapList}", "{Gradient}".
  std::string GetSetStr() const override;

  const Bitmap& GetBitmap() const { return FBitmap; }
  // Copies the picture into the owned bitmap and notifies.
  void SetBitmap(const Bitmap& v);
  const Bitmap& ListBitmap() const { return FListBitmap; }
  void SetListBitmap(const Bitmap& v);
  TKitGradient& Gradient() { return *FGradient; }
  const TKitGradient& Gradient() const { return *FGradient; }
  // Copies the settings into the owned gradient (its change reaches us).
  void SetGradient(const TKitGradient& v);
  TKitFillStyle FillStyle() const { return FFillStyle; }
  void SetFillStyle(TKitFillStyle v) { Set(FFillStyle, v); }
  TKitTileMode TileMode() const { return FTileMode; }
  void SetTileMode(TKitTileMode v) { Set(FTileMode, v); }

  // Nothing to paint: sfNone, or an empty bitmap of a bitmap style.
  bool Empty() const;
  const KitPalette* Palette() const;
  // Whether a change of size needs the whole area repainted.
  bool SizeDependent() const;
  // The list bitmap for sfBitmapList, the bitmap otherwise.
  const Bitmap& CurrentBitmap() const;

 protected:
  explicit TKitShapeFill(TKitFillStyle Style);
  template <class T>
  void Set(T& field, T value) {
    field = value;
    Change();
  }
  void CopyShapeFill(const TKitShapeFill& Source);

 private:
  Bitmap FBitmap;
  std::unique_ptr<TKitGradient> FGradient;
  TKitFillStyle FFillStyle = TKitFillStyle::sfBrush;
  TKitTileMode FTileMode = TKitTileMode::tmTile;
  Bitmap FListBitmap;
};

enum class TKitFillOption { foFillInner, foQuickDraw, foGrUseBitmap };
using TKitFillOptions = TKitSet<TKitFillOption>;

class TKitFillObject : public TKitShapeFill {
 public:
  TKitFillObject();
  ~TKitFillObject() override;
  std::string ClassName() const override { return "TKitFillObject"; }
  void Assign(const TKitObject& Source) override;

  TKitAlignment Alignment() const { return FAlignment; }
  // Alignment and offsets notify only where they matter: a bitmap style
  // with tile mode tmNone.
  void SetAlignment(TKitAlignment v);
  int OffsetX() const { return FOffsetX; }
  int OffsetY() const { return FOffsetY; }
  // Index 0 OffsetX, 1 OffsetY.
  void SetInteger(int Index, int v);
  void SetOffsetX(int v) { SetInteger(0, v); }
  void SetOffsetY(int v) { SetInteger(1, v); }
  const platform::Brush& Brush() const { return FBrush; }
  // The owned brush; changing it notifies.
  platform::Brush& Brush() { return FBrush; }
  void SetBrush(const platform::Brush& v) { FBrush = v; }
  TKitFillOptions Options() const { return FOptions; }
  void SetOptions(TKitFillOptions v) { Set(FOptions, v); }

  // Fills Rect by the fill style; false when nothing was painted (sfNone,
  // an empty bitmap, a gradient without colours), so that the caller can
  // fill the background itself. Color is the control's background colour.
  bool FillCanvas(platform::Canvas& Canvas, const Rect& Rect, platform::Colour Color);

 private:
  bool AlignmentMatters() const;

  TKitAlignment FAlignment = TKitAlignment::agTopLeft;
  int FOffsetX = 0;
  int FOffsetY = 0;
  platform::Brush FBrush;
  TKitFillOptions FOptions{TKitFillOption::foFillInner, TKitFillOption::foGrUseBitmap};
};

// ---- Shadow

// Settings only; the control that draws the shadow decides how.
class TKitShadow : public TKitObject {
 public:
  std::string ClassName() const override { return "TKitShadow"; }
  void Assign(const TKitObject& Source) override;
  // "{Disabled}", or "{solid, <depth>}" / "{tracing, <depth>}".
  std::string GetSetStr() const override;

  platform::Colour Color() const { return FColor; }
  void SetColor(platform::Colour v) { Set(FColor, v); }
  int Depth() const { return FDepth; }
  void SetDepth(int v) { Set(FDepth, static_cast<TKitShadowDepth>(v)); }
  TKitShadowStyle Style() const { return FStyle; }
  void SetStyle(TKitShadowStyle v) { Set(FStyle, v); }

 private:
  template <class T>
  void Set(T& field, T value) {
    field = value;
    Change();
  }
  platform::Colour FColor = platform::colors::BtnShadow;
  TKitShadowDepth FDepth = 6;
  TKitShadowStyle FStyle = TKitShadowStyle::hssSolid;
};

// ---- Bevel

class TKitBevel : public TKitObject {
 public:
  TKitBevel();
  std::string ClassName() const override { return "TKitBevel"; }
  void Assign(const TKitObject& Source) override;
  // "{Custom style}", "{Standard style}", "{Etged style}", "{Windows style}".
  std::string GetSetStr() const override;
  // Recomputes the extents, then notifies.
  void Change() override;

  TKitBevelStyle BevelStyleInner() const { return FBevelStyleInner; }
  TKitBevelStyle BevelStyleOuter() const { return FBevelStyleOuter; }
  // bvShadow is held by both styles together: setting either to it sets the
  // other too; leaving it sets the other to bvNone.
  void SetBevelStyleInner(TKitBevelStyle v);
  void SetBevelStyleOuter(TKitBevelStyle v);
  int BevelWidthInner() const { return FBevelWidthInner; }
  void SetBevelWidthInner(int v) { Set(FBevelWidthInner, static_cast<TKitBevelWidth>(v)); }
  int BevelWidthOuter() const { return FBevelWidthOuter; }
  void SetBevelWidthOuter(int v) { Set(FBevelWidthOuter, static_cast<TKitBevelWidth>(v)); }
  platform::Colour BorderColor() const { return FBorderColor; }
  platform::Colour LightColor() const { return FLightColor; }
  platform::Colour ShadowColor() const { return FShadowColor; }
  // Index 0 BorderColor, 1 LightColor, 2 ShadowColor.
  void SetColor(int Index, platform::Colour v);
  void SetBorderColor(platform::Colour v) { SetColor(0, v); }
  void SetLightColor(platform::Colour v) { SetColor(1, v); }
  void SetShadowColor(platform::Colour v) { SetColor(2, v); }
  // Space between the frame and the inside.
  int BorderInnerWidth() const { return FBorderSpace; }
  void SetBorderInnerWidth(int v) { Set(FBorderSpace, static_cast<TKitBorderWidth>(v)); }
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int v) { Set(FBorderWidth, static_cast<TKitBorderWidth>(v)); }
  TKitFrameSides BorderSides() const { return FBorderSides; }
  void SetBorderSides(TKitFrameSides v) { Set(FBorderSides, v); }
  TKitEdgeStyle EdgeStyle() const { return FEdgeStyle; }
  void SetEdgeStyle(TKitEdgeStyle v) { Set(FEdgeStyle, v); }
  TKitBevelMode Mode() const { return FMode; }
  // With SupportWindowsMode, a change from or to bmWindows sets RecreateWnd.
  void SetMode(TKitBevelMode v);
  TKitBorderStyle StandardStyle() const { return FStyle; }
  // Notifies only in bmStandard mode.
  void SetStandardStyle(TKitBorderStyle v);
  // The windowed control lets the window system draw the bmWindows border.
  bool SupportWindowsMode() const { return FSupport; }
  void SetSupportWindowsMode(bool v) { Set(FSupport, v); }
  // Whether the owner must re-create its window; reading clears it.
  bool RecreateWnd();

  // The frame's total width on the left and top, and on the right and
  // bottom.
  int BevelExtend() const { return FExt; }
  int BevelExtendRight() const { return FExtr; }
  void GetBevelExtend();
  // Rect without the frame.
  Rect ClientRect(const Rect& R) const;
  // Draws the frame on Rect and returns what is left inside. Transparent
  // leaves the border (and the shadow's background corners) unpainted.
  Rect PaintBevel(platform::Canvas& Canvas, const Rect& R, bool Transparent) const;

 private:
  template <class T>
  void Set(T& field, T value) {
    field = value;
    Change();
  }
  bool IsShadow() const { return FBevelStyleInner == TKitBevelStyle::bvShadow; }

  TKitBevelStyle FBevelStyleInner = TKitBevelStyle::bvNone;
  TKitBevelStyle FBevelStyleOuter = TKitBevelStyle::bvNone;
  TKitBevelWidth FBevelWidthInner = 1;
  TKitBevelWidth FBevelWidthOuter = 1;
  platform::Colour FBorderColor = platform::colors::BtnFace;
  TKitBorderWidth FBorderSpace = 0;
  TKitBorderWidth FBorderWidth = 0;
  TKitFrameSides FBorderSides{TKitFrameSide::fsBottom, TKitFrameSide::fsLeft, TKitFrameSide::fsRight,
                              TKitFrameSide::fsTop};
  TKitEdgeStyle FEdgeStyle = TKitEdgeStyle::etEtched;
  int FExt = 0;
  int FExtr = 0;
  platform::Colour FLightColor = platform::colors::BtnHighlight;
  TKitBevelMode FMode = TKitBevelMode::bmCustom;
  platform::Colour FShadowColor = platform::colors::BtnShadow;
  TKitBorderStyle FStyle = TKitBorderStyle::lsSingleLowered;
  bool FSupport = false;
  bool FRecreateWnd = false;
};

// ---- Alpha blending

// Blends a bitmap over what the fill object paints; the fill's list bitmap
// can come from an image list, followed through a change link.
class TKitAlphaObject : public TKitObject {
 public:
  TKitAlphaObject();
  ~TKitAlphaObject() override;
  std::string ClassName() const override { return "TKitAlphaObject"; }
  void Assign(const TKitObject& Source) override;
  // "{Disabled}", or "{Enabled (brush|bmp|grad), strength: 0.600}".
  std::string GetSetStr() const override;

  // The linked list, or null (also once the list is gone).
  TKitCustomImageList* ImageList() const;
  // Moves the change link to the new list and re-reads the image.
  void SetImageList(TKitCustomImageList* v);
  float Strength() const { return FStrength; }
  // Index 0 Strength.
  void SetSingle(int Index, float v);
  void SetStrength(float v) { SetSingle(0, v); }
  int ImageIndex() const { return FImageIndex; }
  int ListIndex() const { return FListIndex; }
  // Index 0 ImageIndex, 1 ListIndex; re-reads the image.
  void SetInteger(int Index, int v);
  void SetImageIndex(int v) { SetInteger(0, v); }
  void SetListIndex(int v) { SetInteger(1, v); }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  TKitFillObject& FillObject() { return *FFillObject; }
  const TKitFillObject& FillObject() const { return *FFillObject; }
  void SetFillObject(const TKitFillObject& v) { FFillObject->Assign(v); }

  // The form property "ImageList" is stored only for a linked list that is
  // not one of KitContainer's; those are stored as "Internal" instead.
  bool ImageListStored() const;
  bool InternalStored() const;
  std::string WriteInternal() const;
  void ReadInternal(const std::string& Ident);

  // The fill paints something and Strength is not 1.
  bool Enabled() const;
  // Bitmap becomes fill + Strength x (bitmap - fill) per colour byte.
  void AlphaBlend(Bitmap& Bitmap) const;
  // Blends the rectangle R of Bitmap over a fill area of FillSize placed at
  // R's top-left.
  void AlphaBlendRect(Bitmap& Bitmap, const Rect& R, platform::Size FillSize) const;
  // No list, or the list does not hold the item.
  bool IMLEmpty() const;
  // Copies the item into the fill's list bitmap (clears it when there is
  // none) and notifies once.
  void GetIMLChange();

 private:
  TKitCustomImageList* FImageList = nullptr;
  float FStrength = 0.6f;
  int FImageIndex = 0;
  int FListIndex = 0;
  bool FTransparent = false;
  std::unique_ptr<TKitFillObject> FFillObject;
  std::unique_ptr<TKitChangeLink> FChangeLink;
};

// ---- Bitmap effects

// The effects a control applies to its back bitmap (its BackFX), with an
// optional buffer holding the last result until the next change.
class TKitBitmapEffectObject : public TKitObject {
 public:
  TKitBitmapEffectObject();
  ~TKitBitmapEffectObject() override;
  std::string ClassName() const override { return "TKitBitmapEffectObject"; }
  void Assign(const TKitObject& Source) override;
  // The active effects joined by ",": "alpha", "FV", "FH", "GS", "INV",
  // "B" (brightness); "{Disabled}" when none.
  std::string GetSetStr() const override;
  // Invalidates the buffer, then notifies.
  void Change() override;

  TKitAlphaObject& AlphaBlend() { return *FAlphaObject; }
  const TKitAlphaObject& AlphaBlend() const { return *FAlphaObject; }
  void SetAlphaObject(const TKitAlphaObject& v) { FAlphaObject->Assign(v); }

  // Index 0 FlipVertical, 1 FlipHorizontal, 2 GrayScale, 3 Invert,
  // 4 Buffered, 5 Monochrome.
  bool GetBoolean(int Index) const;
  void SetBoolean(int Index, bool v);
  bool FlipVertical() const { return FFlipVert; }
  void SetFlipVertical(bool v) { SetBoolean(0, v); }
  bool FlipHorizontal() const { return FFlipHoriz; }
  void SetFlipHorizontal(bool v) { SetBoolean(1, v); }
  bool GrayScale() const { return FGrayScale; }
  void SetGrayScale(bool v) { SetBoolean(2, v); }
  bool Invert() const { return FInvert; }
  void SetInvert(bool v) { SetBoolean(3, v); }
  bool Buffered() const { return FBuffered; }
  void SetBuffered(bool v) { SetBoolean(4, v); }
  bool Monochrome() const { return FMonochrome; }
  void SetMonochrome(bool v) { SetBoolean(5, v); }
  int Brightness() const { return FBrightness; }
  void SetBrightness(int v);

  bool BufferValid() const { return FBufferValid; }
  // The buffer bitmap while Buffered, else null.
  const Bitmap* BufferBitmap() const { return FBitmap.get(); }

  bool Enabled() const;
  // Applies the effects to the whole bitmap (or copies the valid buffer).
  void Draw(Bitmap& Bitmap);
  // The same for a cut-out: SourceRect of Source is copied to DestRect's
  // top-left in Target and the effects work on DestRect.
  void DrawCutRect2(const Bitmap& Source, const Rect& SourceRect, Bitmap& Target, const Rect& DestRect);
  void DestroyBuffer() { FBufferValid = false; }

 private:
  void Apply(Bitmap& Target, const Rect& R);
  void Store(const Bitmap& Target, const Rect& R);

  std::unique_ptr<TKitAlphaObject> FAlphaObject;
  bool FBufferValid = false;
  bool FInvert = false;
  bool FBuffered = false;
  bool FGrayScale = false;
  bool FFlipVert = false;
  bool FMonochrome = false;
  bool FFlipHoriz = false;
  std::unique_ptr<Bitmap> FBitmap;
  TKitBrightness FBrightness = 0;
};

}  // namespace kit
