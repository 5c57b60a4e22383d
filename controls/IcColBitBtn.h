#pragma once
// The coloured bit button: every push and toggle button of the program. A
// binary control drawn as a face (plain colour or gradient) over its
// parent's background, a graded bevel that looks raised or pressed, an
// optional glyph from a strip of images and a text that can differ between
// the on and off states, in colours that follow the state.

#include <string>

#include "controls/IcAnalog.h"
#include "controls/IcBevel.h"
#include "controls/IcBinary.h"
#include "controls/IcDraw.h"
#include "platform/gui/Bitmap.h"

namespace controls {

// What the checked state switches.
enum TCheckedOption { coGlyph, coText, coTextCol, coBtnCol, coBevel };
// What the flash pulse switches.
enum TFlashOption { foGlyph, foText, foTextCol, foBtnCol };
enum TPosH { phLeft, phRight, phCenter };
enum TPosV { pvTop, pvBottom, pvCenter };
// The glyph's place relative to the text.
enum TPos { pLeft, pRight, pTop, pBottom };

class TIcColBitBtn : public TIcBinGControl {
  Q_OBJECT

 public:
  explicit TIcColBitBtn(QWidget* parent = nullptr);
  ~TIcColBitBtn() override;

  TIcBtnBevel ButtonBevel;
  TIcGradSettings GradBtnFace;

  IcSet<TFlashOption> FlashOptions() const { return FlashOptions_; }
  void SetFlashOptions(IcSet<TFlashOption> o) { FlashOptions_ = o; }
  IcSet<TCheckedOption> CheckedOptions() const { return CheckedOptions_; }
  void SetCheckedOptions(IcSet<TCheckedOption> o);

  // A strip of NumGlyph equal images: 0 normal, 1 disabled, 2 checked.
  const platform::Bitmap& Glyph() const { return Glyph_; }
  // Copies the strip; its bottom-left pixel becomes the transparent colour.
  void SetGlyph(const platform::Bitmap& bmp);
  int NumGlyph() const { return NumGlyph_; }
  // Values below 1 are ignored.
  void SetNumGlyph(int n);

  Colour ColorOff() const { return ColorOff_; }
  Colour ColorDisabled() const { return ColorDisabled_; }
  Colour ColorOn() const { return ColorOn_; }
  int OffsetDown() const { return OffsetDown_; }
  int OffsetX() const { return OffsetX_; }
  int OffsetY() const { return OffsetY_; }
  bool Beveled() const { return Beveled_; }
  bool Transparent() const { return Transparent_; }
  bool Flat() const { return Flat_; }
  int Spacing() const { return Spacing_; }
  const std::string& TextOn() const { return TextOn_; }
  const std::string& TextOff() const { return TextOff_; }
  Colour TextColOn() const { return TextColOn_; }
  Colour TextColOff() const { return TextColOff_; }
  Colour TextColDisabled() const { return TextColDisabled_; }
  bool Text3D() const { return Text3D_; }
  TPosH PosHorizontal() const { return PosHorizontal_; }
  TPosV PosVertical() const { return PosVertical_; }
  TPos PosGlyph() const { return PosGlyph_; }

  // Each redraws the button when the value changes.
  void SetColorOff(Colour c);
  void SetColorDisabled(Colour c);
  void SetColorOn(Colour c);
  void SetOffsetDown(int n);
  void SetOffsetX(int n);
  void SetOffsetY(int n);
  void SetBeveled(bool on);
  void SetFlat(bool on);
  void SetSpacing(int n);
  void SetTextOn(const std::string& s);
  void SetTextOff(const std::string& s);
  void SetTextColOn(Colour c);
  void SetTextColOff(Colour c);
  void SetTextColDisabled(Colour c);
  void SetText3D(bool on);
  void SetPosHorizontal(TPosH p);
  void SetPosVertical(TPosV p);
  void SetPosGlyph(TPos p);
  // Repaints the whole button (the background is captured again).
  void SetTransparent(bool on);

  bool MouseInControl() const { return MouseInControl_; }

 protected:
  void paint(Canvas& canvas) override;
  void ParamChange() override;
  void StatusChanged() override;
  void Flash(bool lit) override;
  void MouseUp(platform::MouseButton button, platform::ShiftState shift, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void EnabledChanged() override;

 private:
  void Draw(bool glyphOn, bool textOn, bool faceOn, bool textColOn);
  template <class T>
  void Store(T& field, const T& value);

  IcSet<TFlashOption> FlashOptions_{foGlyph, foText, foTextCol, foBtnCol};
  IcSet<TCheckedOption> CheckedOptions_{coGlyph, coText, coTextCol, coBtnCol, coBevel};
  platform::Bitmap Glyph_;
  int NumGlyph_ = 1;
  Colour ColorOff_ = platform::colors::Silver;
  Colour ColorDisabled_ = 0xA0A0A0;
  Colour ColorOn_ = platform::colors::Silver;
  int OffsetDown_ = 1;
  int OffsetX_ = 0;
  int OffsetY_ = 0;
  bool Beveled_ = true;
  bool Transparent_ = false;
  bool Flat_ = false;
  int Spacing_ = 4;
  std::string TextOn_;
  std::string TextOff_;
  Colour TextColOn_ = platform::colors::Lime;
  Colour TextColOff_ = platform::colors::Black;
  Colour TextColDisabled_ = platform::colors::Gray;
  bool Text3D_ = true;
  TPosH PosHorizontal_ = phCenter;
  TPosV PosVertical_ = pvCenter;
  TPos PosGlyph_ = pLeft;
  platform::Bitmap BmpBackground;
  bool MouseInControl_ = false;
};

}  // namespace controls
