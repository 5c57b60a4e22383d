#pragma once
// The kit's resource containers: lists of items (bitmaps, image strips,
// string lists, waves) that are stored in the kit's container streams and
// files, tell registered links of their changes, and answer the image-list
// questions through which kit controls draw a picture from a list.

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitBase.h"
#include "kit/KitDraw.h"
#include "kit/KitSys.h"
#include "kit/KitWave.h"
#include "kit/codec/KitContCodec.h"
#include "kit/codec/KitStream.h"
#include "platform/gui/Bitmap.h"

namespace kit {

using platform::Bitmap;

class TKitBaseContainer;
class TKitCustomContainer;

enum class TKitSavePixelFormat { spfDefault, spfMono, spf4bit, spf8bit };
enum class TKitDrawingStyle { dsFocus, dsSelected, dsNormal, dsTransparent };
enum class TKitImageType { itImage, itMask };
enum class TKitContainerSource { sdComponent, sdFile, sdAppResource, sdLibResource, sdPath };

// A client's registration with a container: OnChange runs on each change.
class TKitChangeLink {
 public:
  TKitChangeLink() = default;
  TKitChangeLink(const TKitChangeLink&) = delete;
  TKitChangeLink& operator=(const TKitChangeLink&) = delete;
  virtual ~TKitChangeLink();
  TKitBaseContainer* Sender() const { return FSender; }
  virtual void Change();
  std::function<void(TKitChangeLink&)> OnChange;

 private:
  friend class TKitBaseContainer;
  TKitBaseContainer* FSender = nullptr;
};

class TKitBaseContainer : public TKitCustomComponent {
  Q_OBJECT

 public:
  explicit TKitBaseContainer(QObject* Owner = nullptr);
  ~TKitBaseContainer() override;
  void RegisterChanges(TKitChangeLink& Link);
  void UnRegisterChanges(TKitChangeLink& Link);
  // Every registered link in registration order, then OnChange.
  void Change() override;

 private:
  std::vector<TKitChangeLink*> FClients;
};

// ---- Items

class TKitListItem {
 public:
  explicit TKitListItem(TKitCustomContainer* Owner = nullptr) : FOwner(Owner) {}
  TKitListItem(const TKitListItem&) = delete;
  TKitListItem& operator=(const TKitListItem&) = delete;
  virtual ~TKitListItem() = default;

  const std::string& Name() const { return FName; }
  void SetName(const std::string& v) { FName = v; }
  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& v);
  std::uint16_t Ident() const { return FIdent; }
  void SetIdent(std::uint16_t v);
  bool Compressed() const { return FCompressed; }
  void SetCompressed(bool v);
  TKitCustomContainer* Owner() const { return FOwner; }
  // The item's place in its container (-1 without one).
  int ListIndex() const;
  bool Empty() const { return GetEmpty(); }

  virtual void FreeData() {}
  virtual bool GetEmpty() const { return true; }
  // The item record; also the raw-bytes property "Internal".
  virtual void ReadData(KitStream& Stream);
  virtual void WriteData(KitStream& Stream) const;
  virtual std::uint8_t WriteFlag() const;
  virtual TKitListItemClassType ItemType() const { return TKitListItemClassType::icGeneric; }
  // Copies description, ident, compression and data from an item of the
  // same kind.
  virtual void Assign(const TKitListItem& Source);

  void BeginUpdate() { FUpdate = true; }
  void EndUpdate(bool Notify);
  // Runs the container's OnChange at once.
  virtual void Change();

 protected:
  virtual void FillRecord(KitItemRecord&) const {}
  virtual void TakeRecord(const KitItemRecord&) {}
  bool Updating() const { return FUpdate; }

 private:
  friend class TKitCustomContainer;
  TKitCustomContainer* FOwner;
  std::string FName;
  std::string FDescription;
  std::uint16_t FIdent = 0;
  bool FCompressed = false;
  bool FUpdate = false;
};

class TKitBitmapListItem : public TKitListItem {
 public:
  using TKitListItem::TKitListItem;
  // The picture. Outside loading, an empty bitmap of an item in a container
  // is fetched once from the container's Source.
  Bitmap& GetBitmap();
  const Bitmap& StoredBitmap() const { return FBitmap; }
  void SetBitmap(const Bitmap& Value);
  TKitSavePixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TKitSavePixelFormat v);

  void FreeData() override;
  bool GetEmpty() const override { return FBitmap.empty(); }
  std::uint8_t WriteFlag() const override;
  TKitListItemClassType ItemType() const override { return TKitListItemClassType::icBitmap; }
  void Assign(const TKitListItem& Source) override;

 protected:
  void FillRecord(KitItemRecord& r) const override;
  void TakeRecord(const KitItemRecord& r) override;

 private:
  void Fetch();
  Bitmap FBitmap;
  TKitSavePixelFormat FPixelFormat = TKitSavePixelFormat::spfDefault;
  bool FFetched = false;
};

