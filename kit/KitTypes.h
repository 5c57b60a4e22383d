/*
 * Defines the vocabulary that callers use to tell the drawing code what they want, with no state
 * or functions of its own. The enumerations are scoped, so tdNone and tdRight can share a prefix
 * in different types without clashing, and their values count up from 0 in written order.
 * Inserting or reordering a name therefore shifts the numbers behind it. Choices that combine go
 * through the TKitSet aliases or, for bitmaps, through the KIT_BMP_ bits joined with |.
 */
#pragma once
// The enumerations the kit's drawing routines and appearance objects share.

#include <cstdint>

#include "kit/KitBase.h"

namespace kit {

// The order matches TKITALIGNFLAGS in KitText.h, row by row: agCenterRight is 5, and entry 5 is
// 0x06, vertical centre (4) plus right (2). Change both together.
enum class TKitAlignment {
  agTopLeft,
  agTopCenter,
  agTopRight,
  agCenterLeft,
  agCenter,
  agCenterRight,
  agBottomLeft,
  agBottomCenter,
  agBottomRight
};
enum class TKitShadowStyle { hssNone, hssSolid, hssTracing };
enum class TKitOrientation { toHorizontal, toVertical };
enum class TKitBevelStyle { bvNone, bvLowered, bvRaised, bvFrameLowered, bvFrameRaised, bvNormal, bvShadow };
enum class TKitBevelMode { bmCustom, bmStandard, bmEdge, bmWindows };
enum class TKitBorderStyle {
  lsNone,
  lsSingle,
  lsLowered,
  lsRaised,
  lsRaisedspb,
  lsLoweredspb,
  lsRaisedExt,
  lsLoweredExt,
  lsFrameInset,
  lsFrameOffset,
  lsWindowBorder,
  lsSingleRaised,
  lsSingleLowered,
  lsDoubleRaised,
  lsDoubleLowered
};
enum class TKitEdgeStyle {
  etRaisedInner,
  etRaisedOuter,
  etSunkenInner,
  etSunkenOuter,
  etBump,
  etEtched,
  etRaised,
  etSunken
};
// The values are alphabetical, not in the left, top, right, bottom order of a rectangle.
enum class TKitFrameSide { fsBottom, fsLeft, fsRight, fsTop };
using TKitFrameSides = TKitSet<TKitFrameSide>;
enum class TKitTextArrange {
  taLeft,
  taLeftTop,
  taRight,
  taRightTop,
  taTop,
  taTopLeft,
  taBottom,
  taBottomLeft
};
enum class TKitArrowPosition { apRightText, apLeftText, apRightGlyph, apLeftGlyph };
// The two disabled states are 1 and 7, so a range comparison cannot pick them out; test for both.
enum class TKitButtonState {
  bsUp,
  bsDisabledUp,
  bsMouseOver,
  bsOptionSet,
  bsDown,
  bsDragOver,
  bsDropDownOpen,
  bsDisabledDown
};
enum class TKitUserButtonStyle {
  ubsAutoDetect,
  ubsWin31,
  ubsWin40,
  ubsVesper,
  ubsVesperFlat,
  ubsFlat,
  ubsFlatUnColored,
  ubsNavigator,
  ubsExplorer,
  ubsExplorerColored,
  ubsIntegrated
};
enum class TKitNormalButtonStyle { nbsAutoDetect, nbsWin31, nbsWin40 };
enum class TKitFillStyle { sfNone, sfBrushBitmap, sfBrush, sfBitmap, sfBitmapList, sfGradient };
enum class TKitTileMode { tmNone, tmCenter, tmStretch, tmTile };
enum class TKitGradientStyle {
  gstHorizontal,
  gstVertical,
  gstSquare,
  gstElliptic,
  gstTopLeft,
  gstTopRight,
  gstBottomLeft,
  gstBottomRight,
  gstTopLeftDiagonal,
  gstTopRightDiagonal
};
enum class TKitDrawTextStyle {
  dtDisabled,
  dtEnabled,
  dt3DDisabled,
  dtClip,
  dtAccelChar,
  dtAutoSize,
  dtRectText,
  dtRectGlyph,
  dtRectGlyphText,
  dtCalculate
};
using TKitDrawTextStyles = TKitSet<TKitDrawTextStyle>;
// Zero means fcControl here; fcNone comes last, so a zeroed value still asks for a focus
// rectangle.
enum class TKitGlyphTextFocusStyle { fcControl, fcText, fcGlyph, fcGlyphText, fcNone };
enum class TKitThreeDStyle {
  tdNone,
  tdSunken,
  tdRaised,
  tdSunkenShadow,
  tdRaisedShadow,
  tdPColorSunken,
  tdPColorRaised,
  tdShadow,
  tdOutline,
  tdExtrude,
  tdExtrudeEnh
};
enum class TKitThreeDOrientation { toBottomLeft, toBottomRight, toTopLeft, toTopRight };
enum class TKitDisabledStyle { dsAuto, dsStandard, ds3d, dsNone };
enum class TKitTransparentMode { tpNone, tpRestoreBack, tpTransparentColor, tpRBTranspColor };
// These are ordinals, not KIT_BMP_ bits: sbTile is 4 while KIT_BMP_TILE is 0x0020, so a style has
// to be translated, not cast.
enum class TKitBitmapStyle {
  sbNone,
  sbAutosize,
  sbCenter,
  sbStretch,
  sbTile,
  sbKeepAspRatio,
  sbKeepWidth,
  sbKeepHeight
};
// Clockwise on screen from the right, so the opposite is (value + 2) % 4: tdDown (1) gives tdUp
// (3).
enum class TKitDirection { tdRight, tdDown, tdLeft, tdUp };
enum class TKitMeterDirection { mdHorizontal, mdVertical, mdHorizontalReverse, mdVerticalReverse };
enum class TKitMeterTextOptions { toNoText, toCaption, toPercent };

// Bitmap drawing flags.
inline constexpr std::uint16_t KIT_BMP_CLIP = 0x0001;
inline constexpr std::uint16_t KIT_BMP_OFFSCREEN = 0x0004;
inline constexpr std::uint16_t KIT_BMP_CENTER = 0x0008;
inline constexpr std::uint16_t KIT_BMP_STRETCH = 0x0010;
inline constexpr std::uint16_t KIT_BMP_TILE = 0x0020;
inline constexpr std::uint16_t KIT_BMP_TRANSPARENT = 0x0040;
inline constexpr std::uint16_t KIT_BMP_BRUSHCOPY = 0x0080;
inline constexpr std::uint16_t KIT_BMP_MASK = 0x0100;
inline constexpr std::uint16_t KIT_BMP_KEEPHEIGHT = 0x0200;
inline constexpr std::uint16_t KIT_BMP_KEEPWIDTH = 0x0400;
// Both keep bits together (0x0200 | 0x0400). A plain non-zero & test also succeeds when just one
// of them is set, so compare the masked result with the whole value.
inline constexpr std::uint16_t KIT_BMP_KEEPASPECT = 0x0600;
inline constexpr std::uint16_t KIT_BMP_PALETTE = 0x1000;

}  // namespace kit
