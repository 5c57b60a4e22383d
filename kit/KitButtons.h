#pragma once
// The kit's windowless buttons and the glyph machinery they share. A glyph is
// a strip of state frames (up, disabled, mouse-over, set, down); a missing
// frame is made from frame 0 on first need and kept in one image list per
// frame size. The graphic button is an eight-state machine; buttons with the
// same GroupIndex under one parent form an exclusive group.

#include <QMenu>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitCont.h"
#include "kit/KitGraph.h"
#include "kit/KitGraphicControls.h"
#include "kit/KitText.h"
#include "kit/KitTypes.h"
#include "platform/gui/Bitmap.h"

namespace kit {

enum class TKitGlyphStyle { gsStandard, gsExplorer };
// The stock glyphs (gkCustom: the button's own picture).
enum class TKitGlyphKind {
  gkCustom,
  gkEllipsis,
  gkFile,
  gkFolder,
  gkCalculator,
  gkCalendar,
  gkSearch,
  gkColor,
  gkFont
};
using TKitNumGlyphs = int;  // 1..5

// The framework's message a group button broadcasts to its siblings when it
// becomes the set member: WParam the group index, LParam the sender.
inline constexpr int CM_BUTTONPRESSED = 0xB018;

// ---- The shared frame lists

// A masked image list for frames of one size, with reusable slots.
class TKitGlyphList : public TKitImageListItem {
 public:
  TKitGlyphList(int Width, int Height);
  // The lowest free slot (a new one when all are taken), marked used.
  int AllocateIndex();
  // Adds Image masked by MaskColor into a free slot; returns the slot.
  int AddMasked(const Bitmap& Image, Colour MaskColor);
  // Frees the slot (its pixels stay until it is reused).
  void Delete(int Index);
  // Slots in use.
  int UsedCount() const { return FCount; }

 private:
  int FCount = 0;
  std::vector<bool> FUsed;
};

class TKitGlyphCache {
 public:
  // The list for frames of that size, made on first need.
  TKitGlyphList* GetList(int Width, int Height);
  // Frees List when no slot of it is in use.
  void FreeList(TKitGlyphList* List);
  bool Empty() const { return FList.empty(); }
  int Count() const { return static_cast<int>(FList.size()); }

 private:
  std::vector<std::unique_ptr<TKitGlyphList>> FList;
};

// The global cache: made by the first glyph that needs a frame list and
// freed when the last glyph is gone and the cache is empty. Null meanwhile.
TKitGlyphCache* KitGlyphCache();

// ---- Glyphs

class TKitGlyph {
 public:
  TKitGlyph();
  TKitGlyph(const TKitGlyph&) = delete;
  TKitGlyph& operator=(const TKitGlyph&) = delete;
  ~TKitGlyph();

  const Bitmap& GetBitmap() const { return FBitmap; }
  // Drops every made frame and takes a copy of the strip and its
  // transparent colour; a strip whose width is a whole multiple (below 6)
  // of its height holds that many frames, any other strip one.
  void SetGlyph(const Bitmap& Value);
  TKitNumGlyphs NumGlyphs() const { return FNumGlyphs; }
  // 1..5; 0 and the current value are ignored.
  void SetNumGlyphs(TKitNumGlyphs Value);
  TKitGlyphStyle Style() const { return FStyle; }
  void SetStyle(TKitGlyphStyle Value);
  Colour TransparentColor() const { return FTransparentColor; }
  bool Empty() const { return FBitmap.empty(); }

  // Releases every made frame and hands the list back to the cache.
  void Init();
  // The list index of the state's frame (made on first need); -1 for an
  // empty strip.
  int GetButtonGlyph(TKitButtonState State);
  // The frame list of the made frames (null before the first one).
  TKitGlyphList* GlyphList() const { return FGlyphList; }

  // The state's frame and the caption laid out in R. Returns the layout.
  TKitTextGlyphRects DrawButtonGlyphAndText(Canvas& Canvas, const std::string& Caption, unsigned Flags,
                                            bool MultiLine, TKitDrawTextStyles DrawStates,
                                            TKitButtonState State, const TKitGlyphTextLayout& Layout,
                                            const Rect& R, TKit3DCaption* FX);

  platform::Event<TKitGlyph&> OnChange;

 private:
  void Changed();

