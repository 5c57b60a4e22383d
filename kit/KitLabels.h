#pragma once
// The kit's captions and frames: windowless labels (3D caption, caption with
// a glyph and a bevel), a windowless bitmap image, and the group box, a panel
// with its caption set into its frame. Labels size themselves to their
// caption, can twinkle, focus another control by their accelerator, and can
// act as a jump (a web address or a program).

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kit/KitControls.h"
#include "kit/KitGraph.h"
#include "kit/KitGraphicControls.h"
#include "kit/KitText.h"
#include "kit/KitTypes.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/Types.h"

namespace kit {

// Draw-text flags the label options map to.
inline constexpr unsigned KIT_DT_EDITCONTROL = 0x2000;
inline constexpr unsigned KIT_DT_PATH_ELLIPSIS = 0x4000;
inline constexpr unsigned KIT_DT_END_ELLIPSIS = 0x8000;

// The hand-point cursor of the jump labels (cursor table number).
inline constexpr int crKitHandPoint = -21;

enum class TKitLabelOption { loPathEllipsis, loEndEllipsis, loEditControl };
using TKitLabelOptions = TKitSet<TKitLabelOption>;
enum class TKitJumpModes { jmInternet, jmApplication, jmNone, jmCustom };

// ---- Labels

class TKitBaseLabel : public TKitBaseGraphicControl {
  Q_OBJECT

 public:
  explicit TKitBaseLabel(QWidget* Parent = nullptr);
  ~TKitBaseLabel() override;

  bool ShowAccelChar() const { return FAccelChar; }
  void SetShowAccelChar(bool v);
  bool DBControl() const { return FDBControl; }
  void SetDBControl(bool v) { FDBControl = v; }
  TKitAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TKitAlignment v);
  TKitLabelOptions Options() const { return FOptions; }
  void SetOptions(TKitLabelOptions v);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool v);
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool v);
  // The windowed control the accelerator focuses.
  QWidget* FocusControl() const { return FControl.data(); }
  void SetFocusControl(QWidget* v);

  // ---- Twinkling: the caption alternates between a visible and an
  // invisible phase (drawn in TwinkleColor, or not at all for clNone).
  bool Twinkle() const { return FTwinkle; }
  void SetTwinkle(bool v);
  // The phase durations in milliseconds; a running timer takes a new value
  // at its next phase change.
  int TwinkleVisible() const { return FTwinkleVisible; }
  void SetTwinkleVisible(int v) { FTwinkleVisible = v; }
  int TwinkleInVisible() const { return FTwinkleInVisible; }
  void SetTwinkleInVisible(int v) { FTwinkleInVisible = v; }
  platform::Colour TwinkleColor() const { return FTwinkleColor; }
  void SetTwinkleColor(platform::Colour v);
  // The application timer while twinkling (-1: none).
  int TwinkleTimerId() const { return FTwinkleTimerId; }
  // True in the visible phase (always without twinkling).
  bool TwinkleFlag() const { return FTwinkleFlag; }
  // One phase change (what the timer runs).
  void TwinkleTick();

  // The caption the label shows.
  virtual std::string GetLabelText() const { return text(); }
  // Sender: the font that changed (the control's own clears ParentFont).
  virtual void FontChange(platform::Font* Sender);
  // Auto-size: fits the label to its caption (nothing in the base).
  virtual void CorrectBounds() {}
  // The draw-text flags of Options.
  unsigned GetOptionsFlag() const;

  bool GetEmpty() override;
  void GetChange(TKitObject* Sender) override;

  // The dialog-character message: true when Ch was the caption's
  // accelerator and the focus control took the focus.
  virtual bool DialogChar(char32_t Ch);

  // The control's font follows its parent's.
  bool ParentFont() const { return FParentFont; }
  void SetParentFont(bool v) { FParentFont = v; }

 protected:
  void Loaded() override;
  void TextChanged() override;
  void EnabledChanged() override;
  void ReArmAccel();

  bool FAccelChar = true;
  bool FDBControl = false;
  bool FTwinkle = false;
  bool FMultiLine = false;
  TKitAlignment FAlignment = TKitAlignment::agTopLeft;
  TKitLabelOptions FOptions;
  int FTwinkleTimerId = -1;
  int FTwinkleVisible = 700;
  int FTwinkleInVisible = 700;
  platform::Colour FTwinkleColor = platform::colors::None;
  bool FTwinkleFlag = true;
  QPointer<QWidget> FControl;
  bool FAutoSize = true;
  bool FCChange = false;
  bool FParentFont = true;

 private:
  void StopTwinkle();
  TKitAccelHook FAccel;
};

class TKitCustomSimpleLabel : public TKitBaseLabel {
  Q_OBJECT

 public:
  explicit TKitCustomSimpleLabel(QWidget* Parent = nullptr);
  ~TKitCustomSimpleLabel() override;

  TKit3DCaption& Font3D() { return *FFont3D; }
  const TKit3DCaption& Font3D() const { return *FFont3D; }
  void SetFont3D(const TKit3DCaption& v) { FFont3D->Assign(v); }

