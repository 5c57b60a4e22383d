#pragma once
// The form extension: a non-visual component a window places on itself for
// size limits, window-system notifications, saving and restoring its
// placement, colour and font, snapping to the screen edges and dropped files.
// Sizes are outer sizes (frame included); a dimension whose minimum and
// maximum are equal is fixed at the client size the window gave it, other
// limits are converted with the frame known at the time.

#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitIniCtrl.h"
#include "kit/KitWndProcComponent.h"
#include "platform/gui/Event.h"
#include "platform/gui/Types.h"

namespace kit {

enum class TKitCharCase { ccNormal, ccLowerCase, ccUpperCase };
enum class TKitFormIniSaveOption { soColor, soFont, soPos, soSize, soState };
using TKitFormIniSaveOptions = TKitSet<TKitFormIniSaveOption>;
enum class TKitDlgEffect { deNone, deExplode, deExplodeExt };
enum class TKitFormOption { foAutoCenter, foAutoShow, foTryAdaptRes, foRestoreOnce };
using TKitFormOptions = TKitSet<TKitFormOption>;
enum class TKitAutoDockSide { adLeft, adTop, adBottom, adRight };
using TKitAutoDockSides = TKitSet<TKitAutoDockSide>;

inline constexpr const char* IDS_FORMSAVE = "Form";

// Notifications of the window system that Qt has no event for; a platform
// layer (or a test) sends them to the hooked window as kit messages.
inline constexpr int CM_KITFORMDISPLAYCHANGE = 0xB0E0;  // WParam colour depth, LParam width | height << 16
inline constexpr int CM_KITFORMPOWER = 0xB0E1;  // WParam 1 suspend request, 2 resume, 3 critical resume
inline constexpr int CM_KITFORMTIMECHANGE = 0xB0E2;
inline constexpr int CM_KITFORMSPOOLERSTATUS = 0xB0E3;  // WParam the status
inline constexpr int CM_KITFORMCOMPACTING = 0xB0E4;     // WParam the value
inline constexpr int CM_KITFORMDEVMODECHANGE = 0xB0E5;  // LParam a const char* device name
inline constexpr int CM_KITFORMINICHANGE = 0xB0E6;      // LParam a const char* section
inline constexpr int CM_KITFORMPAINTICON = 0xB0E7;
inline constexpr int CM_KITFORMEXITSIZEMOVE = 0xB0E8;  // the user ended moving or sizing

// Show commands and flags of a window-placement record.
inline constexpr int KIT_SW_HIDE = 0;
inline constexpr int KIT_SW_SHOWNORMAL = 1;
inline constexpr int KIT_SW_SHOWMINIMIZED = 2;
inline constexpr int KIT_SW_SHOWMAXIMIZED = 3;
inline constexpr int KIT_SW_MINIMIZE = 6;
inline constexpr int KIT_WPF_RESTORETOMAXIMIZED = 2;

// The window's placement: flags, show command and the rectangle of the
// normal (neither maximized nor minimized) window.
struct TKitWindowPlacement {
  int Flags = 0;
  int ShowCmd = KIT_SW_SHOWNORMAL;
  platform::Rect NormalPosition;
  friend bool operator==(const TKitWindowPlacement&, const TKitWindowPlacement&) = default;
};

// "200,flags,show,left,top,right,bottom".
std::string KitPlacementToString(const TKitWindowPlacement& Placement);
// False (Placement unchanged) unless Text holds exactly seven whole numbers
// and the first is 200.
bool KitPlacementFromString(const std::string& Text, TKitWindowPlacement& Placement);
// R moved left or up so that it ends at the screen's right or bottom edge
// when it would end past it; its size is kept.
platform::Rect KitKeepOnScreen(const platform::Rect& R, platform::Size Screen);

// What the window system asks when the window is sized or maximized.
struct TKitMinMaxInfo {
  platform::Point MaxSize;
  platform::Point MaxPosition;
  platform::Point MinTrackSize;
  platform::Point MaxTrackSize;
};

// Snapping a moved window to the screen edges.
class TKitAutoDockObject : public TKitObject {
 public:
  bool AfterMove() const { return FAfterMove; }
  void SetAfterMove(bool v) { FAfterMove = v; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v) { FEnabled = v; }
  TKitAutoDockSides MoveOut() const { return FMoveOut; }
  void SetMoveOut(TKitAutoDockSides v) { FMoveOut = v; }
  TKitAutoDockSides Sides() const { return FSides; }
  void SetSides(TKitAutoDockSides v) { FSides = v; }
  int Left() const { return FLeft; }
  void SetLeft(int v) { FLeft = v; }
  int Right() const { return FRight; }
  void SetRight(int v) { FRight = v; }
  int Top() const { return FTop; }
  void SetTop(int v) { FTop = v; }
  int Bottom() const { return FBottom; }
  void SetBottom(int v) { FBottom = v; }