// An image strip: images of Width x Height side by side in one bitmap, with
// a monochrome mask of the same layout when masked.
class TKitImageListItem : public TKitListItem {
 public:
  explicit TKitImageListItem(TKitCustomContainer* Owner = nullptr);
  // A strip for images of that size ("Invalid image size" below 1).
  static std::unique_ptr<TKitImageListItem> CreateSize(TKitCustomContainer* Owner, int Width, int Height);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // A new size of at least 1 clears the strip; smaller values are ignored.
  void SetWidth(int v);
  void SetHeight(int v);
  int AllocBy() const { return FAllocBy; }
  // At least 1.
  void SetAllocBy(int v) { FAllocBy = std::max(1, v); }
  bool Masked() const { return FMasked; }
  void SetMasked(bool v);
  TKitSavePixelFormat PixelFormat() const { return FPixelFormat; }
  void SetPixelFormat(TKitSavePixelFormat v) { FPixelFormat = v; }
  platform::Colour BKColor() const { return FBKColor; }
  void SetBKColor(platform::Colour v) { FBKColor = v; }
  platform::Colour BlendColor() const { return FBlendColor; }
  void SetBlendColor(platform::Colour v) { FBlendColor = v; }
  TKitDrawingStyle DrawingStyle() const { return FDrawingStyle; }
  void SetDrawingStyle(TKitDrawingStyle v) { FDrawingStyle = v; }
  TKitImageType ImageType() const { return FImageType; }
  void SetImageType(TKitImageType v) { FImageType = v; }
  bool ShareImages() const { return FShareImages; }
  void SetShareImages(bool v) { FShareImages = v; }

  int Count() const { return static_cast<int>(FInfo.size()); }
  int Used() const { return FUsed; }
  const Bitmap& GetImageBitmap() const { return FImage; }
  const Bitmap& GetImageMaskBitmap() const { return FMask; }
  Rect GetImageRect(int Index) const;
  // The info entry of an image: low 16 bits x offset, next byte masked flag.
  std::uint32_t Info(int Index) const;

  void Clear();
  // Adds one image (with neither: an empty slot) and returns its index;
  // -1 for a mask without image or a mask of the wrong size.
  int Add(const Bitmap* Image, const Bitmap* Mask);
  void Replace(int Index, const Bitmap* Image, const Bitmap* Mask);
  void ReplaceMasked(int Index, const Bitmap& Image, platform::Colour TransparentColor);
  void AddImages(const TKitImageListItem& Source);
  // Bitmap becomes Width x Height and receives image Index.
  void GetBitmap(int Index, Bitmap& Target) const;
  // Draws image Index with its top-left corner at X, Y by ImageType and
  // DrawingStyle.
  void Draw(platform::Canvas& Canvas, int X, int Y, int Index) const;

  bool GetEmpty() const override { return FInfo.empty(); }
  void FreeData() override { Clear(); }
  std::uint8_t WriteFlag() const override;
  TKitListItemClassType ItemType() const override { return TKitListItemClassType::icImageList; }
  void Assign(const TKitListItem& Source) override;
  // The raw-bytes property "Bitmap" (read only): image count and bitmaps.
  void ReadBitmapProperty(KitStream& Stream);

 protected:
  void FillRecord(KitItemRecord& r) const override;
  void TakeRecord(const KitItemRecord& r) override;

 private:
  int MakeRoom();
  void CheckIndex(int Index) const;
  void DrawThroughMask(platform::Canvas& Canvas, int X, int Y, int Index) const;
  void TakeStrip(const KitItemRecord& r);

  int FAllocBy = 4;
  int FHeight = 16;
  int FWidth = 16;
  int FUsed = 0;
  TKitSavePixelFormat FPixelFormat = TKitSavePixelFormat::spfDefault;
  platform::Colour FBKColor = platform::colors::None;
  platform::Colour FBlendColor = platform::colors::None;
  TKitDrawingStyle FDrawingStyle = TKitDrawingStyle::dsNormal;
  Bitmap FImage;
  Bitmap FMask;
  std::vector<std::uint32_t> FInfo;
  TKitImageType FImageType = TKitImageType::itImage;
  bool FMasked = false;
  bool FShareImages = false;
};