  // ---- Jumps
  const std::string& Jump() const { return FJump; }
  void SetJump(const std::string& v) { FJump = v; }
  TKitJumpModes JumpMode() const { return FJumpMode; }
  void SetJumpMode(TKitJumpModes v);
  bool JumpUnderline() const { return FJumpUnderline; }
  void SetJumpUnderline(bool v);
  platform::Colour ActiveColor() const { return FActiveColor; }
  void SetActiveColor(platform::Colour v) { FActiveColor = v; }
  platform::Colour InActiveColor() const { return FInActiveColor; }
  void SetInActiveColor(platform::Colour v);
  // Read from older form descriptions ("UseAsJump"); after loading it
  // selects jmInternet.
  bool UseAsJump() const { return FUseAsJump; }
  void SetUseAsJump(bool v) { FUseAsJump = v; }
  // Left-button presses since the last reset.
  int Counter() const { return FCounter; }
  // Back to the unvisited look.
  void ResetCounter();
  // Opens a jump target; false when it could not be opened. Defaults to the
  // desktop's handler for the address.
  std::function<bool(const std::string&)> OpenTarget;

  // The click: a jump in jmInternet and jmApplication, else OnClick.
  void Click();

  void CorrectBounds() override;

 protected:
  void Paint(platform::Canvas& Canvas) override;
  void Loaded() override;
  void MouseDown(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) override;
  void MouseUp(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

  std::unique_ptr<TKit3DCaption> FFont3D;
  std::string FJump;
  platform::Colour FActiveColor = platform::colors::Purple;
  platform::Colour FInActiveColor = platform::colors::Blue;
  bool FUseAsJump = false;
  bool FJumpUnderline = true;
  TKitJumpModes FJumpMode = TKitJumpModes::jmNone;
  int FCounter = 0;

 private:
  // The user's OnClick while a release is being handled.
  const platform::Event<platform::Control&>* FUserClick = nullptr;
};

class TKitCustomGlyphLabel : public TKitBaseLabel {
  Q_OBJECT

 public:
  explicit TKitCustomGlyphLabel(QWidget* Parent = nullptr);
  ~TKitCustomGlyphLabel() override;

  TKitGlyphTextLayout& GlyphTextLayout() { return *FGlyphTextLayout; }
  void SetGlyphTextLayout(const TKitGlyphTextLayout& v) { FGlyphTextLayout->Assign(v); }
  TKit3DCaption& Font3D() { return *FFont3D; }
  void SetFont3D(const TKit3DCaption& v) { FFont3D->Assign(v); }
  TKitBevel& Bevel() { return *FBevel; }
  const TKitBevel& Bevel() const { return *FBevel; }
  void SetBevel(const TKitBevel& v) { FBevel->Assign(v); }

  void CorrectBounds() override;
  void GetIMLChange() override;

 protected:
  void Paint(platform::Canvas& Canvas) override;

  std::unique_ptr<TKitGlyphTextLayout> FGlyphTextLayout;
  std::unique_ptr<TKit3DCaption> FFont3D;
  std::unique_ptr<TKitBevel> FBevel;
};

// The published labels the windows place.
class TKitSimpleLabel : public TKitCustomSimpleLabel {
  Q_OBJECT

 public:
  explicit TKitSimpleLabel(QWidget* Parent = nullptr) : TKitCustomSimpleLabel(Parent) {}
};

class TKitGlyphLabel : public TKitCustomGlyphLabel {
  Q_OBJECT

 public:
  explicit TKitGlyphLabel(QWidget* Parent = nullptr) : TKitCustomGlyphLabel(Parent) {}
};

// ---- Image

// How an image's picture lets the background through.
class TKitTransparent : public TKitObject {
 public:
  std::string ClassName() const override { return "TKitTransparent"; }
  void Assign(const TKitObject& Source) override;
  platform::Colour Color() const { return FColor; }
  void SetColor(platform::Colour v) {
    FColor = v;
    Change();
  }
  TKitTransparentMode Style() const { return FStyle; }
  void SetStyle(TKitTransparentMode v) {
    FStyle = v;
    Change();
  }

 private:
  platform::Colour FColor = platform::colors::BtnFace;
  TKitTransparentMode FStyle = TKitTransparentMode::tpNone;
};

class TKitBaseImage : public TKitGraphicControl {
  Q_OBJECT

 public:
  explicit TKitBaseImage(QWidget* Parent = nullptr);

  // Without palette realization (always so on a true-colour canvas).
  bool QuickDraw() const { return FQuickDraw; }
  void SetQuickDraw(bool v);
  TKitBitmapStyle Style() const { return FStyle; }
  void SetStyle(TKitBitmapStyle v);

  // Fits the bounds to the picture (sbAutosize only); true when they changed.
  virtual bool CorrectBounds() { return false; }
  // The bitmap-drawing flags of Style added to Flags.
  std::uint16_t AddStyleFlags(std::uint16_t Flags) const;
  void GetChange(TKitObject* Sender) override;

