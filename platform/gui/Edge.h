#pragma once
// The desktop's 3D edge drawing: up to two one-pixel rings (outer and inner)
// in the fixed system colours, on chosen sides of a rectangle.

#include <cstdint>

#include "platform/gui/Types.h"

namespace platform {

class Canvas;

// Edge kinds.
inline constexpr unsigned BDR_RAISEDOUTER = 0x0001;
inline constexpr unsigned BDR_SUNKENOUTER = 0x0002;
inline constexpr unsigned BDR_RAISEDINNER = 0x0004;
inline constexpr unsigned BDR_SUNKENINNER = 0x0008;
inline constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;  // 5
inline constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;  // 10
inline constexpr unsigned EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER;  // 6
inline constexpr unsigned EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER;    // 9

// Sides and options.
inline constexpr unsigned BF_LEFT = 0x0001;
inline constexpr unsigned BF_TOP = 0x0002;
inline constexpr unsigned BF_RIGHT = 0x0004;
inline constexpr unsigned BF_BOTTOM = 0x0008;
inline constexpr unsigned BF_RECT = 0x000F;
inline constexpr unsigned BF_MIDDLE = 0x0800;
inline constexpr unsigned BF_SOFT = 0x1000;
inline constexpr unsigned BF_ADJUST = 0x2000;

// Draws the edge on `r`. Each ring paints its top and left sides in the
// ring's top-left colour and then its bottom and right sides (corners
// included) in its bottom-right colour:
//   raised outer: 3D light / 3D dark shadow   sunken outer: shadow / highlight
//   raised inner: highlight / shadow          sunken inner: 3D dark shadow / 3D light
// BF_SOFT swaps the top-left colours of the two rings' kinds (raised outer
// highlight, raised inner 3D light, sunken outer 3D dark shadow, sunken inner
// shadow). BF_MIDDLE fills what is left in the button-face colour. With
// BF_ADJUST `r` shrinks by one pixel per ring on every side drawn.
// Returns false for an empty rectangle.
bool DrawEdge(Canvas& canvas, Rect& r, unsigned edge, unsigned flags);

}  // namespace platform