  // Where a window of Size proposed at Proposed lands on a screen of Screen.
  platform::Point Snap(platform::Point Proposed, platform::Size Size, platform::Size Screen) const;

 private:
  static constexpr TKitAutoDockSides kAll{TKitAutoDockSide::adLeft, TKitAutoDockSide::adTop,
                                          TKitAutoDockSide::adBottom, TKitAutoDockSide::adRight};
  bool FAfterMove = true;
  bool FEnabled = false;
  TKitAutoDockSides FMoveOut = kAll;
  TKitAutoDockSides FSides = kAll;
  int FLeft = 40;
  int FRight = 40;
  int FTop = 40;
  int FBottom = 40;
};

class TKitForm : public TKitWndProcComponent {
  Q_OBJECT

 public:
  // Indexes of SetInteger.
  enum SizeIndex {
    kTrackMaxHeight,
    kTrackMaxWidth,
    kTrackMinHeight,
    kTrackMinWidth,
    kMaximizedHeight,
    kMaximizedWidth,
    kMaximizedPosX,
    kMaximizedPosY
  };
  // Effective limits in pixels (0: not set).
  struct TrackInfo {
    int MaxWidth = 0;
    int MaxHeight = 0;
    int MinWidth = 0;
    int MinHeight = 0;
  };
  struct MaximizedInfo {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
  };

  explicit TKitForm(QObject* Owner = nullptr);
  ~TKitForm() override;

  // ---- Sizes (0: not set; -n: the screen's width or height div n)
  void SetInteger(int Index, int Value);
  int GetInteger(int Index) const;
  int GetRealValue(int Value, bool Vertical) const;
  int TrackMaxHeight() const { return FSizes[kTrackMaxHeight]; }
  void SetTrackMaxHeight(int v) { SetInteger(kTrackMaxHeight, v); }
  int TrackMaxWidth() const { return FSizes[kTrackMaxWidth]; }
  void SetTrackMaxWidth(int v) { SetInteger(kTrackMaxWidth, v); }
  int TrackMinHeight() const { return FSizes[kTrackMinHeight]; }
  void SetTrackMinHeight(int v) { SetInteger(kTrackMinHeight, v); }
  int TrackMinWidth() const { return FSizes[kTrackMinWidth]; }
  void SetTrackMinWidth(int v) { SetInteger(kTrackMinWidth, v); }
  int MaximizedHeight() const { return FSizes[kMaximizedHeight]; }
  void SetMaximizedHeight(int v) { SetInteger(kMaximizedHeight, v); }
  int MaximizedWidth() const { return FSizes[kMaximizedWidth]; }
  void SetMaximizedWidth(int v) { SetInteger(kMaximizedWidth, v); }
  int MaximizedPosX() const { return FSizes[kMaximizedPosX]; }
  void SetMaximizedPosX(int v) { SetInteger(kMaximizedPosX, v); }
  int MaximizedPosY() const { return FSizes[kMaximizedPosY]; }
  void SetMaximizedPosY(int v) { SetInteger(kMaximizedPosY, v); }
  const TrackInfo& EffectiveTrackInfo() const { return FTrackInfo; }
  const MaximizedInfo& EffectiveMaximized() const { return FMaximized; }
  // Recomputes the effective values for the screen size in force.
  void SetRunTimeValues();
  platform::Size ScreenSize() const { return FScreen; }

  // The answer to the window system's size question: the component's limits
  // (or its events) replace the values of Info.
  void GetMinMaxInfo(TKitMinMaxInfo& Info);

  // ---- Settings
  TKitCharCase CharCase() const { return FCharCase; }
  void SetCharCase(TKitCharCase v) { FCharCase = v; }
  TKitIniCtrl* IniLink() const { return FIniLink.data(); }
  void SetIniLink(TKitIniCtrl* Value) { FIniLink = Value; }
  TKitIniUse IniUse() const { return FIniUse; }
  void SetIniUse(TKitIniUse v) { FIniUse = v; }
  const std::string& Section() const { return FSection; }
  void SetSection(const std::string& v) { FSection = v; }
  const std::string& IniKey() const { return FKey; }
  void SetIniKey(const std::string& v) { FKey = v; }
  TKitFormIniSaveOptions IniSaveOptions() const { return FIniOptions; }
  void SetIniSaveOptions(TKitFormIniSaveOptions v) { FIniOptions = v; }
  TKitAutoDockObject& AutoDock() { return FAutoDock; }
  bool AcceptFiles() const { return FAcceptFiles; }
  void SetAcceptFiles(bool Value);
  TKitDlgEffect Effect() const { return FEffect; }
  void SetEffect(TKitDlgEffect v) { FEffect = v; }
  TKitFormOptions Options() const { return FOptions; }
  void SetOptions(TKitFormOptions v) { FOptions = v; }
  int DesignPPI() const { return FDesignPPI; }
  void SetDesignPPI(int v) { FDesignPPI = v; }
  // Whether the form description would store IniKey and Section.
  bool SaveKey() const { return !FKey.empty() && FKey != IDS_FORMSAVE; }
  bool SaveSection() const { return !FSection.empty() && FSection != IDS_COMMON; }