class TKitStringListItem : public TKitListItem {
 public:
  using TKitListItem::TKitListItem;
  const std::vector<std::string>& Items() const { return FStrList; }
  void SetItems(std::vector<std::string> v);
  void FreeData() override;
  bool GetEmpty() const override { return FStrList.empty(); }
  std::uint8_t WriteFlag() const override;
  TKitListItemClassType ItemType() const override { return TKitListItemClassType::icStringList; }
  void Assign(const TKitListItem& Source) override;

 protected:
  void FillRecord(KitItemRecord& r) const override;
  void TakeRecord(const KitItemRecord& r) override;

 private:
  std::vector<std::string> FStrList;
};

class TKitWaveListItem : public TKitListItem {
 public:
  explicit TKitWaveListItem(TKitCustomContainer* Owner = nullptr);
  TKitWave& Wave() { return FWave; }
  const TKitWave& Wave() const { return FWave; }
  void FreeData() override { FWave.FreeWave(); }
  bool GetEmpty() const override { return FWave.Empty(); }
  std::uint8_t WriteFlag() const override;
  TKitListItemClassType ItemType() const override { return TKitListItemClassType::icWave; }
  void Assign(const TKitListItem& Source) override;

 protected:
  void FillRecord(KitItemRecord& r) const override;
  void TakeRecord(const KitItemRecord& r) override;

 private:
  TKitWave FWave;
};

// ---- Containers

class TKitCustomContainer : public TKitBaseContainer {
  Q_OBJECT

 public:
  TKitCustomContainer(QObject* Owner, TKitListItemClassType ListType);
  ~TKitCustomContainer() override;

  virtual int GetCount() const { return static_cast<int>(FList.size()); }
  int Count() const { return GetCount(); }
  virtual bool GetEmpty() const { return GetCount() == 0; }
  bool Empty() const { return GetEmpty(); }
  // The item at Index ("List index out of bounds (%d)" outside).
  virtual TKitListItem* GetItem(int Index) const;
  TKitListItem* Contents(int Index) const { return GetItem(Index); }
  TKitListItem* ContentsByName(const std::string& Name) const;
  // Container stream: count, index of positions (skipped when HasIndex),
  // records. Reading replaces the items.
  virtual void ReadData(KitStream& Stream, bool HasIndex);
  virtual void WriteData(KitStream& Stream, bool MakeIndex) const;
  // Identifier, then the container stream with index.
  void SaveToContainerFile(KitStream& Stream) const;

  // Appends Item (null: a new item of the container's kind) and returns its
  // index.
  int Add(std::unique_ptr<TKitListItem> Item = nullptr);
  void AddList(const TKitCustomContainer& Source);
  void Clear();
  // From a container of the same kind.
  virtual void Assign(const TKitCustomContainer& Source);

  bool DefaultCompressed() const { return FDefault; }
  void SetDefaultCompressed(bool v) { FDefault = v; }
  TKitContainerSource Source() const { return FSource; }
  void SetSource(TKitContainerSource v) { FSource = v; }
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& v) { FFileName = v; }
  TKitPathPrefix FilePrefix() const { return FPrefix; }
  void SetFilePrefix(TKitPathPrefix v) { FPrefix = v; }
  TKitListItemClassType ListType() const { return FListType; }
  std::unique_ptr<TKitListItem> NewItem();

 protected:
  virtual std::unique_ptr<TKitListItem> MakeItem() = 0;
  bool FDefault = false;
  std::vector<std::unique_ptr<TKitListItem>> FList;

 private:
  TKitPathPrefix FPrefix = TKitPathPrefix::ppProgram;
  TKitContainerSource FSource = TKitContainerSource::sdComponent;
  std::string FFileName;
  TKitListItemClassType FListType;
};

// The questions a kit control asks of its image list. ListIndex chooses the
// list item, Index the image inside it.
class TKitCustomImageList : public TKitCustomContainer {
  Q_OBJECT

