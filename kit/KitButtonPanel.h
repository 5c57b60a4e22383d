#pragma once
// The button panel (a fill panel that lays out a grid of speed buttons
// described by a collection of items), the kit's owner-drawn push button and
// the dock button, a push button that can attach itself beside another
// control and follow it.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitButtons.h"
#include "kit/KitControls.h"

namespace kit {

class TKitSpecialButtons;

// ---- Collection items: one speed button each

class TKitSpecialButton {
 public:
  // Made by the collection; creates its speed button on the collection's
  // owner (with Tag = its index).
  explicit TKitSpecialButton(TKitSpecialButtons& Collection);
  TKitSpecialButton(const TKitSpecialButton&) = delete;
  TKitSpecialButton& operator=(const TKitSpecialButton&) = delete;
  ~TKitSpecialButton();

  int Index() const;
  // The speed button that shows the item.
  TKitSpeedButton& Button() { return *FBtn; }

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& Value);
  const Bitmap& Glyph() const { return FGlyph; }
  void SetGlyph(const Bitmap& Value);
  int Cursor() const { return FCursor; }
  void SetCursor(int Value);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  // Reads the button's setting.
  bool ParentFont() const;
  void SetParentFont(bool Value);
  TKitButtonLayout& Layout() { return *FLayout; }
  void SetLayout(const TKitButtonLayout& Value) { FLayout->Assign(Value); }
  const platform::Font& Font() const { return FFont; }
  void SetFont(const platform::Font& Value);
  TKitFxCaption& FontFX() { return *FFontFX; }
  void SetFontFX(const TKitFxCaption& Value) { FFontFX->Assign(Value); }

  // Copies caption, hint, glyph, enabled, cursor, group index, layout, font,
  // FX caption, parent font and the click event.
  void Assign(const TKitSpecialButton& Source);

  // The item and its index.
  std::function<void(TKitSpecialButton&, int)> OnClick;
  // The speed button's click handling.
  void DoOnClick();

 private:
  // Glyph, layout, FX caption and font go to the button together.
  void CopyLook();

  TKitSpecialButtons& FCollection;
  std::string FHint;
  std::string FCaption;
  Bitmap FGlyph;
  int FCursor = 0;
  // The speed button is a child of the owner; the item deletes it.
  std::unique_ptr<TKitSpeedButton> FBtn;
  int FGroupIndex = 0;
  bool FParentFont = true;
  bool FEnabled = true;
  std::unique_ptr<TKitButtonLayout> FLayout;
  platform::Font FFont;
  std::unique_ptr<TKitFxCaption> FFontFX;
};

class TKitSpecialButtons {
 public:
  // Owner: the windowed control the buttons are placed on. Inform: changes
  // are reported to the owner (OnUpdate).
  TKitSpecialButtons(QWidget* Owner, bool Inform);
  TKitSpecialButtons(const TKitSpecialButtons&) = delete;
  TKitSpecialButtons& operator=(const TKitSpecialButtons&) = delete;
  ~TKitSpecialButtons();

  QWidget* Owner() const { return FOwner; }
  int Count() const { return static_cast<int>(FItems.size()); }
  TKitSpecialButton& Items(int Index) const { return *FItems.at(static_cast<std::size_t>(Index)); }
  TKitSpecialButton& Add();
  void Delete(int Index);
  void Clear();
  int IndexOf(const TKitSpecialButton* Item) const;

  // An item changed (null: the collection); with Inform, the owner hears.
  void Update(TKitSpecialButton* Item);
  // The owner's re-layout (the button panel lays out its grid; the kit edit
  // rearranges its inner buttons).
  std::function<void()> OnUpdate;
  // Called after an item's click when the owner wants to hear of it (the
  // kit edit): the button and its index.
  std::function<void(TKitSpeedButton&, int)> OnOwnerClick;

 private:
  QWidget* FOwner;
  bool FInform;
  std::vector<std::unique_ptr<TKitSpecialButton>> FItems;
};