 protected:
  void BoundsChange(TKitBoundsChangeStates Changes) override;
  void Loaded() override;
  bool FQuickDraw = true;
  TKitBitmapStyle FStyle = TKitBitmapStyle::sbNone;
};

class TKitCustomNImage : public TKitBaseImage {
  Q_OBJECT

 public:
  explicit TKitCustomNImage(QWidget* Parent = nullptr);
  ~TKitCustomNImage() override;

  const platform::Bitmap& Bitmap() const { return FBitmap; }
  // Copies the picture and runs the change handling.
  void SetBitmap(const platform::Bitmap& v);
  // The image whose bitmap is shown instead of the own one (never itself).
  TKitCustomNImage* Control() const { return FControl.data(); }
  void SetControl(TKitCustomNImage* v);
  TKitTransparent& TransparentStyle() { return *FTransparentStyle; }
  const TKitTransparent& TransparentStyle() const { return *FTransparentStyle; }
  void SetTransparentStyle(const TKitTransparent& v) { FTransparentStyle->Assign(v); }

  // The bitmap shown: the linked image's when Control is set.
  virtual const platform::Bitmap& GetBitmap() const;
  bool CorrectBounds() override;
  bool GetEmpty() override;

 protected:
  void Paint(platform::Canvas& Canvas) override;

  platform::Bitmap FBitmap;
  QPointer<TKitCustomNImage> FControl;
  std::unique_ptr<TKitTransparent> FTransparentStyle;

 private:
  QMetaObject::Connection FControlGone;
};

class TKitNImage : public TKitCustomNImage {
  Q_OBJECT

 public:
  explicit TKitNImage(QWidget* Parent = nullptr) : TKitCustomNImage(Parent) {}
};

// ---- Group box

enum class TKitGroupCaptionAlign {
  gcaTopLeft,
  gcaTopCenter,
  gcaTopRight,
  gcaLeftBottom,
  gcaLeftCenter,
  gcaLeftTop,
  gcaBottomLeft,
  gcaBottomCenter,
  gcaBottomRight,
  gcaRightTop,
  gcaRightCenter,
  gcaRightBottom
};

class TKitCustomGroupBox : public TKitCustomParentPanel {
  Q_OBJECT

 public:
  explicit TKitCustomGroupBox(QWidget* Parent = nullptr);
  ~TKitCustomGroupBox() override;

  bool ShowAccelChar() const { return FAccelChar; }
  void SetShowAccelChar(bool v);
  TKitGroupCaptionAlign Alignment() const { return FAlignCaption; }
  void SetAlignment(TKitGroupCaptionAlign v);
  int CaptionOffset() const { return FCaptionOffSet; }
  void SetCaptionOffset(int v);
  platform::Font& CaptionFont() { return FCaptionFont; }
  const platform::Font& CaptionFont() const { return FCaptionFont; }
  // Copies the font: CaptionParentFont is cleared.
  void SetCaptionFont(const platform::Font& v) { FCaptionFont = v; }
  bool CaptionParentFont() const { return FCaptionParentFont; }
  void SetCaptionParentFont(bool v);
  TKit3DCaption& CaptionFont3D() { return *FFont3D; }
  void SetCaptionFont3D(const TKit3DCaption& v) { FFont3D->Assign(v); }
  // The height the caption takes on its side of the frame.
  int CaptionHeight() const { return FCaptionHeight; }
  void SetCaptionHeight();

  // The font the caption takes while CaptionParentFont is set (the
  // parent's font changed, or the box asked for it again).
  void ParentFontChanged();

  // The rectangle the children are aligned in: the client without the
  // caption's side and the frame.
  platform::Rect AlignRect() const override;

  // The caption rectangle and the frame rectangle of the caption position.
  void CaptionGeometry(platform::Rect& Caption, platform::Rect& Frame) const;

  // The dialog-character message: the caption's accelerator selects the
  // first child control.
  bool DialogChar(char32_t Ch);

 protected:
  void paint(platform::Canvas& Canvas) override;
  void TextChanged() override;
  void EnabledChanged() override;
  bool event(QEvent* e) override;

  bool FAccelChar = true;
  TKitGroupCaptionAlign FAlignCaption = TKitGroupCaptionAlign::gcaTopLeft;
  int FCaptionOffSet = 8;
  platform::Font FCaptionFont;
  bool FCaptionParentFont = true;
  std::unique_ptr<TKit3DCaption> FFont3D;
  int FCaptionHeight = 0;
  std::unique_ptr<TKitFxCaption> FFontFX;

 private:
  TKitAccelHook FAccel;
  bool FTakingParentFont = false;
};

class TKitGroupBox : public TKitCustomGroupBox {
  Q_OBJECT

 public:
  explicit TKitGroupBox(QWidget* Parent = nullptr) : TKitCustomGroupBox(Parent) {}
};

}  // namespace kit