 public:
  using TKitCustomContainer::TKitCustomContainer;
  virtual platform::Canvas* BmpCanvas(int ListIndex) = 0;
  virtual Rect ItemRect(int ListIndex, int Index) = 0;
  // Width (Which 0) or height (Which 1) of one image.
  virtual int Dimensions(int ListIndex, int Which) = 0;
  virtual int ItemCount(int ListIndex) = 0;
  virtual bool IsValidItem(int ListIndex, int Index) = 0;
  virtual void GetBitmapItem(int ListIndex, int Index, Bitmap* Target) = 0;
  virtual bool Masked(int ListIndex) = 0;
  virtual const KitPalette* Palette(int ListIndex) = 0;
  virtual platform::Colour TransparentColor(int ListIndex, int Index) = 0;
  virtual platform::Colour GetColorAtPoint(Point P, int ListIndex, int Index) = 0;
  virtual void Draw(platform::Canvas& Canvas, int X, int Y, int ListIndex, int Index) = 0;
  virtual void DrawExt(platform::Canvas& Canvas, const Rect& R, int ListIndex, int Index,
                       std::uint16_t Flags) = 0;
  virtual void ClipDraw(platform::Canvas& Canvas, const Rect& R, std::uint32_t ClipOffset, int ListIndex,
                        int Index, std::uint16_t Flags) = 0;

  TKitSavePixelFormat DefaultPixelFormat() const { return FDefaultPixel; }
  void SetDefaultPixelFormat(TKitSavePixelFormat v) { FDefaultPixel = v; }
  int Index() const { return FIndex; }
  void SetIndex(int v) { FIndex = v; }
  void Assign(const TKitCustomContainer& Source) override;

 protected:
  int FIndex = 0;
  TKitSavePixelFormat FDefaultPixel = TKitSavePixelFormat::spfDefault;
};

class TKitBitmapList : public TKitCustomImageList {
  Q_OBJECT

 public:
  explicit TKitBitmapList(QObject* Owner = nullptr);
  TKitBitmapListItem* Item(int Index) const { return static_cast<TKitBitmapListItem*>(GetItem(Index)); }
  platform::Canvas* BmpCanvas(int ListIndex) override;
  Rect ItemRect(int ListIndex, int Index) override;
  int Dimensions(int ListIndex, int Which) override;
  int ItemCount(int ListIndex) override;
  bool IsValidItem(int ListIndex, int Index) override;
  void GetBitmapItem(int ListIndex, int Index, Bitmap* Target) override;
  bool Masked(int ListIndex) override;
  const KitPalette* Palette(int ListIndex) override;
  platform::Colour TransparentColor(int ListIndex, int Index) override;
  platform::Colour GetColorAtPoint(Point P, int ListIndex, int Index) override;
  void Draw(platform::Canvas& Canvas, int X, int Y, int ListIndex, int Index) override;
  void DrawExt(platform::Canvas& Canvas, const Rect& R, int ListIndex, int Index,
               std::uint16_t Flags) override;
  void ClipDraw(platform::Canvas& Canvas, const Rect& R, std::uint32_t ClipOffset, int ListIndex, int Index,
                std::uint16_t Flags) override;

 protected:
  std::unique_ptr<TKitListItem> MakeItem() override;

 private:
  // The item, or null at or above the count.
  TKitBitmapListItem* At(int ListIndex) const;
};

class TKitImageList : public TKitCustomImageList {
  Q_OBJECT

 public:
  explicit TKitImageList(QObject* Owner = nullptr);
  TKitImageListItem* Item(int Index) const { return static_cast<TKitImageListItem*>(GetItem(Index)); }
  platform::Canvas* BmpCanvas(int ListIndex) override;
  Rect ItemRect(int ListIndex, int Index) override;
  int Dimensions(int ListIndex, int Which) override;
  int ItemCount(int ListIndex) override;
  bool IsValidItem(int ListIndex, int Index) override;
  void GetBitmapItem(int ListIndex, int Index, Bitmap* Target) override;
  bool Masked(int ListIndex) override;
  const KitPalette* Palette(int ListIndex) override;
  platform::Colour TransparentColor(int ListIndex, int Index) override;
  platform::Colour GetColorAtPoint(Point P, int ListIndex, int Index) override;
  void Draw(platform::Canvas& Canvas, int X, int Y, int ListIndex, int Index) override;
  void DrawExt(platform::Canvas& Canvas, const Rect& R, int ListIndex, int Index,
               std::uint16_t Flags) override;
  void ClipDraw(platform::Canvas& Canvas, const Rect& R, std::uint32_t ClipOffset, int ListIndex, int Index,
                std::uint16_t Flags) override;

 protected:
  std::unique_ptr<TKitListItem> MakeItem() override;

 private:
  TKitImageListItem* At(int ListIndex) const;
  void Place(platform::Canvas& Canvas, const Rect& R, std::uint32_t ClipOffset, int ListIndex, int Index,
             std::uint16_t Flags);
};

