#pragma once
// The windowless half of the kit's control bases, and the form fill.
// A windowless (graphic) control paints on its parent's surface, never takes
// the focus and stays below its windowed siblings. Each paint starts from what
// lies behind it (the parent's background when transparent, else a fill of
// its Color); derived controls draw their face in Paint() and react to owned
// settings in GetChange() (calling the inherited one). The form fill paints a
// form's client area (or an MDI area behind the child windows) itself.

#include <QMetaObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "kit/KitBase.h"
#include "kit/KitCont.h"
#include "kit/KitGraph.h"
#include "kit/KitTypes.h"
#include "kit/KitWndProcComponent.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Control.h"
#include "platform/gui/Event.h"
#include "platform/gui/Types.h"

class QEnterEvent;

namespace kit {

class TKitChangeLink;
class TKitCustomControl;

enum class TKitBoundsChangeState { bcSize, bcPos };
using TKitBoundsChangeStates = TKitSet<TKitBoundsChangeState>;

// ---- TKitControl: the windowless base

class TKitControl : public platform::Control {
  Q_OBJECT

 public:
  explicit TKitControl(QWidget* Parent = nullptr);
  ~TKitControl() override;

  // ---- States of the framework
  void BeginLoading() { FLoading = true; }
  void EndLoading();
  bool IsLoading() const { return FLoading; }
  bool IsDestroying() const { return FDestroying; }
  bool IsDesigning() const { return FDesigning; }
  void SetDesigning(bool v) { FDesigning = v; }
  // The opaque control style: the control covers its whole rectangle, so
  // nothing behind it needs painting.
  bool Opaque() const { return FOpaque; }
  void SetOpaque(bool v) { FOpaque = v; }
  // The replicatable control style (the control can paint into a copy).
  bool Replicatable() const { return FReplicatable; }
  void SetReplicatable(bool v) { FReplicatable = v; }

  const std::string& About() const { return FAbout; }

  // Moves and sizes the control; unless loading, BoundsChange reports what
  // changed (nothing when neither position nor size did).
  void SetBounds(int Left, int Top, int Width, int Height);

  // OnMouseEnter is the inherited event; both fire only while enabled.
  platform::Event<platform::Control&>& OnMouseExit = OnMouseLeave;
  platform::Event<TKitControl&, TKitBoundsChangeStates> OnBoundsChange;

  // A settings object owned by the control changed (null: the background
  // behind it changed); the control redraws.
  virtual void GetChange(TKitObject* Sender);
  // Nothing to paint but the background.
  virtual bool GetEmpty();
  // Redraws the control: an opaque one (outside design mode) paints itself
  // at once; any other is invalidated and paints at the next paint, over a
  // fresh copy of what lies behind it.
  virtual void InvalidateControl();
  // Fills the client rectangle with a solid brush of Color, no pen.
  virtual void FillControl(platform::Canvas& Canvas);

  // The background: from the back bitmap when CheckOptimized; else what
  // the parent shows at the control's place (transparent) or Color (opaque).
  virtual bool CheckOptimized();
  void PaintBackground(platform::Canvas& Canvas);

 protected:
  virtual void Loaded();
  virtual void BoundsChange(TKitBoundsChangeStates Changes);
  // The kit's mouse enter and exit (after the framework's handling).
  void MouseEnter() override;
  void MouseLeave() final { MouseExit(); }
  virtual void MouseExit();
  // Draws the face; the canvas holds the background already.
  virtual void Paint(platform::Canvas& Canvas);
  // A kit message; true when handled.
  virtual bool KitMessage(KitMessageEvent& Message);

  void paint(platform::Canvas& Canvas) final;
  bool event(QEvent* e) override;
  void enterEvent(QEnterEvent* e) override;
  void leaveEvent(QEvent* e) override;

  // The windowed kit parent the back-bitmap protocol asks (null for others).
  TKitCustomControl* KitParent() const;
  // Keeps the control under its windowed siblings.
  void StayBelowWindowedSiblings();

  std::string FAbout;
  bool FOpaque = false;
  bool FReplicatable = false;
  bool FDestroying = false;

 private:
  bool FLoading = false;
  bool FDesigning = false;
};

// ---- TKitBaseControl: image-list link and bitmap effects

class TKitBaseControl : public TKitControl {
  Q_OBJECT

 public:
  explicit TKitBaseControl(QWidget* Parent = nullptr);
  ~TKitBaseControl() override;

  // The linked image list (null when none, also once the list is gone).
  TKitCustomImageList* ImageList() const { return FImageLink.List(); }
  void SetImageList(TKitCustomImageList* v) { FImageLink.SetList(v); }
  int ImageIndex() const { return FImageLink.Index(); }
  void SetImageIndex(int v) { FImageLink.SetIndex(v); }
  int ListIndex() const { return FImageLink.ListIndex(); }
  void SetListIndex(int v) { FImageLink.SetListIndex(v); }
  // No list linked, or the list has no image at (ListIndex, ImageIndex).
  bool IMLEmpty() const { return FImageLink.Empty(); }
  // The image list is stored as "Internal" (one of KitContainer's lists).
  bool InternalStored() const { return FImageLink.InternalStored(); }
  std::string WriteInternal() const { return FImageLink.WriteInternal(); }
  void ReadInternal(const std::string& Ident) { FImageLink.ReadInternal(Ident); }

  TKitBitmapEffectObject& BackFX() { return *FBackFX; }
  const TKitBitmapEffectObject& BackFX() const { return *FBackFX; }
  void SetBackFX(const TKitBitmapEffectObject& v) { FBackFX->Assign(v); }

  // The client rectangle in screen coordinates.
  void GetScreenRect(platform::Rect& R) const;

