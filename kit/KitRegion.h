#pragma once
// Shaped windows: a region description that turns a rectangle into one of
// the kit's window shapes, paints a 3D border and a drop shadow along that
// shape, and a non-visual component that gives its owner form the shape as
// its window mask, paints the form's background and border and lets the
// user drag the form by its face.
//
// Shapes are regions of the drawing layer (platform::Region); rectangles
// exclude their right and bottom edges.

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitCont.h"
#include "kit/KitGraph.h"
#include "kit/KitTypes.h"
#include "kit/KitWndProcComponent.h"
#include "kit/codec/KitRegionCodec.h"
#include "kit/codec/KitStream.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Region.h"
#include "platform/gui/Types.h"

namespace kit {

using platform::Region;

enum class TKitRegionShape {
  rsRect,
  rsRoundRect,
  rsBitmap,
  rsNoseRect,
  rsRoundNoseRect,
  rsElliptic,
  rsStar,
  rsRoundShield,
  rsSharpShield,
  rsDiamond,
  rsOctagon,
  rsComb,
  rsHalfRound,
  rsUserRegion,
  rsThinkBubble,
  rsRoundThinkBubble,
  rsEllipticThinkBubble,
  rsPointList
};
enum class TKitExtPos {
  epLeftTop,
  epTopLeft,
  epTopRight,
  epRightTop,
  epRightBottom,
  epBottomRight,
  epBottomLeft,
  epLeftBottom
};
enum class TKitRegionBorderStyle {
  rbNone,
  rbLowered,
  rbRaised,
  rbSingle,
  rbSingleRaised,
  rbSingleLowered,
  rbRaisedpsb,
  rbLoweredpsb
};

// ---- Point list

// One packed 32-bit entry per point (x high, y low).
class TKitPointList {
 public:
  int Count() const { return static_cast<int>(FList.size()); }
  // Appends and reports a change.
  void AddPoint(platform::Point P);
  // The point; (0, 0) for an index outside the list.
  platform::Point Points(int Index) const;
  // Replaces a point and reports a change; an index outside does nothing.
  void SetPoints(int Index, platform::Point P);
  void Clear();
  std::vector<platform::Point> All() const;
  const std::vector<std::uint32_t>& Packed() const { return FList; }

  // The form property "PointList": x then y of each point; written when the
  // list is not empty, read by adding the points one by one.
  bool Stored() const { return !FList.empty(); }
  std::vector<std::int32_t> WritePointList() const { return KitPointListInts(FList); }
  void ReadPointList(const std::vector<std::int32_t>& Values);

  // While above 0 no change is reported.
  int UpdateCount() const { return FUpdateCount; }
  void SetUpdateCount(int v) { FUpdateCount = v; }
  std::function<void(TKitPointList&)> OnChange;

 private:
  void Changed();
  std::vector<std::uint32_t> FList;
  int FUpdateCount = 0;
};

// ---- Region mask: a shape taken from a bitmap

class TKitRegionMask : public TKitObject {
 public:
  std::string ClassName() const override { return "TKitRegionMask"; }
  // Copies the region data and the three bitmaps (nothing when Source has
  // no region data).
  void Assign(const TKitObject& Source) override;

  // The region data block. Setting checks it: bytes that are no valid
  // region data raise EKitStreamError and leave the mask as it was.
  const std::vector<std::uint8_t>& RegionData() const { return FRegionData; }
  void SetRegionData(const std::vector<std::uint8_t>& Bytes);
  int RegionDataSize() const { return static_cast<int>(FRegionData.size()); }
  // The shape as a region (empty without data).
  Region GetRegion() const;
  // Takes the region's rectangles as its data.
  void SetRegion(const Region& R);

  const Bitmap& BorderBmp() const { return FBmp; }
  void SetBorderBmp(const Bitmap& v) {
    FBmp = v;
    Change();
  }
  const Bitmap& BorderUpBmp() const { return FBmpUp; }
  void SetBorderUpBmp(const Bitmap& v) {
    FBmpUp = v;
    Change();
  }
  const Bitmap& BorderDnBmp() const { return FBmpDn; }
  void SetBorderDnBmp(const Bitmap& v) {
    FBmpDn = v;
    Change();
  }
  TKitSavePixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TKitSavePixelFormat v) { FPixelFormat = v; }
  bool Compressed() const { return FCompressed; }
  void SetCompressed(bool v) { FCompressed = v; }