class TKitStringList : public TKitCustomContainer {
  Q_OBJECT

 public:
  explicit TKitStringList(QObject* Owner = nullptr);
  TKitStringListItem* Item(int Index) const { return static_cast<TKitStringListItem*>(GetItem(Index)); }

 protected:
  std::unique_ptr<TKitListItem> MakeItem() override;
};

class TKitWaveList : public TKitCustomContainer {
  Q_OBJECT

 public:
  explicit TKitWaveList(QObject* Owner = nullptr);
  TKitWaveListItem* Item(int Index) const { return static_cast<TKitWaveListItem*>(GetItem(Index)); }

 protected:
  std::unique_ptr<TKitListItem> MakeItem() override;
};

// One list of each kind; a change of any list passes through GetChange.
class TKitContainer : public TKitBaseContainer {
  Q_OBJECT

 public:
  explicit TKitContainer(QObject* Owner = nullptr);
  ~TKitContainer() override;
  TKitBitmapList& BitmapList() { return *FBitmapList; }
  TKitImageList& ImageList() { return *FImageList; }
  TKitWaveList& WaveList() { return *FWaveList; }
  TKitStringList& StringList() { return *FStringList; }
  // At design time a change of a list of a container other than
  // KitContainer is copied into KitContainer's matching list; then the
  // change is passed on.
  void GetChange(TKitCustomContainer& Sender);

 private:
  std::unique_ptr<TKitBitmapList> FBitmapList;
  std::unique_ptr<TKitImageList> FImageList;
  std::unique_ptr<TKitWaveList> FWaveList;
  std::unique_ptr<TKitStringList> FStringList;
};

// The application-wide container (made on first use, freed at exit).
TKitContainer& KitContainer();

// ---- Free functions

// "KITBML30" for KitContainer's bitmap list, "KITIML30" for its image list,
// empty otherwise (what the property "Internal" stores).
std::string KitWriteGlobalIdent(const TKitCustomImageList* List);
// The global list named by the text; null for any other text.
TKitCustomImageList* KitReadGlobalIdent(const std::string& Ident);
bool KitIsGlobalIdent(const TKitCustomImageList* List);

// False without Offsets; otherwise reads item Index at its position.
bool KitListGetItemFromStream(KitStream& Stream, const std::vector<std::int64_t>* Offsets, int Index,
                              TKitListItem& Item);
// Reads item Index of a container file of ItemType (the positions are read
// when Offsets is null). A file of another type raises EKitError
// "Cannot open file %s: <file name>".
void KitListGetItemFromFile(const std::string& FileName, TKitListItemClassType ItemType,
                            const std::vector<std::int64_t>* Offsets, TKitListItem& Item, int Index);
// Bitmap item Index of a bitmap container file.
void KitBMLGetItem(const std::string& FileName, int Index, Bitmap& Target);
// Whether a file loads as a program module: always false, since loading a
// module runs its code; no picture is taken from modules.
bool KitBmpLoadFromFile(const std::string& FileName);

// A control's link to one image of an image list: it follows the list's
// changes and forgets the list when the list is destroyed. OnChange runs when
// the list or the image chosen in it changes; OnListGone after a destroyed
// list was forgotten.
class TKitImageLink {
 public:
  explicit TKitImageLink(std::function<void()> OnChange, std::function<void()> OnListGone = {});
  ~TKitImageLink();
  TKitImageLink(const TKitImageLink&) = delete;
  TKitImageLink& operator=(const TKitImageLink&) = delete;

  // The linked list (null when none, also once the list is gone).
  TKitCustomImageList* List() const { return FList.data(); }
  void SetList(TKitCustomImageList* v);
  int Index() const { return FIndex; }
  void SetIndex(int v);
  int ListIndex() const { return FListIndex; }
  void SetListIndex(int v);
  // No list linked, or the list has no image at (ListIndex, Index).
  bool Empty() const;
  // The list is stored as "Internal" (one of KitContainer's lists).
  bool InternalStored() const;
  std::string WriteInternal() const;
  void ReadInternal(const std::string& Ident);

 private:
  void Unlink();

  std::function<void()> FOnChange;
  std::function<void()> FOnListGone;
  QPointer<TKitCustomImageList> FList;
  int FIndex = 0;
  int FListIndex = 0;
  TKitChangeLink FChangeLink;
  QMetaObject::Connection FListGone;
};

}  // namespace kit
