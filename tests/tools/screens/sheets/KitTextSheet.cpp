// The widget kit's frames, gradients and 3D text, drawn for a human look (scripts/screens).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/KitBmp.h"
#include "kit/KitText.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "tests/tools/screens/sheets/Sheets.h"

using namespace kit;
using platform::Bitmap;
namespace colors = platform::colors;
using TDS = TKitThreeDStyle;

TEST(KitSheets, FramesGradientsAndText) {
  const std::filesystem::path dir = sheets::OutDir();

  // Sixteen columns of 44 plus a margin of 4 make 708 pixels. The standard frames take fifteen of
  // them in the top row, the last ending at x 660.
  Bitmap frames(16 * 44 + 4, 100);
  frames.canvas().brush().setColor(colors::BtnFace);
  frames.canvas().fillRect(frames.rect());
  for (int s = 0; s < 15; ++s) {
    Rect r = Rect::fromSize(4 + s * 44, 4, 40, 40);
    KitDrawStdFrame(frames.canvas(), r, s, 0);
  }
  const TKitBevelStyle bevels[] = {TKitBevelStyle::bvLowered, TKitBevelStyle::bvRaised,
                                   TKitBevelStyle::bvFrameLowered, TKitBevelStyle::bvFrameRaised,
                                   TKitBevelStyle::bvNormal};
  for (int i = 0; i < 5; ++i) {
    Rect r = Rect::fromSize(4 + i * 44, 52, 40, 40);
    // Only the raised bevel, at index 1, is drawn 3 wide; the others are 1 wide.
    KitDrawFrame3D(frames.canvas(), r, bevels[i], colors::BtnHighlight, colors::BtnShadow, i == 1 ? 3 : 1);
  }
  // The lower row goes on from the five bevels: the shadow frame takes column 5, the button faces
  // 6 to 9 and the triangles 10 and 11.
  Rect sh = Rect::fromSize(4 + 5 * 44, 52, 40, 40);
  KitDrawFrameShadow(frames.canvas(), sh, colors::Black, colors::Gray, colors::BtnFace, 4, 1, false, 0);
  for (int s = 0; s < 4; ++s) {
    Rect r = Rect::fromSize(4 + (6 + s) * 44, 52, 40, 40);
    // The four passes cover two styles in two states: 0 is integrated and up, 1 integrated and
    // down, 2 Win40 and up, 3 Win40 and down. The flags 0x0022 go only to the last two.
    KitDrawBtnFace(
        frames.canvas(), false, r, s < 2 ? TKitUserButtonStyle::ubsIntegrated : TKitUserButtonStyle::ubsWin40,
        s % 2 ? TKitButtonState::bsDown : TKitButtonState::bsUp, s >= 2 ? 0x0022 : 0, colors::BtnFace);
  }
  KitDrawTriangle(frames.canvas(), 4 + 10 * 44, 60, 5, colors::Black, true, true);
  KitDrawTriangle(frames.canvas(), 4 + 11 * 44, 60, 5, colors::Black, false, false);
  EXPECT_TRUE(frames.savePng(dir / "kit_frames.png"));

  Bitmap grads(10 * 64 + 4, 68);
  TKitColorList list;
  // The list must be filled before the loop, as all ten gradient styles are painted from this same
  // blue to yellow list.
  KitGradientCreateColorList(colors::Blue, colors::Yellow, 16, &list, true);
  for (int s = 0; s < 10; ++s)
    KitGradientPaintExt(grads.canvas(), Rect::fromSize(4 + s * 64, 4, 60, 60),
                        static_cast<TKitGradientStyle>(s), &list, nullptr, 0x0004, 0);
  EXPECT_TRUE(grads.savePng(dir / "kit_gradients.png"));

  // Eleven columns of 90 plus 10 make 1000 pixels; the last text rectangle, 88 wide, ends at 998.
  Bitmap text(11 * 90 + 10, 140);
  text.canvas().brush().setColor(colors::BtnFace);
  text.canvas().fillRect(text.rect());
  text.canvas().font() = platform::Font("Arial", 14, colors::Navy);
  text.canvas().font().setBold(true);
  for (int s = 0; s < 11; ++s) {
    // A new caption for each style keeps one style's settings out of the next. The upright text
    // sets both depths, while the rotated one below keeps the defaults and sets only style and
    // angle.
    TKitFxCaption cap;
    cap.SetStyle(static_cast<TDS>(s));
    cap.SetLightDepth(2);
    cap.SetShadowDepth(3);
    KitDrawTextExt(text.canvas(), "Kit", &cap, Rect::fromSize(10 + s * 90, 10, 88, 40), 0,
                   {TKitDrawTextStyle::dtEnabled}, nullptr);
    TKitFxCaption rot;
    rot.SetStyle(static_cast<TDS>(s));
    rot.SetAngle(30);
    Rect m(0, 0, 200, 200);
    KitDrawTextCalcExt(text.canvas(), "Kit", &rot, m, false, false, 0, 0);
    // The rotated text gets a taller rectangle, y 60 to 130, clear of the upright row, which ends
    // at 50.
    KitDrawTextExt(text.canvas(), "Kit", &rot, Rect::fromSize(10 + s * 90, 60, 88, 70), 0,
                   {TKitDrawTextStyle::dtEnabled}, nullptr);
  }
  EXPECT_TRUE(text.savePng(dir / "kit_text.png"));
}