  Bitmap FBitmap;
  int FIndexs[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  TKitGlyphList* FGlyphList = nullptr;
  TKitNumGlyphs FNumGlyphs = 1;
  TKitGlyphStyle FStyle = TKitGlyphStyle::gsStandard;
  Colour FTransparentColor = platform::colors::None;
};

// ---- Stock glyphs and face insets

// Bitmap becomes the 13 x 14 stock glyph of Kind (nothing for gkCustom).
void KitGetGlyphKind(Bitmap& Bitmap, TKitGlyphKind Kind);
// The whole stock strip: 104 x 14, eight cells of 13 x 14 from gkEllipsis
// to gkFont, on a fuchsia background (the transparent colour).
const Bitmap& KitStockGlyphStrip();
// The face inset of a style in pixels.
int KitGetButtonBevel(TKitUserButtonStyle Style);

// ---- The button core

class TKitBaseGraphicButton : public TKitBaseControl {
  Q_OBJECT

 public:
  explicit TKitBaseGraphicButton(QWidget* Parent = nullptr);
  ~TKitBaseGraphicButton() override;

  TKitButtonState State() const { return FState; }
  TKitButtonState OldState() const { return FOldState; }
  // Changes the state and repaints when the look changes.
  void StateChange(TKitButtonState NewState);

