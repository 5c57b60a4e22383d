#pragma once
// Settings objects that the text routines read: the 3D caption (with its
// rotating kind) and the glyph-and-text layouts. Each setter stores the new
// value and calls Change.

#include "kit/KitBase.h"
#include "kit/KitTypes.h"
#include "platform/gui/Types.h"

namespace kit {

class TKit3DCaption : public TKitObject {
 public:
  TKitDisabledStyle DisabledStyle() const { return FDisabledStyle; }
  void SetDisabledStyle(TKitDisabledStyle v) { Set(FDisabledStyle, v); }
  int LightDepth() const { return FLightDepth; }
  void SetLightDepth(int v) { Set(FLightDepth, v); }
  int ShadowDepth() const { return FShadowDepth; }
  void SetShadowDepth(int v) { Set(FShadowDepth, v); }
  platform::Colour LightColor() const { return FLightColor; }
  void SetLightColor(platform::Colour v) { Set(FLightColor, v); }
  platform::Colour ShadowColor() const { return FShadowColor; }
  void SetShadowColor(platform::Colour v) { Set(FShadowColor, v); }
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

 private:
  TKitDisabledStyle FDisabledStyle = TKitDisabledStyle::dsAuto;
  int FLightDepth = 1;
  int FShadowDepth = 1;
  platform::Colour FLightColor = platform::colors::BtnHighlight;
  platform::Colour FShadowColor = platform::colors::BtnShadow;
  TKitThreeDStyle FStyle = TKitThreeDStyle::tdNone;
  TKitThreeDOrientation FOrientation = TKitThreeDOrientation::toTopLeft;
  int FTracing = 0;
};

// A 3D caption that can rotate; PosX, PosY are where rotated text starts.
class TKitFxCaption : public TKit3DCaption {
 public:
  bool IsFx() const override { return true; }
  int Angle() const { return FAngle; }
  // 360 is stored as 0.
  void SetAngle(int v) { Set(FAngle, v == 360 ? 0 : v); }
  int PosX() const { return FPosX; }
  int PosY() const { return FPosY; }
  void SetPosX(int v) { Set(FPosX, v); }
  void SetPosY(int v) { Set(FPosY, v); }
  // Both positions inside one update, without a notification.
  void SetPosXY(int X, int Y) {
    BeginUpdate();
    SetPosX(X);
    SetPosY(Y);
    EndUpdate(false);
  }

 private:
  int FAngle = 0;
  int FPosX = 0;
  int FPosY = 0;
};

class TKitGlyphTextLayout : public TKitObject {
 public:
  TKitGlyphTextLayout() = default;
  explicit TKitGlyphTextLayout(TKitAlignment alignment) : FAlignment(alignment) {}
  TKitTextArrange AlignText2Glyph() const { return FAlignText2Glyph; }
  void SetAlignText2Glyph(TKitTextArrange v) { Set(FAlignText2Glyph, v); }
  int OffsetX() const { return FOffsetX; }
  int OffsetY() const { return FOffsetY; }
  void SetOffsetX(int v) { Set(FOffsetX, v); }
  void SetOffsetY(int v) { Set(FOffsetY, v); }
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
  bool IsButtonLayout() const override { return true; }
  bool Arrow() const { return FArrow; }
  void SetArrow(bool v) { Set(FArrow, v); }
  platform::Colour ArrowColor() const { return FArrowColor; }
  void SetArrowColor(platform::Colour v) { Set(FArrowColor, v); }
  int ArrowIndent() const { return FArrowIndent; }
  void SetArrowIndent(int v) { Set(FArrowIndent, v); }
  TKitArrowPosition ArrowPosition() const { return FArrowPosition; }
  void SetArrowPosition(TKitArrowPosition v) { Set(FArrowPosition, v); }
  int ArrowSize() const { return FArrowSize; }
  void SetArrowSize(int v) { Set(FArrowSize, v); }

 private:
  bool FArrow = false;
  platform::Colour FArrowColor = 0;
  int FArrowIndent = 3;
  TKitArrowPosition FArrowPosition = TKitArrowPosition::apRightText;
  int FArrowSize = 3;
};

}  // namespace kit
