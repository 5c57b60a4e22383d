#pragma once
// The windowed half of the kit's control bases and the panels built on them.
// Transparency without the window system: a container keeps (or reaches) a
// back bitmap of its background, and a transparent child copies its area of
// it; the back-bitmap questions chain from child to parent, and
// CM_KITBACKCHANGED goes down the tree when a background changes. Derived
// controls draw in paint() after FillControl(), react to owned settings in
// GetChange() and to kit messages in KitMessage() (calling the inherited).

#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "kit/KitBase.h"
#include "kit/KitCont.h"
#include "kit/KitGraph.h"
#include "kit/KitTypes.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Control.h"
#include "platform/gui/Event.h"
#include "platform/gui/Types.h"

namespace kit {

class TKitChangeLink;
class TKitFormShape;

enum class TKitTransparency { tmKit, tmReal };

// ---- The windowed control base

class TKitCustomControl : public platform::Control {
  Q_OBJECT

 public:
  explicit TKitCustomControl(QWidget* Parent = nullptr);
  ~TKitCustomControl() override;

  // ---- States of the framework
  // While the control is being built from its window's description: the
  // building code sets the properties between these two calls; EndLoading
  // runs Loaded.
  void BeginLoading() { FLoading = true; }
  void EndLoading();
  bool IsLoading() const { return FLoading; }
  bool IsDestroying() const { return FDestroying; }
  // Only a form designer sets this; never at run time.
  bool IsDesigning() const { return FDesigning; }
  void SetDesigning(bool v) { FDesigning = v; }
  // The three-dimensional window border look (on by default).
  bool Ctl3D() const { return FCtl3D; }
  void SetCtl3D(bool v);

  // ---- Properties
  const std::string& About() const { return FAbout; }
  bool Flat() const { return FFlat; }
  void SetFlat(bool v);
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool v);
  bool Entered() const { return FEntered; }
  bool MouseAbove() const { return FMouseAbove; }
  bool NeedInvalidate() const { return FNeedInvalidate; }
  void SetNeedInvalidate(bool v) { FNeedInvalidate = v; }
  TKitTransparency Transparency() const { return FTransparency; }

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

  platform::Event<TKitCustomControl&> OnAfterEnter;
  platform::Event<TKitCustomControl&> OnAfterExit;
  // OnMouseEnter is the inherited event; OnMouseExit fires after MouseAbove
  // was cleared and the flat border restored.
  platform::Event<platform::Control&>& OnMouseExit = OnMouseLeave;

  // ---- The back-bitmap protocol (coordinates in pixels)
  virtual bool BackBitmapCheck();
  // The reachable back bitmap, or null.
  virtual platform::Bitmap* BackBitmap();
  // Where the client point P of this control lies in the back bitmap.
  virtual platform::Point BackMapPoint(platform::Point P);
  // Copies the part of the back bitmap behind Dest (shifted by Offset) onto
  // Canvas at Dest; false when nothing was drawn.
  virtual bool BackDrawArea(platform::Canvas& Canvas, const platform::Rect& Dest, platform::Point Offset);
  // The palette to realize before such a copy (the canvas is true colour,
  // so this is null everywhere in practice).
  virtual const KitPalette* BackBitmapPalette();
  // The control paints its background from a back bitmap.
  virtual bool CheckOptimized();

  // ---- Painting and changes
  // Paints the background: from the back bitmap when CheckOptimized, else
  // with a solid brush of Color.
  virtual void FillControl(platform::Canvas& Canvas);
  // The same for one rectangle.
  void RepBack(platform::Canvas& Canvas, const platform::Rect& R);
  // A settings object owned by the control changed.
  virtual void GetChange(TKitObject& Sender);
  // Nothing to paint but the background.
  virtual bool GetEmpty();
  // The image list or the linked image changed.
  virtual void GetIMLChange();
  virtual void DoFlatChanged() {}
  virtual void RestoreBorderFront();
  virtual void RestoreBorderBack();

  // The window border Qt does not draw for us (the sunken client edge or a
  // plain border of the bmWindows look), in pixels on every side.
  int WindowBorder() const { return FWindowBorder; }

  // Repaints the face at once (the surface is up to date on return).
  void RepaintNow();
  // Sends the message to every child widget (windowed and windowless).
  void BroadcastToChildren(int Msg);

 protected:
  virtual void Loaded();
  // A kit message; true when handled.
  virtual bool KitMessage(KitMessageEvent& Message);
  // The window style of the control (its border); RecreateWnd runs it again.
  virtual void CreateParams();
  void RecreateWnd() {
    CreateParams();
    invalidate();
  }
  void SetWindowBorder(int Pixels);
  // Transparent was switched.
  virtual void TransparentChanged();
  // The linked image list went away (the link has already let it go).
  virtual void ImageListDestroyed();

  // The kit's names for the framework's handlers.
  void MouseEnter() override;
  void MouseLeave() final { MouseExit(); }
  virtual void MouseExit();
  void DoEnter() override;
  void DoExit() override;
  void paint(platform::Canvas& Canvas) override;
  // The size and move messages (after the framework's handling).
  virtual void WMSize();
  virtual void WMMove();