  // The raw form properties. "RegionData": exactly RegionDataSize bytes,
  // written when there are any. Bitmaps (Which 0 "BorderBmp", 1
  // "BorderUpBmp", 2 "BorderDnBmp"): written when not empty, one byte (the
  // compressed flag), then a bitmap item at the bitmap's own depth.
  void WriteRegionData(KitStream& Stream) const;
  void ReadRegionData(KitStream& Stream, int Size);
  bool BitmapStored(int Which) const;
  void WriteBitmap(KitStream& Stream, int Which) const;
  void ReadBitmap(KitStream& Stream, int Which);

 private:
  Bitmap& Bmp(int Which);
  const Bitmap& Bmp(int Which) const;
  std::vector<std::uint8_t> FRegionData;
  Bitmap FBmpUp;
  Bitmap FBmpDn;
  Bitmap FBmp;
  TKitSavePixelFormat FPixelFormat = TKitSavePixelFormat::spfDefault;
  bool FCompressed = false;
};

// A shadow that starts switched off.
class TKitRgnShadow : public TKitShadow {
 public:
  TKitRgnShadow();
  std::string ClassName() const override { return "TKitRgnShadow"; }
};

class TKitRegionBorder : public TKitObject {
 public:
  std::string ClassName() const override { return "TKitRegionBorder"; }
  void Assign(const TKitObject& Source) override;
  TKitRegionBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TKitRegionBorderStyle v) { Set(FBorderStyle, v); }
  platform::Colour LightColor() const { return FUpColor; }
  void SetLightColor(platform::Colour v) { Set(FUpColor, v); }
  platform::Colour ShadowColor() const { return FDnColor; }
  void SetShadowColor(platform::Colour v) { Set(FDnColor, v); }
  platform::Colour SingleColor() const { return FSiColor; }
  void SetSingleColor(platform::Colour v) { Set(FSiColor, v); }

 private:
  template <class T>
  void Set(T& field, T value) {
    field = value;
    Change();
  }
  TKitRegionBorderStyle FBorderStyle = TKitRegionBorderStyle::rbSingle;
  platform::Colour FUpColor = platform::colors::BtnHighlight;
  platform::Colour FDnColor = platform::colors::BtnShadow;
  platform::Colour FSiColor = platform::colors::Black;
};

// ---- Region shapes (each returns a new region the caller owns)

// The vertices of the polygon shapes, in the order the region takes them.
std::vector<platform::Point> KitStarPoints(const Rect& R);
std::vector<platform::Point> KitDiamondPoints(const Rect& R);
std::vector<platform::Point> KitOctagonPoints(const Rect& R);
std::vector<platform::Point> KitCombPoints(const Rect& R);

// A rounded rectangle with a corner ellipse of CornerW x CornerH.
Region KitCreateRoundRectRgn(const Rect& R, int CornerW, int CornerH);
Region KitCreateDiamondRgn(const Rect& R);
Region KitCreateStarRgn(const Rect& R);
Region KitCreateOctagonRgn(const Rect& R);
Region KitCreateCombRgn(const Rect& R);
Region KitCreateRoundShieldRgn(const Rect& R);
Region KitCreateSharpShieldRgn(const Rect& R);
Region KitCreateHalfRoundRgn(const Rect& R);

// The parts of a nose rectangle: the body, and the triangle (tip, start and
// end of its base on the body's edge).
struct KitNoseGeometry {
  Rect Body;
  platform::Point Tip;
  platform::Point BaseFrom;
  platform::Point BaseTo;
};
// OffsetH: the base's distance from the body's corner on the top and bottom
// edges, OffsetV on the left and right edges.
KitNoseGeometry KitNoseRectGeometry(const Rect& R, int Size, TKitExtPos Pos, int OffsetH, int OffsetV);
Region KitCreateNoseRectRgn(const Rect& R, int Size, TKitExtPos Pos);
Region KitCreateRoundNoseRectRgn(const Rect& R, int Size, TKitExtPos Pos, int CornerW, int CornerH);

// The body of a think bubble and its bubbles' bounding boxes (i = 0 ..
// Count + 1; the first has diameter 0). A Count below 1 counts as 1.
struct KitBubbleGeometry {
  Rect Body;
  std::vector<Rect> Bubbles;
};
KitBubbleGeometry KitThinkBubbleGeometry(const Rect& R, int Size, int Count, TKitExtPos Pos);
Region KitCreateThinkBubbleRgn(const Rect& R, int Size, int Count, TKitExtPos Pos);
Region KitCreateEllipticThinkBubbleRgn(const Rect& R, int Size, int Count, TKitExtPos Pos);
Region KitCreateRoundThinkBubbleRgn(const Rect& R, int Size, int Count, TKitExtPos Pos, int CornerW,
                                    int CornerH);

