#pragma once
// The connector line: a windowless control that draws one line inside its
// bounds (straight, diagonal, bent or a quarter ellipse), with optional signs
// at its ends, a shadow and a fill for closed signs. A shown sign takes a
// square of SignSize at its end, and the line stops at the sign's edge.

#include <memory>

#include "kit/KitCont.h"  // the image-list link of the graphic control base
#include "kit/KitGraphicControls.h"
#include "platform/gui/Graphics.h"

namespace kit {

// Shape of the line, with (start → end):
enum class TKitTechnicalLineTypes {
  lsStraightLeftToRight,   // left → right, through the middle
  lsStraightTopToBottom,   // top → bottom, through the middle
  lsTopLeftToBottomRight,  // diagonal
  lsBottomLeftToTopRight,  // diagonal
  lsTopLeftEdge,           // bottom-left → top-right, up the left side, along the top
  lsBottomLeftEdge,        // bottom-right → top-left, along the bottom, up the left side
  lsTopRightEdge,          // top-left → bottom-right, along the top, down the right side
  lsBottomRightEdge,       // top-right → bottom-left, down the right side, along the bottom
  lsTopLeftCurve,          // bottom-left → top-right, bulging to the top-left
  lsBottomLeftCurve,       // bottom-right → top-left, bulging to the bottom-left
  lsTopRightCurve,         // top-left → bottom-right, bulging to the top-right
  lsBottomRightCurve,      // top-right → bottom-left, bulging to the bottom-right
};

// The signs. The open arrows run Up, Down, Right, Left; the closed arrows
// Up, Down, Left, Right.
enum class TKitLineEndings {
  leNothing,
  leOpenArrowUp,
  leOpenArrowDown,
  leOpenArrowRight,
  leOpenArrowLeft,
  leClosedArrowUp,
  leClosedArrowDown,
  leClosedArrowLeft,
  leClosedArrowRight,
  leDiamond,
  leCircle,
  leRectangle,
  leRoundRect,
  leParallelogramm,
  leComb,
  leHalfCircleLeft,
  leHalfCircleRight,
  leHalfCircleUp,
  leHalfCircleDown,
};

enum class TKitSignPlaces { spEnd, spStart, spBoth, spNoWhere };

class TKitTechnicalLine : public TKitGraphicControl {
  Q_OBJECT

 public:
  // The values a new line starts with (a form description stores only the
  // values that differ from them).
  static constexpr TKitTechnicalLineTypes DefaultLineType = TKitTechnicalLineTypes::lsStraightLeftToRight;
  static constexpr TKitLineEndings DefaultLineEndingsign = TKitLineEndings::leClosedArrowRight;
  static constexpr TKitLineEndings DefaultLineStartSign = TKitLineEndings::leNothing;
  static constexpr int DefaultSignSize = 40;
  static constexpr TKitSignPlaces DefaultSignPlaces = TKitSignPlaces::spEnd;
  static constexpr platform::Colour DefaultShadowColor = platform::colors::BtnShadow;
  static constexpr bool DefaultShadowVisible = false;
  static constexpr int DefaultShadowDepth = 6;
  static constexpr platform::Colour DefaultFillColor = platform::colors::None;
  static constexpr bool DefaultArrowed = false;

  explicit TKitTechnicalLine(QWidget* Parent = nullptr);
  ~TKitTechnicalLine() override;

  // Each setter does nothing when the value is unchanged.
  TKitTechnicalLineTypes LineType() const { return FTechnicalLineType; }
  // With Arrowed, arrow signs are turned to point outward at their ends of
  // the new shape.
  void SetLineType(TKitTechnicalLineTypes v);
  TKitLineEndings LineEndingsign() const { return FLineEndingsign; }
  // Repaints only while the end sign is shown.
  void SetLineEndingsign(TKitLineEndings v);
  TKitLineEndings LineStartSign() const { return FLineStartSign; }
  // Repaints only while the start sign is shown.
  void SetLineStartSign(TKitLineEndings v);
  int SignSize() const { return FSignSize; }
  void SetSignSize(int v);
  TKitSignPlaces SignPlaces() const { return FSignPlaces; }
  void SetSignPlaces(TKitSignPlaces v);
  // Colour, width and style of the line and the sign outlines; any change
  // repaints.
  platform::Pen& LineSettings() { return *FLineSettings; }
  const platform::Pen& LineSettings() const { return *FLineSettings; }
  void SetLineSettings(const platform::Pen& v) { *FLineSettings = v; }
  platform::Colour ShadowColor() const { return FShadowColor; }
  void SetShadowColor(platform::Colour v);
  bool ShadowVisible() const { return FShadowVisible; }
  void SetShadowVisible(bool v);
  int ShadowDepth() const { return FShadowDepth; }
  void SetShadowDepth(int v);
  // Fill of the closed signs; colors::None leaves them as outlines.
  platform::Colour FillColor() const { return FFillColor; }
  void SetFillColor(platform::Colour v);
  bool Arrowed() const { return FArrowed; }
  void SetArrowed(bool v);

  // A line always has something to draw.
  bool GetEmpty() override { return false; }

 protected:
  void Paint(platform::Canvas& Canvas) override;

 private:
  struct Painter;

  bool StartShown() const;
  bool EndShown() const;

  TKitTechnicalLineTypes FTechnicalLineType = DefaultLineType;
  TKitLineEndings FLineEndingsign = DefaultLineEndingsign;
  TKitLineEndings FLineStartSign = DefaultLineStartSign;
  std::unique_ptr<platform::Pen> FLineSettings;
  bool FArrowed = DefaultArrowed;
  int FShadowDepth = DefaultShadowDepth;
  int FSignSize = DefaultSignSize;
  TKitSignPlaces FSignPlaces = DefaultSignPlaces;
  platform::Colour FShadowColor = DefaultShadowColor;
  platform::Colour FFillColor = DefaultFillColor;
  bool FShadowVisible = DefaultShadowVisible;
};

}  // namespace kit