  bool event(QEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void leaveEvent(QEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void changeEvent(QEvent* e) override;

  // The kit control or form shape the background protocol asks next.
  TKitCustomControl* KitParent() const;
  // The form shape of the owner form when the parent is that form.
  TKitFormShape* ParentFormShape() const;

  std::string FAbout;
  bool FMouseAbove = false;
  bool FEntered = false;
  bool FFlat = false;
  bool FTransparent = false;
  bool FNeedInvalidate = true;
  TKitImageLink FImageLink;
  std::unique_ptr<TKitBitmapEffectObject> FBackFX;
  TKitTransparency FTransparency = TKitTransparency::tmKit;

 private:
  bool FLoading = false;
  bool FDestroying = false;
  bool FDesigning = false;
  bool FCtl3D = true;
  int FWindowBorder = 0;
};

// ---- The panel line

class TKitCustomPanel : public TKitCustomControl {
  Q_OBJECT

 public:
  explicit TKitCustomPanel(QWidget* Parent = nullptr);
  bool Locked() const { return FLocked; }
  void SetLocked(bool v) { FLocked = v; }

  bool BackBitmapCheck() override;
  platform::Bitmap* BackBitmap() override;
  platform::Point BackMapPoint(platform::Point P) override;
  bool BackDrawArea(platform::Canvas& Canvas, const platform::Rect& Dest, platform::Point Offset) override;

 protected:
  // The parent's answer (kit control or form shape); Windowed: a form
  // parent must have a window of its own.
  bool ParentBackCheck(bool WindowTest) const;
  platform::Bitmap* ParentBackBitmap() const;
  // The client origin in the back bitmap.
  platform::Point ClientOrigin();

  bool FLocked = false;
};

class TKitCustomBevelPanel : public TKitCustomPanel {
  Q_OBJECT

 public:
  explicit TKitCustomBevelPanel(QWidget* Parent = nullptr);
  ~TKitCustomBevelPanel() override;

  TKitBevel& Bevel() { return *FBevel; }
  const TKitBevel& Bevel() const { return *FBevel; }
  // Copies the settings and sends CM_KITBEVELCHANGED to the panel.
  void SetBevel(const TKitBevel& v);

  void GetChange(TKitObject& Sender) override;
  bool GetEmpty() override;
  void RestoreBorderFront() override;
  void RestoreBorderBack() override;
  // The rectangle the children are aligned in: the client without the bevel.
  virtual platform::Rect AlignRect() const;

 protected:
  void CreateParams() override;
  void paint(platform::Canvas& Canvas) override;
  void MouseEnter() override;
  void DoEnter() override;
  // The bevel's change handling shared with the parent panel.
  void BevelChanged();

  std::unique_ptr<TKitBevel> FBevel;
};

class TKitCustomParentPanel : public TKitCustomBevelPanel {
  Q_OBJECT

 public:
  explicit TKitCustomParentPanel(QWidget* Parent = nullptr);
  ~TKitCustomParentPanel() override;

  bool QuickDraw() const { return FQuickDraw; }
  void SetQuickDraw(bool v) { FQuickDraw = v; }
  bool Empty() { return GetEmpty(); }
  // The panel's own back bitmap (null until it has a background of its own).
  const platform::Bitmap* OwnBack() const { return FBack.get(); }

  bool BackBitmapCheck() override;
  platform::Bitmap* BackBitmap() override;
  platform::Point BackMapPoint(platform::Point P) override;
  bool BackDrawArea(platform::Canvas& Canvas, const platform::Rect& Dest, platform::Point Offset) override;
  bool CheckOptimized() override;
  void GetChange(TKitObject& Sender) override;
  bool GetEmpty() override;
  void GetIMLChange() override;
  void TransparentChanged() override;
  void ImageListDestroyed() override;
  // Builds (or frees) the back bitmap; without Force a bitmap that already
  // has the control's size is kept.
  virtual void CreateBack(bool Force);

 protected:
  void Loaded() override;
  void paint(platform::Canvas& Canvas) override;
  void WMSize() override;

  bool FQuickDraw = false;
  std::unique_ptr<platform::Bitmap> FBack;
};

class TKitCustomPanelFill : public TKitCustomParentPanel {
  Q_OBJECT

 public:
  explicit TKitCustomPanelFill(QWidget* Parent = nullptr);
  ~TKitCustomPanelFill() override;

  TKitAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TKitAlignment v);
  TKitFxCaption& FontFX() { return *FFontFx; }
  void SetFontFX(const TKitFxCaption& v) { FFontFx->Assign(v); }
  TKitFillObject& FillObject() { return *FFillObject; }
  const TKitFillObject& FillObject() const { return *FFillObject; }
  void SetFillObject(const TKitFillObject& v) { FFillObject->Assign(v); }
  bool TransparentBorder() const { return FTransparentBorder; }
  void SetTransparentBorder(bool v);

  void CreateBack(bool Force) override;
  void GetChange(TKitObject& Sender) override;
  bool GetEmpty() override;
  void GetIMLChange() override;
  virtual void DrawCaption(platform::Canvas& Canvas, const platform::Rect& R, TKitAlignment Alignment);
  // The control's font changed (clears ParentFont and re-reads FontFX).
  void FontChanged();

 protected:
  void Loaded() override;
  void paint(platform::Canvas& Canvas) override;
  void WMSize() override;
  void TextChanged() override;
  void EnabledChanged() override;

  TKitAlignment FAlignment = TKitAlignment::agCenter;
  std::unique_ptr<TKitFxCaption> FFontFx;
  std::unique_ptr<TKitFillObject> FFillObject;
  bool FTransparentBorder = false;
};

// The published panels the windows place.
class TKitBackPanel : public TKitCustomParentPanel {
  Q_OBJECT

 public:
  explicit TKitBackPanel(QWidget* Parent = nullptr) : TKitCustomParentPanel(Parent) {}
};

class TKitPanelFill : public TKitCustomPanelFill {
  Q_OBJECT

 public:
  explicit TKitPanelFill(QWidget* Parent = nullptr) : TKitCustomPanelFill(Parent) {}
};

// The windowed kit control that is P itself or holds it (null for others).
TKitCustomControl* KitControlOf(QObject* P);

}  // namespace kit