// ---- Frame painters
// Each draws the border style along its shape with the pen's current width
// (the region paints with width 2), light, shadow and single colours.

struct KitFrameColors {
  platform::Colour Light;
  platform::Colour Shadow;
  platform::Colour Single;
};

void KitFrameRectRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameRoundRectRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style,
                          int CornerW, int CornerH);
void KitFrameEllipticRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameHalfRoundRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameDiamondRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameStarRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameOctagonRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameCombRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameRoundShieldRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameSharpShieldRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style);
void KitFrameNoseRectRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style,
                         int Size, TKitExtPos Pos);
void KitFrameRoundNoseRectRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style,
                              int Size, TKitExtPos Pos, int CornerW, int CornerH);
void KitFrameThinkBubbleRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style,
                            int Size, int Count, TKitExtPos Pos);
void KitFrameRoundThinkBubbleRgn(Canvas& C, const Rect& R, KitFrameColors Colors, TKitRegionBorderStyle Style,
                                 int Size, int Count, TKitExtPos Pos, int CornerW, int CornerH);
void KitFrameEllipticThinkBubbleRgn(Canvas& C, const Rect& R, KitFrameColors Colors,
                                    TKitRegionBorderStyle Style, int Size, int Count, TKitExtPos Pos);
// The point polygon: each segment from point to point; one that runs right
// or upward in the light colour, left or downward in the shadow colour (the
// horizontal direction decides when both change; a segment that changes
// neither keeps the colour before it); rbSingle draws all in the single
// colour.
void KitFramePointListRgn(Canvas& C, const std::vector<platform::Point>& Points, KitFrameColors Colors,
                          TKitRegionBorderStyle Style);

// ---- The region description

class TKitRegion : public TKitObject {
 public:
  explicit TKitRegion(QWidget* Owner = nullptr);
  ~TKitRegion() override;
  std::string ClassName() const override { return "TKitRegion"; }
  // Copies Shape, RoundX, RoundY, the shadow, ExtPos, the border and the
  // mask (not the bubble count, the points or the user region) and reports
  // a change.
  void Assign(const TKitObject& Source) override;
  void GetChange(TKitObject& Sender) override;

  TKitRegionShape Shape() const { return FShape; }
  void SetShape(TKitRegionShape v);
  int RoundX() const { return FRoundX; }
  int RoundY() const { return FRoundY; }
  // A change is reported only for the rounded shapes.
  void SetRoundX(int v);
  void SetRoundY(int v);
  TKitExtPos ExtPos() const { return FNosePos; }
  void SetExtPos(TKitExtPos v);
  int BubbleCount() const { return FBubbleCount; }
  void SetBubbleCount(int v) { FBubbleCount = v; }
  platform::Point OffsetRegion() const { return FOffsetRgn; }
  void SetOffsetRegion(platform::Point v) { FOffsetRgn = v; }
  bool TurnOffShadow() const { return FTurnOffShadow; }
  void SetTurnOffShadow(bool v) { FTurnOffShadow = v; }

  TKitRegionBorder& Border() { return *FBorder; }
  const TKitRegionBorder& Border() const { return *FBorder; }
  void SetBorder(const TKitRegionBorder& v) { FBorder->Assign(v); }
  TKitRegionMask& Mask() { return *FMask; }
  const TKitRegionMask& Mask() const { return *FMask; }
  void SetMask(const TKitRegionMask& v) { FMask->Assign(v); }
  TKitRgnShadow& Shadow() { return *FShadow; }
  const TKitRgnShadow& Shadow() const { return *FShadow; }
  void SetShadow(const TKitShadow& v) { FShadow->Assign(v); }
  TKitPointList& Points() { return *FPointList; }

  // The window the region is for; a region whose owner is a kit control
  // being destroyed makes nothing.
  QWidget* Owner() const { return FOwner.data(); }
  void SetOwner(QWidget* v) { FOwner = v; }
  // Set by the form shape while its form goes away.
  void SetOwnerDestroying(bool v) { FOwnerDestroying = v; }
  bool IsDesigning() const { return FDesigning; }
  void SetDesigning(bool v) { FDesigning = v; }

  // Makes the shape for Rect (see the shape table); the result is
  // CreatedHandle.
  void CreateRegion(const Rect& R);
  void CreateSpecialRectRgn(const Rect& R);
  // The region made last (empty when none).
  const Region& CreatedHandle() const { return FNewHandle; }
  bool HasHandle() const { return FHasHandle; }

  // The user region, kept as region data.
  void SetUserRgn(const Region& R);
  bool HasUserRgn() const { return !FUserRgnData.empty(); }
  const std::vector<std::uint8_t>& UserRgnData() const { return FUserRgnData; }