  // The image list or the linked image changed.
  virtual void GetIMLChange();

 protected:
  void Loaded() override;
  bool KitMessage(KitMessageEvent& Message) override;
  virtual void ImageListDestroyed();

  TKitImageLink FImageLink;
  std::unique_ptr<TKitBitmapEffectObject> FBackFX;
};

// ---- TKitBaseGraphicControl: Transparent

class TKitBaseGraphicControl : public TKitBaseControl {
  Q_OBJECT

 public:
  explicit TKitBaseGraphicControl(QWidget* Parent = nullptr);

  bool Transparent() const { return FTransparent; }
  // Toggles the opaque style and sends CM_KITTRANSPARENTCHANGED.
  void SetTransparent(bool v);

  // Transparent, and the windowed kit parent (or the form's shape) reaches
  // a back bitmap.
  bool CheckOptimized() override;

  // Set while the control paints into a copy instead of its surface.
  bool Painting = false;

 protected:
  bool KitMessage(KitMessageEvent& Message) override;

  bool FTransparent = true;
};

// ---- TKitGraphicControl: a bevel

class TKitGraphicControl : public TKitBaseGraphicControl {
  Q_OBJECT

 public:
  explicit TKitGraphicControl(QWidget* Parent = nullptr);
  ~TKitGraphicControl() override;

  TKitBevel& Bevel() { return *FBevel; }
  const TKitBevel& Bevel() const { return *FBevel; }
  // Copies the settings and sends CM_KITBEVELCHANGED to the control.
  void SetBevel(const TKitBevel& v);
  int BevelExt() const { return FBevel->BevelExtend(); }
  int DblBevelExt() const { return 2 * BevelExt(); }

 protected:
  void Paint(platform::Canvas& Canvas) override;

  std::unique_ptr<TKitBevel> FBevel;
};

// ---- The form fill

enum class TKitPaintMode { pcNone, pcControl, pcOwnerDraw };

// Scroll messages of the hooked window (its scroll bars moved).
inline constexpr unsigned WM_HSCROLL = 0x114;
inline constexpr unsigned WM_VSCROLL = 0x115;

class TKitCustomFormFill : public TKitWndProcComponent {
  Q_OBJECT

 public:
  explicit TKitCustomFormFill(QObject* Owner = nullptr);
  ~TKitCustomFormFill() override;

  TKitCustomImageList* ImageList() const { return FImageLink.List(); }
  void SetImageList(TKitCustomImageList* v) { FImageLink.SetList(v); }
  int ImageIndex() const { return FImageLink.Index(); }
  void SetImageIndex(int v) { FImageLink.SetIndex(v); }
  int ListIndex() const { return FImageLink.ListIndex(); }
  void SetListIndex(int v) { FImageLink.SetListIndex(v); }
  bool IMLEmpty() const { return FImageLink.Empty(); }
  bool InternalStored() const { return FImageLink.InternalStored(); }
  std::string WriteInternal() const { return FImageLink.WriteInternal(); }
  void ReadInternal(const std::string& Ident) { FImageLink.ReadInternal(Ident); }

  bool DefaultFill() const { return FDefaultFill; }
  void SetDefaultFill(bool v);
  TKitPaintMode PaintMode() const { return FPaintMode; }
  void SetPaintMode(TKitPaintMode v);
  // The client area changed since the gradient was last rendered.
  bool Flag() const { return FFlag; }
  // Invalidations of the client window also erase its background.
  bool EraseBack() const { return EraseBackFlag; }

  // Owner drawing: the component, a canvas on the client area, the client
  // rectangle.
  std::function<void(TKitCustomFormFill&, platform::Canvas&, const platform::Rect&)> OnPaint;

  // Paints the owner form's client area on Canvas (sized to the hooked
  // window); true when painted.
  virtual bool PaintClientArea(platform::Canvas& Canvas);
  virtual void GetIMLChange();
  void GetChange(TKitObject& Sender) override;

  void Init() override;
  void RestoreState() override;
  void WndProc(TKitMessage& Message) override;

  // The hooked window's client size.
  platform::Size ClientSize() const;
  // The owner form's background colour.
  platform::Colour FormColor() const;

 protected:
  void Loaded() override;
  // The change handling shared by every setting.
  virtual void Changed();
  void SetEraseMode();
  // With pcControl: a size change must repaint the whole area.
  virtual bool MustRedraw() const { return false; }
  void InvalidateClient(bool Erase);
  // Renders PaintClientArea into the hooked window during its paint; true
  // when the area was painted.
  bool PaintHooked();

  TKitImageLink FImageLink;
  bool FDefaultFill = true;
  TKitPaintMode FPaintMode = TKitPaintMode::pcControl;
  bool FFlag = false;
  bool EraseBackFlag = false;

 private:
  void HookScrollBars();
  bool FScrollHooked = false;
  platform::Bitmap FScratch;
};

class TKitFormFill : public TKitCustomFormFill {
  Q_OBJECT

 public:
  explicit TKitFormFill(QObject* Owner = nullptr);
  ~TKitFormFill() override;

  TKitFillObject& FillObject() { return *FFillObject; }
  const TKitFillObject& FillObject() const { return *FFillObject; }
  void SetFillObject(const TKitFillObject& v) { FFillObject->Assign(v); }
  // The cached gradient (empty unless the fill style is sfGradient).
  const platform::Bitmap& GradientCache() const { return FBitmap; }

  bool PaintClientArea(platform::Canvas& Canvas) override;
  void GetIMLChange() override;

 protected:
  void Changed() override;
  bool MustRedraw() const override { return FFillObject->SizeDependent(); }

  std::unique_ptr<TKitFillObject> FFillObject;
  platform::Bitmap FBitmap;
};

}  // namespace kit
