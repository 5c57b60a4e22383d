#pragma once
// The text half of the kit's drawing library: placing rectangles, measuring
// and drawing captions with 3D effects and rotation, laying out a caption
// with a glyph and a drop-down arrow, button faces, font strings, delimited
// lists, and placing windows on the screen.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitBmp.h"
#include "kit/KitClass.h"
#include "kit/KitGraph.h"
#include "kit/KitTypes.h"
#include "platform/gui/DrawText.h"
#include "platform/gui/Graphics.h"

class QShortcut;
class QWidget;

namespace kit {

using platform::Font;

// The draw-text alignment bits of each alignment.
inline constexpr unsigned TKITALIGNFLAGS[9] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A};
inline constexpr char IDS_DEFAULTDELIMITER = ',';

// ---- Accelerators

// The accelerator of a caption ("&x" marks x; "&&" is a plain "&"),
// lower-cased; 0 when it has none.
char32_t KitCaptionAccel(const std::string& Caption);

// Watches the window for Alt plus a caption's accelerator and hands the
// character to a callback (the dialog-character message of the label,
// group box or graphic button). Re-armed whenever the caption or the accelerator setting
// changes. When several captions of one window share the key, the character
// is offered to each of them in the window's order of controls until one
// takes it, as the dialog-character message goes round a window.
class TKitAccelHook {
 public:
  TKitAccelHook(QWidget& Owner, std::function<bool(char32_t)> OnChar);
  ~TKitAccelHook();
  TKitAccelHook(const TKitAccelHook&) = delete;
  TKitAccelHook& operator=(const TKitAccelHook&) = delete;
  // Arms the hook for the caption's accelerator (disarms it for none).
  void Arm(const std::string& Caption, bool Enabled);
  // Offers the character to the callback; true when it was taken.
  bool DialogChar(char32_t Ch) const { return FOnChar && FOnChar(Ch); }

 private:
  QWidget& FOwner;
  std::function<bool(char32_t)> FOnChar;
  std::unique_ptr<QShortcut> FShortcut;
};

// ---- Placement

Rect KitAlignTextRect(TKitAlignment Alignment, const std::string& Text, TKit3DCaption* Caption3D,
                      const Rect& R, const Font& Font, bool MultiLine, bool ShowAccel, unsigned Format);

// ---- Measuring

// The size of Text (with the caption's depth and Border) in R, from R's
// top-left corner; a rotating caption gets its drawing origin set.
void KitDrawTextCalcExt(Canvas& Canvas, const std::string& Text, TKit3DCaption* Caption3D, Rect& R,
                        bool MultiLine, bool ShowAccel, int Border, unsigned Format);
void KitDrawTextCalc(const std::string& Text, TKit3DCaption* Caption3D, Rect& R, const Font& Font,
                     bool MultiLine, bool ShowAccel, int Border, unsigned Format);
// The height of "W" plus the caption's depth.
int KitGet3DTextHeight(const TKit3DCaption* Caption3D, const Font& Font);
bool KitIsTrueTypeFont(const Font& Font);
bool KitIsTrueTypeFontCheck(const Canvas& Canvas);

// ---- Drawing

// Text in R with the caption's 3D effect (plain DrawTextEx without one).
void KitDrawTextExt(Canvas& Canvas, const std::string& Text, TKit3DCaption* Caption3D, const Rect& R,
                    unsigned Format, TKitDrawTextStyles Styles, const Rect* ClipRect);

// What the text-and-glyph layout took.
struct TKitTextGlyphRects {
  Rect Whole;  // the union of text and glyph
  Rect TextRect;
  Rect GlyphRect;
  Rect FocusRect;
};

// An optional glyph: its bitmap, the part of it to draw and its transparent
// colour (colors::None for none).
struct TKitGlyphSource {
  const platform::Bitmap* Picture = nullptr;
  Rect SourceRect;
  Colour TransparentColor = platform::colors::None;
  bool present() const { return Picture && !SourceRect.isEmpty(); }
};

TKitTextGlyphRects KitDrawTextAndGlyphExt(Canvas& Canvas, const std::string& Text, TKit3DCaption* Caption3D,
                                          const Rect& R, const TKitGlyphSource& Glyph, const Bitmap* Mask,
                                          const TKitGlyphTextLayout& Layout, bool MultiLine, bool ShowAccel,
                                          bool Transparent, TKitDrawTextStyles Styles, unsigned Format);
TKitTextGlyphRects KitDrawTextAndGlyph(Canvas& Canvas, const std::string& Text, TKit3DCaption* Caption3D,
                                       const Rect& R, const Bitmap* Glyph, const Bitmap* Mask,
                                       const TKitGlyphTextLayout& Layout, bool MultiLine, bool ShowAccel,
                                       bool Transparent, TKitDrawTextStyles Styles, unsigned Format);

// Button-face options.
inline constexpr unsigned KIT_BF_ROUNDCORNERS = 0x0001;
inline constexpr unsigned KIT_BF_FOCUSED = 0x0002;
inline constexpr unsigned KIT_BF_EDGES = 0x0004;
inline constexpr unsigned KIT_BF_SUNKENEDGE = 0x0008;
inline constexpr unsigned KIT_BF_FILLMIDDLE = 0x0010;
inline constexpr unsigned KIT_BF_DEFAULT = 0x0020;

// Draws a button's face; R comes back as the content rectangle.
bool KitDrawBtnFace(Canvas& Canvas, bool MouseIsOver, Rect& R, TKitUserButtonStyle Style,
                    TKitButtonState State, unsigned Options, Colour Color);
bool KitDrawBtnIsFlat(TKitUserButtonStyle Style);

// ---- Fonts and lists

// name,size,colour,bold,italic,underline,strikeout
std::string KitFontToString(const Font& Font);
// Only a text of exactly seven fields changes the font.
void KitStringToFont(const std::string& Text, Font& Font);
void KitParseToStrList(const std::string& Text, char Delimiter, std::vector<std::string>* List);
// The framework's colour names ("clWindowText", "clRed") or "$00BBGGRR".
std::string KitColorToString(Colour c);
// A name, "$hex" or a decimal number; EConvertError otherwise.
Colour KitStringToColor(const std::string& s);

// ---- Windows

void KitCenterForm(QWidget* Form);
Rect KitDlgGetTargetRect(TKitDlgPosRel Relation);
void KitPositionWindow(QWidget* Window, const Rect& Target, TKitDlgPosition Position, bool Unused = false);
// Where KitPositionWindow puts a window of the given size (screen size given).
Point KitPositionWindowPoint(int Width, int Height, const Rect& Target, TKitDlgPosition Position,
                             int ScreenWidth, int ScreenHeight);

// The zoom-rectangle effect before a window is shown. This system has no
// screen drawing outside windows, so nothing is drawn; the rectangles the
// effect would draw come from KitExplodeFormRects.
void KitExplodeForm(QWidget* Form);
void KitExplodeFormExt(QWidget* Form, int X, int Y, int Steps, int Delay);
void KitExplodeForm2(QWidget* Form);
void KitExplodeFormExt2(QWidget* Form, int X, int Y, int Steps, int MinWidth, int MinHeight, int Delay,
                        bool Tail);
// The rectangles of the one-stage effect from (X, Y) to the window's
// rectangle (Steps below 4 count as 40).
std::vector<Rect> KitExplodeFormRects(const Rect& Window, int X, int Y, int Steps);

}  // namespace kit