  // Shadow, then border along the shape.
  void PaintRegionShape(Canvas& C, const Rect& R);

 protected:
  bool OwnerDestroying() const;
  void PointsChanged();

  TKitRegionShape FShape = TKitRegionShape::rsRoundRect;
  std::unique_ptr<TKitRegionBorder> FBorder;
  std::unique_ptr<TKitRegionMask> FMask;
  std::unique_ptr<TKitRgnShadow> FShadow;
  int FBubbleCount = 4;
  std::vector<std::uint8_t> FUserRgnData;
  int FRoundX = 20;
  int FRoundY = 20;
  Region FNewHandle;
  bool FHasHandle = false;
  QPointer<QWidget> FOwner;
  TKitExtPos FNosePos = TKitExtPos::epLeftTop;
  platform::Point FOffsetRgn;
  bool FTurnOffShadow = false;
  std::unique_ptr<TKitPointList> FPointList;
  bool FOwnerDestroying = false;
  bool FDesigning = false;
};

// The region with its border published.
class TKitBorderRegion : public TKitRegion {
 public:
  using TKitRegion::TKitRegion;
  std::string ClassName() const override { return "TKitBorderRegion"; }
};

// ---- The shaped form

// The window frame the shape leaves room for. A Qt window's face is its
// client area, so by default all three are 0; a platform layer that knows
// the frame (or a test) can supply them.
struct TKitFormMetrics {
  int FrameWidth = 0;
  int FrameHeight = 0;
  int CaptionHeight = 0;
};

class TKitFormShape : public TKitWndProcComponent {
  Q_OBJECT

 public:
  // Raises KitEOneInstError for a second form shape on a form at design time.
  explicit TKitFormShape(QObject* Owner = nullptr);
  ~TKitFormShape() override;

  TKitBorderRegion& Region() { return *FRegion; }
  void SetRegion(const TKitRegion& v) { FRegion->Assign(v); }
  bool UseRgnBitmap() const { return FUseRgnBitmap; }
  void SetUseRgnBitmap(bool v);
  bool FormDragable() const { return FFormDragable; }
  void SetFormDragable(bool v) { FFormDragable = v; }
  bool ShowFormCaption() const { return FFormCaption; }
  void SetShowFormCaption(bool v);
  TKitFillObject& FillObject() { return *FFillObject; }
  void SetFillObject(const TKitFillObject& v) { FFillObject->Assign(v); }
  TKitCustomImageList* ImageList() const { return FImageList.data(); }
  void SetImageList(TKitCustomImageList* v);
  int ListIndex() const { return FListIndex; }
  void SetListIndex(int v) { FListIndex = v; }
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int v) { FImageIndex = v; }
  bool RightMouseBtn() const { return FRightMouseBtn; }

  // The frame and caption sizes of the form (see TKitFormMetrics).
  std::function<TKitFormMetrics(const QWidget&)> Metrics;

  // Makes the region for the form's size and gives it to the window.
  void ReRegion();
  // The window region given last (empty before the first).
  const platform::Region& WindowRegion() const { return FRegionHandle; }
  Rect RegionRect() const { return FRegionRect; }
  int CaptionH() const { return FCaptionH; }
  // Paints the form's background and border on C (the form's client area).
  void PaintBorder(Canvas& C);

  // The back-bitmap answers for the controls on the form.
  bool BackBitmapCheck();
  platform::Bitmap* BackBitmap();
  bool BackDrawArea(Canvas& C, const Rect& Dest, platform::Point Offset);

  void GetChange(TKitObject& Sender) override;
  void GetIMLChange();
  void WndProc(TKitMessage& Message) override;

 protected:
  void Loaded() override;

 private:
  TKitFormMetrics FormMetrics(const QWidget& Form) const;
  bool BitmapShape() const;

  std::unique_ptr<TKitBorderRegion> FRegion;
  platform::Region FRegionHandle;
  bool FRegioning = false;
  bool FUseRgnBitmap = true;
  bool FRightMouseBtn = false;
  bool FFormDragable = true;
  bool FFormCaption = true;
  std::unique_ptr<TKitFillObject> FFillObject;
  std::unique_ptr<platform::Bitmap> FBack;
  Rect FRegionRect;
  int FListIndex = 0;
  int FImageIndex = 0;
  int FCaptionH = 0;
  std::unique_ptr<TKitChangeLink> FChangeLink;
  QPointer<TKitCustomImageList> FImageList;
};

// The first form shape among the components of Form (null when none).
TKitFormShape* KitFindFormShape(const QObject* Form);

}  // namespace kit