// ---- The button panel

class TKitButtonPanel : public TKitCustomPanelFill {
  Q_OBJECT

 public:
  explicit TKitButtonPanel(QWidget* Parent = nullptr);
  ~TKitButtonPanel() override;

  TKitSpecialButtons& Buttons() { return *FButtons; }
  int ButtonWidth() const { return FBtnSize.x; }
  void SetButtonWidth(int Value);
  int ButtonHeight() const { return FBtnSize.y; }
  void SetButtonHeight(int Value);
  TKitUserButtonStyle ButtonStyle() const { return FBtnStyle; }
  void SetButtonStyle(TKitUserButtonStyle Value);

  // The panel, the clicked button and its Tag (item index). When set, the
  // buttons report here instead of to their items.
  std::function<void(TKitButtonPanel&, TKitSpeedButton&, int)> OnButtonClick;

  // Lays the grid out and sizes the panel to it.
  void SetBorders();
  // Pushes ButtonStyle into every button.
  void InitBtnStyle();
  void DoBtnClick(TKitSpeedButton& Button);

  void GetChange(TKitObject& Sender) override;

 protected:
  void Loaded() override;
  void WMSize() override;

 private:
  std::unique_ptr<TKitSpecialButtons> FButtons;
  platform::Point FBtnSize{20, 20};
  TKitUserButtonStyle FBtnStyle = TKitUserButtonStyle::ubsAutoDetect;
  bool FSetBorders = false;
};

// ---- The push button

class TKitCustomButton : public platform::Control {
  Q_OBJECT

 public:
  explicit TKitCustomButton(QWidget* Parent = nullptr);
  ~TKitCustomButton() override;

  void BeginLoading() { FLoading = true; }
  void EndLoading() { FLoading = false; }
  bool IsLoading() const { return FLoading; }

  TKitGlyph& Glyph() { return *FGlyph; }
  void SetGlyph(const Bitmap& Value) { FGlyph->SetGlyph(Value); }
  TKitNumGlyphs NumGlyphs() const { return FGlyph->NumGlyphs(); }
  void SetNumGlyphs(TKitNumGlyphs Value);
  TKitGlyphKind GlyphKind() const { return FGlyphKind; }
  // A stock kind loads its glyph with one frame.
  void SetGlyphKind(TKitGlyphKind Value);
  TKitButtonLayout& ButtonLayout() { return *FButtonLayout; }
  TKitFxCaption& FontFX() { return *FFontFx; }
  bool MultiLine() const { return FMultiLine; }
  void SetMultiLine(bool Value);
  bool UseCaption() const { return FUseCaption; }
  void SetUseCaption(bool Value);
  TKitNormalButtonStyle Style() const { return FStyle; }
  void SetStyle(TKitNormalButtonStyle Value);
  QMenu* DropDownMenu() const { return FDropDown.data(); }
  void SetDropDownMenu(QMenu* Value) { FDropDown = Value; }
  int DropDownIndent() const { return FDropDownIndent; }
  void SetDropDownIndent(int Value) { FDropDownIndent = Value; }
  bool DropDownRight() const { return FDropDownRight; }
  void SetDropDownRight(bool Value) { FDropDownRight = Value; }
  bool RepeatedClick() const { return FRepeatedClick; }
  void SetRepeatedClick(bool Value) { FRepeatedClick = Value; }
  int RepeatingDelay() const { return FRepeatingDelay; }
  void SetRepeatingDelay(int Value) { FRepeatingDelay = static_cast<std::uint16_t>(Value); }
  int RepeatingInterval() const { return FRepeatingInterval; }
  void SetRepeatingInterval(int Value) { FRepeatingInterval = static_cast<std::uint16_t>(Value); }
  bool HideHint() const { return FHideHint; }
  void SetHideHint(bool Value) { FHideHint = Value; }
  bool MouseOver() const { return FMouseOver; }
  TKitButtonState State() const { return FState; }

