#pragma once
// The kit's scroll box: a windowed kit control whose children scroll behind
// two scroll bars inside a bevel frame, and which takes part in the
// back-bitmap protocol (transparent children show the parent's background at
// their place, also after scrolling). A child placed at (x, y) shows at
// (x - HorzPosition, y - VertPosition).

#include <QPointer>
#include <QScrollBar>
#include <memory>

#include "kit/KitControls.h"

namespace kit {

// The scroll box's bevel: a bevel that the window system may draw, which
// starts in the bmWindows look.
class TKitScrollBoxBevel : public TKitBevel {
 public:
  TKitScrollBoxBevel();
  std::string ClassName() const override { return "TKitScrollBoxBevel"; }
};

class TKitCustomScrollBox : public TKitCustomControl {
  Q_OBJECT

 public:
  explicit TKitCustomScrollBox(QWidget* Parent = nullptr);
  ~TKitCustomScrollBox() override;

  TKitScrollBoxBevel& Bevel() { return *FBevel; }
  const TKitScrollBoxBevel& Bevel() const { return *FBevel; }
  void SetBevel(const TKitBevel& v);
  // With InstantUpdate, transparent children follow the scrolling every
  // UpdateDelta-th scroll message; without it, only when the scrolling ends.
  bool InstantUpdate() const { return FInstantUpdate; }
  void SetInstantUpdate(bool v) { FInstantUpdate = v; }
  int UpdateDelta() const { return FUpdateDelta; }
  void SetUpdateDelta(int v) { FUpdateDelta = v < 1 ? 1 : v; }
  // With MouseWheelSupport the mouse wheel over the box scrolls it.
  bool MouseWheelSupport() const { return FMouseWheel; }
  void SetMouseWheelSupport(bool v) { FMouseWheel = v; }
  // Stored with the box's other settings; nothing reads it.
  bool OptScrollCodes() const { return FOptScrollCodes; }
  void SetOptScrollCodes(bool v) { FOptScrollCodes = v; }

  QScrollBar& HorzScrollBar() const { return *FHorz; }
  QScrollBar& VertScrollBar() const { return *FVert; }
  int HorzPosition() const { return FPos.x; }
  int VertPosition() const { return FPos.y; }
  // Recomputes the scroll ranges from the children (done on every size
  // change and when a child is added, moved by code or resized).
  void Realign();
  // The area the children scroll in, without the frame and the bars.
  platform::Rect ScrollArea() const;
  // The square between two visible scroll bars (empty otherwise).
  platform::Rect CornerRect() const;

  // Fires after the background of the scrolling area was painted.
  platform::Event<TKitCustomScrollBox&, platform::Canvas&> OnPaint;

  bool BackBitmapCheck() override;
  platform::Bitmap* BackBitmap() override;
  platform::Point BackMapPoint(platform::Point P) override;
  bool BackDrawArea(platform::Canvas& Canvas, const platform::Rect& Dest, platform::Point Offset) override;
  void GetChange(TKitObject& Sender) override;

  // One scroll message of a bar (End: the end-of-scroll message). The bars
  // send these; exposed so that the refresh rule can be driven directly.
  void ScrollMessage(Qt::Orientation Orientation, bool End);

 protected:
  void CreateParams() override;
  void paint(platform::Canvas& Canvas) override;
  void WMSize() override;
  bool event(QEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool eventFilter(QObject* Watched, QEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  // The widget origin in the back bitmap.
  platform::Point Origin();
  bool IsBar(const QObject* o) const;
  void ScrollTo(platform::Point NewPos);

  std::unique_ptr<TKitScrollBoxBevel> FBevel;
  QPointer<QScrollBar> FHorz;
  QPointer<QScrollBar> FVert;
  platform::Point FPos{0, 0};
  bool FOptScrollCodes = true;
  bool FInstantUpdate = true;
  bool FMouseWheel = false;
  int FUpdateDelta = 1;
  int FScrollCount = 0;
  bool FAligning = false;
};

class TKitScrollBox : public TKitCustomScrollBox {
  Q_OBJECT

 public:
  explicit TKitScrollBox(QWidget* Parent = nullptr) : TKitCustomScrollBox(Parent) {}
};

}  // namespace kit