  // ---- Storing and restoring
  void ReadData();
  void WriteData();
  std::string GetIniString() const;
  void SetIniString(const std::string& Text);
  void AdaptResolution();
  bool Restored() const { return FRestored; }

  // Snaps the form's current position (the end of a move by the user).
  void SnapToScreen();

  // ---- Events
  platform::Event<TKitForm&> OnAPMResume;
  platform::Event<TKitForm&> OnAPMCriticalResume;
  platform::Event<TKitForm&, bool&> OnAPMSuspendRequest;
  platform::Event<TKitForm&, int> OnCompacting;
  platform::Event<TKitForm&, const std::string&> OnDevModeChange;
  platform::Event<TKitForm&, const std::string&> OnIniChange;
  platform::Event<TKitForm&, std::uint16_t, std::uint16_t, std::uint16_t> OnDisplayChange;
  platform::Event<TKitForm&, std::uint16_t, std::uint16_t, std::uint16_t> OnSize;
  platform::Event<TKitForm&, int, int, int, const std::vector<std::string>&> OnFMDragDrop;
  platform::Event<TKitForm&> OnFontChange;
  platform::Event<TKitForm&, int&, int&, int&, int&> OnMaximizeInfo;
  platform::Event<TKitForm&> OnMove;
  platform::Event<TKitForm&, int, int, bool&> OnMoving;
  platform::Event<TKitForm&> OnPaintIcon;
  platform::Event<TKitForm&, int> OnSpoolerStatus;
  platform::Event<TKitForm&> OnSysColorChange;
  platform::Event<TKitForm&, int&, int&, int&, int&> OnTrackInfo;
  platform::Event<TKitForm&> OnTimeChange;
  platform::Event<TKitForm&> OnNoRestoreData;

  void Init() override;
  void RestoreState() override;
  void WndProc(TKitMessage& Message) override;

 protected:
  void Loaded() override;

 private:
  // The widget that carries the frame: the sub-window of a multiple-document
  // child, otherwise the form.
  QWidget* FrameWidget() const;
  platform::Size OuterSize() const;
  platform::Size FrameExtra() const;
  void ResizeOuter(int Width, int Height);
  void ApplyLimits();
  void LimitsChanged();
  void WriteStored();
  void OwnerFormShow();
  void OwnerFormDestroy();
  void RememberPlacement();
  TKitWindowPlacement CurrentPlacement() const;
  void ApplyPlacement(const TKitWindowPlacement& P, bool StateOnly);
  TKitIniCtrl* Store();
  bool HandleQtEvent(QEvent* e);
  void DisplayChanged(int Width, int Height, int Depth);

  TKitCharCase FCharCase = TKitCharCase::ccNormal;
  QPointer<TKitIniCtrl> FIniLink;
  TKitIniUse FIniUse = TKitIniUse::ioNone;
  std::string FSection = IDS_COMMON;
  std::string FKey;
  TKitFormIniSaveOptions FIniOptions{TKitFormIniSaveOption::soPos, TKitFormIniSaveOption::soSize,
                                     TKitFormIniSaveOption::soState};
  TKitAutoDockObject FAutoDock;
  bool FAcceptFiles = false;
  TKitDlgEffect FEffect = TKitDlgEffect::deNone;
  TKitFormOptions FOptions{TKitFormOption::foAutoShow};
  int FDesignPPI = 96;
  bool FInternal = false;
  bool FRestored = false;
  TrackInfo FTrackInfo;
  MaximizedInfo FMaximized;
  int FSizes[8] = {};
  platform::Size FScreen;
  bool FWritten = false;
  // The last placement, colour and font seen, stored when the form goes.
  TKitWindowPlacement FLastPlacement;
  std::string FLastColor;
  std::string FLastFont;
  bool FHaveLast = false;
  QMetaObject::Connection FScreenLink;
};

// The limits a window's form extension is read with: track minimum and
// maximum, maximized size and place (outer pixels; 0: not set).
struct TKitFormLimits {
  int TrackMinWidth = 0;
  int TrackMinHeight = 0;
  int TrackMaxWidth = 0;
  int TrackMaxHeight = 0;
  int MaximizedWidth = 0;
  int MaximizedHeight = 0;
  int MaximizedPosX = 0;
  int MaximizedPosY = 0;
};

// Places a form extension on Form, keyed IniKey, with Limits and every other
// setting at its default, as a window's form description would: the
// component is owned by the form.
TKitForm* KitPlaceFormExtension(QWidget& Form, const std::string& IniKey, const TKitFormLimits& Limits = {});

}  // namespace kit