  // The dialog's default button.
  bool IsDefault() const { return IsFocused; }
  void SetButtonStyle(bool Default);
  // The face variant the last paint used (3 default, 33 focused, 1 other).
  unsigned FaceVariant() const { return FFaceVariant; }

  virtual void Click();
  void DropDown();
  void FreeTimer();
  virtual void BoundsChange(int) {}
  virtual void DoRepeatedClick();

  platform::Event<TKitCustomButton&> OnDropDown;
  // Where the cursor is, in screen coordinates (unset: the system's).
  std::function<platform::Point()> CursorPos;

 protected:
  void paint(platform::Canvas& Canvas) override;
  void MouseDown(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) override;
  void MouseMove(platform::ShiftState Shift, int X, int Y) override;
  void MouseUp(platform::MouseButton Button, platform::ShiftState Shift, int X, int Y) override;
  void KeyDown(int& Key, platform::ShiftState Shift) override;
  void KeyUp(int& Key, platform::ShiftState Shift) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void EnabledChanged() override;
  void VisibleChanged() override;
  void DoEnter() override;
  void DoExit() override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void GetChange();

  std::unique_ptr<TKitButtonLayout> FButtonLayout;
  std::unique_ptr<TKitGlyph> FGlyph;
  QPointer<QMenu> FDropDown;
  int FDropDownIndent = 0;
  bool FDropDownRight = false;
  bool FDropped = false;
  TKitGlyphKind FGlyphKind = TKitGlyphKind::gkCustom;
  std::unique_ptr<TKitFxCaption> FFontFx;
  bool IsFocused = false;
  bool FMouseOver = false;
  bool FMultiLine = false;
  bool FRepeatedClick = false;
  std::uint16_t FRepeatingDelay = 500;
  std::uint16_t FRepeatingInterval = 100;
  TKitButtonState FState = TKitButtonState::bsUp;
  TKitNormalButtonStyle FStyle = TKitNormalButtonStyle::nbsAutoDetect;
  std::uint16_t FTimerID = 0;
  bool FHideHint = true;
  bool FUseCaption = true;

 private:
  bool FLoading = false;
  bool FHeld = false;           // the left button went down on the button
  bool FKeyHeld = false;        // the space bar is down
  platform::Point FPressPoint;  // where the held mouse is
  unsigned FFaceVariant = 1;
};

// ---- The dock button

enum class TKitDockPosition { dpBottom, dpLeft, dpRight, dpTop };

class TKitDockButton : public TKitCustomButton {
  Q_OBJECT

 public:
  explicit TKitDockButton(QWidget* Parent = nullptr);
  ~TKitDockButton() override;

  QWidget* Control() const { return FControl.data(); }
  // Attaches the button beside the control (a sibling); raises the kit's
  // dock error when another dock button is attached to it already.
  void SetControl(QWidget* C);
  TKitDockPosition Position() const { return FPosition; }
  void SetPosition(TKitDockPosition Value);
  int Margin() const { return FMargin; }
  void SetMargin(int Value);
  bool AdjustDockedSize() const { return FAdjustSize; }
  void SetAdjustDockedSize(bool Value);
  bool Docked() const { return FDocked; }
  void SetDocked(bool Value);
  bool ReflectOwnChanges() const { return FReflect; }
  void SetReflectOwnChanges(bool Value);

  void DockControl();
  void AdjustToControl();
  void AdjustToButton();
  void InitWndProc();
  void RestoreWndProc();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;

 private:
  bool Attached() const { return FDocked && FControl; }

  bool FAdjustSize = true;
  bool FChanging = false;
  bool FDocked = true;
  bool FDestroying = false;
  bool FReflect = true;
  QPointer<QWidget> FControl;
  TKitDockPosition FPosition = TKitDockPosition::dpRight;
  int FMargin = 1;
  bool FHooked = false;
};

}  // namespace kit