  bool Pressed() const { return FPressed; }
  void SetPressed(bool Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  bool AllowMouseOver() const { return FAllowMouseOver; }
  void SetAllowMouseOver(bool Value) { FAllowMouseOver = Value; }
  bool AllowTransparency() const { return FAllowTransparency; }
  void SetAllowTransparency(bool Value) { FAllowTransparency = Value; }
  bool RepeatedClick() const { return FRepeatedClick; }
  void SetRepeatedClick(bool Value) { FRepeatedClick = Value; }
  int RepeatingDelay() const { return FRepeatingDelay; }
  void SetRepeatingDelay(int Value) { FRepeatingDelay = static_cast<std::uint16_t>(Value); }
  int RepeatingInterval() const { return FRepeatingInterval; }
  void SetRepeatingInterval(int Value) { FRepeatingInterval = static_cast<std::uint16_t>(Value); }
  QMenu* DropDownMenu() const { return FDropDown.data(); }
  void SetDropDownMenu(QMenu* Value);
  bool DropDownCombo() const { return FDropDownCombo; }
  void SetDropDownCombo(bool Value);
  int DropDownComboWidth() const { return FDropdownComboWidth; }
  void SetDropDownComboWidth(int Value);
  int DropDownIndent() const { return FDropDownIndent; }
  void SetDropDownIndent(int Value) { FDropDownIndent = Value; }
  bool DropDownRight() const { return FDropDownRight; }
  void SetDropDownRight(bool Value) { FDropDownRight = Value; }
  Colour EnterColor() const { return FEnterColor; }
  void SetEnterColor(Colour Value);
  bool EnterColorChange() const { return FEnterColorChange; }
  void SetEnterColorChange(bool Value);
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  bool UseCaption() const { return FUseCaption; }
  void SetUseCaption(bool Value);
  bool HideHint() const { return FHideHint; }
  void SetHideHint(bool Value) { FHideHint = Value; }
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  bool MouseOver() const { return FMouseOver; }
  void SetMouseOver(bool Value);

  TKitGlyph& Glyph() { return *FGlyph; }
  // Copies the strip (unlinks an image list unless loading).
  void SetGlyph(const Bitmap& Value);
  TKitNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(TKitNumGlyphs Value) { FGlyph->SetNumGlyphs(Value); }
  TKitButtonLayout& ButtonLayout() { return *FButtonLayout; }
  void SetButtonLayout(const TKitButtonLayout& Value) { FButtonLayout->Assign(Value); }
  TKitFxCaption& FontFX() { return *FFontFx; }
  void SetFontFX(const TKitFxCaption& Value) { FFontFx->Assign(Value); }
  // The control font changed (call after changing textFont()).
  void FontChanged();

  // Fires OnClick (the button's click: the user event only).
  virtual void Click();
  // Shows the drop-down menu (with a menu and not already open).
  void DropDown();
  // A dialog character: the caption's accelerator acts as a click. True
  // when handled. Alt plus the accelerator, typed in the button's window,
  // arrives here.
  bool DialogChar(char Key);

  platform::Event<TKitBaseGraphicButton&> OnDropDown;
  platform::Event<platform::Control&> OnDblClick;

  // ---- Virtual operations
  virtual bool IsCustom() const;
  virtual bool ActionChangeable() const { return true; }
  virtual void DoRepeatedClick();
  virtual bool ShapeButtonColorChange() const { return false; }
  // True when (X, Y) hits the button.
  virtual bool VerifyTransparency(int X, int Y);
  // The mouse-over check: the state returns to up when the cursor left.
  virtual void VerifyMouseOver();
  // Where the cursor is, in screen coordinates (unset: the system's
  // cursor), and whether the application is active (unset: the system's
  // application state). Tests set both.
  std::function<platform::Point()> CursorPos;
  std::function<bool()> ApplicationActive;

  void GetChange(TKitObject* Sender) override;

  // The timer idents (0: none): [0] mouse-over check, [1] repeated click.
  std::uint16_t TimerID(int Index) const { return FTimerID[Index]; }

 protected:
  // Draws caption and glyph into R with the button's settings.
  void DrawGlyphAndText(Canvas& Canvas, const Rect& R);
  // The button shows a mouse-over effect (the up / mouse-over repaint rule).
  virtual bool ShowsMouseOverEffect() const;
  // Repaint rule of mouse-over changes for MouseOver().
  virtual bool RepaintOnMouseOver() const { return false; }

  void MouseEnter() override;
  void MouseExit() override;
  void MouseDown(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) override;
  void MouseMove(platform::ShiftState Shift, int X, int Y) override;
  void MouseUp(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) override;
  void EnabledChanged() override;
  void TextChanged() override;
  bool event(QEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

  bool InDocumentWindow() const;
  bool IsApplicationActive() const;
  platform::Point CursorInClient() const;
  void StartTimer(int Index, std::uint16_t Interval);
  void StopTimer(int Index);
  void Broadcast();
  void ButtonPressed(int Group, TKitBaseGraphicButton* Sender);
  void RepaintFace();
  bool HasMouseOverGlyphs() const {
    return FGlyph->NumGlyphs() >= 3 || FGlyph->Style() == TKitGlyphStyle::gsExplorer;
  }

  bool FRepeatedClick = false;
  bool FAllowMouseOver = false;
  bool FAllowShadow = false;
  std::unique_ptr<TKitButtonLayout> FButtonLayout;
  std::unique_ptr<TKitFxCaption> FFontFx;
  std::uint16_t FRepeatingDelay = 500;
  std::uint16_t FRepeatingInterval = 100;
  bool FDropDownCombo = false;
  int FDropdownComboWidth = 12;
  bool FHideHint = true;
  bool FUseCaption = true;
  QPointer<QMenu> FDropDown;
  Colour FEnterColor = platform::colors::CaptionText;
  int FDropDownIndent = 0;
  int FGroupIndex = 0;
  bool FDropDownRight = false;
  bool FEnterColorChange = false;
  bool FMouseOver = false;
  bool FMultiLine = false;
  bool FPressed = false;
  bool FPrepareDrag = false;
  std::uint16_t FTimerID[2] = {0, 0};
  int FInternal = 0;
  TKitShadowDepth FShadowDepth = 0;
  TKitButtonState FState = TKitButtonState::bsUp;
  TKitButtonState FOldState = TKitButtonState::bsUp;
  bool FAllowAllUp = false;
  bool FAllowTransparency = true;
  bool FUsed = false;
  bool FTransparent = false;
  std::unique_ptr<TKitGlyph> FGlyph;
  // Alt plus the caption's accelerator, from the keyboard.
  TKitAccelHook FAccel;
};

// ---- Speed buttons

class TKitCustomSpeedButton : public TKitBaseGraphicButton {
  Q_OBJECT

 public:
  explicit TKitCustomSpeedButton(QWidget* Parent = nullptr);

  TKitUserButtonStyle Style() const { return FStyle; }
  void SetStyle(TKitUserButtonStyle Value);
  TKitGlyphKind GlyphKind() const { return FGlyphKind; }
  // A stock kind loads its glyph; gkCustom keeps the button's own.
  void SetGlyphKind(TKitGlyphKind Value);

  bool IsCustom() const override;
  bool ActionChangeable() const override { return FGlyphKind == TKitGlyphKind::gkCustom; }
  void GetIMLChange() override;

 protected:
  void Paint(platform::Canvas& Canvas) override;
  bool ShowsMouseOverEffect() const override;
  bool RepaintOnMouseOver() const override;

  TKitGlyphKind FGlyphKind = TKitGlyphKind::gkCustom;
  TKitUserButtonStyle FStyle = TKitUserButtonStyle::ubsAutoDetect;
};

class TKitSpeedButton : public TKitCustomSpeedButton {
  Q_OBJECT

 public:
  explicit TKitSpeedButton(QWidget* Parent = nullptr) : TKitCustomSpeedButton(Parent) {}
};

// A flat speed button.
class TKitOfficeButton : public TKitCustomSpeedButton {
  Q_OBJECT

 public:
  explicit TKitOfficeButton(QWidget* Parent = nullptr);

 protected:
  bool RepaintOnMouseOver() const override;
};

// ---- The multimedia button

// The face of one button state: an image of the face list.
struct TKitButtonFaceIndex {
  int ListIndex = 0;
  int ImageIndex = 0;
  friend bool operator==(const TKitButtonFaceIndex&, const TKitButtonFaceIndex&) = default;
};

// A button drawn as whole face pictures, one per state, from an image list
// of its own: the picture's transparent colour lets the background show and
// also shapes the button (a press on a transparent pixel misses it). A
// state without its own face shows the up face, else the down face; without
// a face list the button is empty.
class TKitCustomMMButton : public TKitBaseGraphicButton {
  Q_OBJECT

 public:
  explicit TKitCustomMMButton(QWidget* Parent = nullptr);
  ~TKitCustomMMButton() override;

  TKitCustomImageList* ButtonFace() const { return FButtonFace.List(); }
  void SetButtonFace(TKitCustomImageList* Value) { FButtonFace.SetList(Value); }
  const TKitButtonFaceIndex& ButtonFaceIndex(TKitButtonState State) const;
  void SetButtonFaceIndex(TKitButtonState State, TKitButtonFaceIndex Value);
  // The caption's shift right and down while the button is down.
  int CaptionDown() const { return FCaptionDown; }
  void SetCaptionDown(int Value);
  // The faces' transparent colour.
  Colour TransCol() const { return FTransCol; }
  void SetTransCol(Colour Value);
  // The background comes from behind the button (else it is Color).
  bool ForceTransparent() const { return FForceTransparent; }
  void SetForceTransparent(bool Value);
  bool QuickDraw() const { return FQuickDraw; }
  void SetQuickDraw(bool Value) { FQuickDraw = Value; }
  TKitBitmapStyle Style() const { return FStyle; }
  void SetStyle(TKitBitmapStyle Value);
  // Where the face was last drawn.
  const Rect& FaceRect() const { return FFaceRect; }
  // The face a state shows (after the fall-backs); false when none.
  bool FaceOf(TKitButtonState State, TKitButtonFaceIndex& Face) const;
  // Nothing to show: no face list.
  bool GetEmpty() const { return FButtonFace.List() == nullptr; }

  // The face list or one of its images changed.
  virtual void GetButtonFaceIMLChange() { GetChange(nullptr); }
  // A hit: inside the face, on a pixel that is not the transparent colour.
  bool VerifyTransparency(int X, int Y) override;
  // With sbAutosize the button takes its face's size (20 each way when the
  // list gives none); then the change repaints.
  void GetChange(TKitObject* Sender) override;

 protected:
  void Paint(platform::Canvas& Canvas) override;
  bool ShowsMouseOverEffect() const override { return true; }

 private:
  // Places the face for the style.
  Rect PlaceFace(int Width, int Height) const;
  // The size of a face of the list (20 for a dimension the list gives as 0).
  platform::Size FaceSize(const TKitButtonFaceIndex& Face) const;

  TKitImageLink FButtonFace;
  std::array<TKitButtonFaceIndex, 8> FButtonFaceIndices{};
  int FCaptionDown = 1;
  Colour FTransCol = 0xFFFFFF;
  bool FForceTransparent = true;
  bool FQuickDraw = false;
  TKitBitmapStyle FStyle = TKitBitmapStyle::sbNone;
  Rect FFaceRect;
  Bitmap FFace;  // the face last drawn, for the hit test
};

class TKitMMButton : public TKitCustomMMButton {
  Q_OBJECT

 public:
  explicit TKitMMButton(QWidget* Parent = nullptr) : TKitCustomMMButton(Parent) {}
};

}  // namespace kit
