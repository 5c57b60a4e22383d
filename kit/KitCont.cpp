/*
 * Keeps pictures, image strips, texts and waves as items in typed lists, saves and reads them as
 * records, and tells interested objects when they change. The common part of an item passes
 * through a KitItemRecord in the base class, and subclasses add their share in WriteFlag,
 * FillRecord and TakeRecord. Lists own their items and draw or describe them by list index, with a
 * second index for the image inside a strip. A change in an item fires the OnChange of its owner,
 * which inside TKitContainer leads to GetChange and from there to the registered links.
 * TKitImageLink is the user's side: it follows one list, notices when that list is destroyed and
 * reports through callbacks.
 */
#include "kit/KitCont.h"

#include <QImage>
#include <algorithm>

#include "kit/KitBmp.h"
#include "kit/KitStreamBmp.h"
#include "kit/codec/KitStreamUtils.h"
#include "platform/gui/Canvas.h"

namespace kit {

using platform::Colour;

namespace {

[[noreturn]] void IndexError(int Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

[[noreturn]] void InvalidSize() {
  throw EKitInvalidGraphicOperation("Invalid image size");
}

// Answer of the colour queries when the item or image does not exist. It is plain white, so a
// caller cannot tell it from a white pixel and has to ask IsValidItem if the difference matters.
constexpr Colour kOutside = 0xFFFFFF;

// Formats without a flag of their own give 0, which PixelFromFlag turns back into spfDefault; such
// a format is therefore not preserved by writing and reading an item.
std::uint8_t PixelFlag(TKitSavePixelFormat f) {
  switch (f) {
    case TKitSavePixelFormat::spfMono:
      return KIT_ITEM_MONO;
    case TKitSavePixelFormat::spf4bit:
      return KIT_ITEM_4BIT;
    case TKitSavePixelFormat::spf8bit:
      return KIT_ITEM_8BIT;
    default:
      return 0;
  }
}

// The tests run from the smallest format up, so a flag byte with several format bits set is taken
// as the smallest of them.
TKitSavePixelFormat PixelFromFlag(std::uint8_t flag) {
  if (flag & KIT_ITEM_MONO) return TKitSavePixelFormat::spfMono;
  if (flag & KIT_ITEM_4BIT) return TKitSavePixelFormat::spf4bit;
  if (flag & KIT_ITEM_8BIT) return TKitSavePixelFormat::spf8bit;
  return TKitSavePixelFormat::spfDefault;
}

// The colour count a pixel format is stored with.
int ColorsOf(TKitSavePixelFormat f) {
  // Formats other than these three have no fixed count and give -1, which goes on to
  // KitBmpDIBImage in place of a number of colours.
  switch (f) {
    case TKitSavePixelFormat::spfMono:
      return 2;
    case TKitSavePixelFormat::spf4bit:
      return 16;
    case TKitSavePixelFormat::spf8bit:
      return 256;
    default:
      return -1;
  }
}

// Copies the w x h pixels at (sx, sy) of Source to (dx, dy) of Target,
// clipped to both bitmaps.
void CopyPixels(const Bitmap& Source, int sx, int sy, int w, int h, Bitmap& Target, int dx, int dy) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Only the right and bottom edges of Source are tested here, so callers must pass sx and sy
      // of 0 or more. A skipped pixel leaves the target as it was: 16 columns asked from a source
      // 10 wide write columns 0 to 9 only.
      if (sx + x >= Source.width() || sy + y >= Source.height()) continue;
      Target.setPixel(dx + x, dy + y, Source.pixel(sx + x, sy + y));
    }
}

// Bitmap resized to w x h, its old pixels kept.
void Grow(Bitmap& b, int w, int h) {
  // The pixel format is set before the copy so that the old pixels land in a bitmap of the final
  // format. For a monochrome mask this keeps the strip monochrome as it grows.
  Bitmap grown(w, h);
  grown.setPixelFormat(b.pixelFormat());
  CopyPixels(b, 0, 0, std::min(w, b.width()), std::min(h, b.height()), grown, 0, 0);
  b = grown;
}

// The height must match exactly, but the width may be a multiple of the cell: for a width of 16, a
// bitmap 48 wide fits and one 40 wide does not. The width given must not be 0, as it is the
// divisor.
bool ImageFits(const Bitmap& b, int width, int height) {
  return b.height() == height && b.width() > 0 && b.width() % width == 0;
}

}  // namespace

// ---- Change notification

TKitChangeLink::~TKitChangeLink() {
  // The container holds plain pointers to its links, so a link has to take itself off the list
  // before it goes away.
  if (FSender) FSender->UnRegisterChanges(*this);
}

void TKitChangeLink::Change() {
  if (OnChange) OnChange(*this);
}

TKitBaseContainer::TKitBaseContainer(QObject* Owner) : TKitCustomComponent(Owner) {}

TKitBaseContainer::~TKitBaseContainer() {
  // Links may outlive the container. Clearing FSender keeps their destructors from calling
  // UnRegisterChanges on an object that no longer exists.
  for (TKitChangeLink* link : FClients) link->FSender = nullptr;
}

void TKitBaseContainer::RegisterChanges(TKitChangeLink& Link) {
  // A link has one sender at a time. Leaving the old one first also covers a second registration
  // with the same container, which would otherwise put the link in FClients twice and call it
  // twice per change.
  if (Link.FSender) Link.FSender->UnRegisterChanges(Link);
  Link.FSender = this;
  FClients.push_back(&Link);
}

void TKitBaseContainer::UnRegisterChanges(TKitChangeLink& Link) {
  std::erase(FClients, &Link);
  Link.FSender = nullptr;
}

void TKitBaseContainer::Change() {
  // While FUpdate is 1 the call ends here, so neither the links nor the inherited Change run.
  if (FUpdate == 1) return;
  // A link's handler may unregister links: run over a copy.
  const std::vector<TKitChangeLink*> clients = FClients;
  // Looking each link up again protects against a handler that destroyed a later link, whose
  // copied pointer would then dangle. A link registered by a handler is not in the copy and first
  // hears of the next change.
  for (TKitChangeLink* link : clients)
    if (std::find(FClients.begin(), FClients.end(), link) != FClients.end()) link->Change();
  TKitCustomComponent::Change();
}

// ---- Items

void TKitListItem::SetDescription(const std::string& v) {
  // The setters of the common fields do not compare with the old value, so setting the same value
  // again still sends a notification.
  FDescription = v;
  Change();
}

void TKitListItem::SetIdent(std::uint16_t v) {
  FIdent = v;
  Change();
}

void TKitListItem::SetCompressed(bool v) {
  FCompressed = v;
  Change();
}

int TKitListItem::ListIndex() const {
  // The position is searched for, not stored, so it stays right when the list changes but costs a
  // pass through the items. An item without an owner, or with an owner that does not hold it,
  // gives -1.
  if (!FOwner) return -1;
  for (int i = 0; i < FOwner->Count(); ++i)
    if (FOwner->GetItem(i) == this) return i;
  return -1;
}

// Tells the reader which optional parts the record has. An ident of 0 counts as none: an
// uncompressed item with ident 5 and no description has only KIT_ITEM_IDENT set. Subclasses
// combine their own bits with this result.
std::uint8_t TKitListItem::WriteFlag() const {
  std::uint8_t flag = 0;
  if (FCompressed) flag |= KIT_ITEM_COMPRESSED;
  if (!FDescription.empty()) flag |= KIT_ITEM_DESCRIPTION;
  if (FIdent != 0) flag |= KIT_ITEM_IDENT;
  return flag;
}

// The flag must be set before FillRecord runs, because the overrides look at r.Flag to decide
// whether to supply data.
void TKitListItem::WriteData(KitStream& Stream) const {
  KitItemRecord r;
  r.Flag = WriteFlag();
  r.Description = FDescription;
  r.Ident = FIdent;
  FillRecord(r);
  KitWriteItemRecord(Stream, ItemType(), r);
}

// The whole record is read before a field changes, so a failed read of the record leaves the item
// untouched. The update bracket then turns the changes of the fields and of TakeRecord into one
// notification.
void TKitListItem::ReadData(KitStream& Stream) {
  const KitItemRecord r = KitReadItemRecord(Stream, ItemType());
  BeginUpdate();
  FDescription = r.Description;
  // Only the low 16 bits of the stored ident are kept; a stored 65537 would become 1.
  FIdent = static_cast<std::uint16_t>(r.Ident);
  FCompressed = r.Flag & KIT_ITEM_COMPRESSED;
  TakeRecord(r);
  EndUpdate(true);
}

// Copies the common fields without notifying. The subclass overrides call this first, copy their
// own fields and then call Change themselves, so that listeners see the finished item. The owner
// is not copied.
void TKitListItem::Assign(const TKitListItem& Source) {
  FDescription = Source.FDescription;
  FIdent = Source.FIdent;
  FCompressed = Source.FCompressed;
}

// FUpdate is a plain flag and not a depth, so updates of an item do not nest: the first EndUpdate
// reopens notifications even if an outer caller still meant to hold them back.
void TKitListItem::EndUpdate(bool Notify) {
  FUpdate = false;
  if (Notify) Change();
}

void TKitListItem::Change() {
  // Items without an owner have nobody to tell. Otherwise the event of the owner is fired
  // directly, with the container and not the item as its argument.
  if (FUpdate || !FOwner) return;
  platform::Fire(FOwner->OnChange, *FOwner);
}

// ---- Bitmap item

Bitmap& TKitBitmapListItem::GetBitmap() {
  // The picture is loaded on first use, and only once: after an attempt that found nothing the
  // bitmap stays empty and no further one is made. Items without an owner, and containers that are
  // loading or being designed, do not fetch.
  if (FBitmap.empty() && !FFetched && Owner() && !Owner()->IsLoading() && !Owner()->IsDesigning()) Fetch();
  return FBitmap;
}

void TKitBitmapListItem::Fetch() {
  // Set before loading, so that an attempt that ends in an exception also counts and is not
  // repeated at each access.
  FFetched = true;
  const TKitCustomContainer& c = *Owner();
  BeginUpdate();
  // Ends the update on every way out, including an exception from a loader. No notification is
  // sent, since fetching a picture on demand is not an edit of the item.
  struct Release {
    TKitListItem& item;
    ~Release() { item.EndUpdate(false); }
  } release{*this};
  switch (c.Source()) {
    case TKitContainerSource::sdComponent:
    case TKitContainerSource::sdLibResource:
      // Pictures are never taken from program modules.
      break;
    case TKitContainerSource::sdFile:
      // With a container file the ident serves as a position starting at 0: ident 3 takes the
      // fourth item of the file, and an ident past the end raises the index error.
      KitBMLGetItem(KitCreatePathPrefix(c.FilePrefix(), true) + c.FileName(), Ident(), FBitmap);
      break;
    case TKitContainerSource::sdAppResource: {
      // Ident 100 looks for :/kit/bmp/100.bmp in the application's resources. A missing or
      // unreadable picture is not an error; the item just stays empty.
      const QImage image(QString(":/kit/bmp/%1.bmp").arg(Ident()));
      if (!image.isNull()) FBitmap = Bitmap(image.convertToFormat(QImage::Format_RGB32));
      break;
    }
    case TKitContainerSource::sdPath: {
      const std::string& name = c.FileName();
      // For a fixed prefix the folder is the part of the name up to and including its last
      // delimiter; for the others it comes from the prefix, and the folder in the name plays no
      // part.
      const std::size_t slash = name.rfind(kKitPathDelim);
      const std::string folder =
          c.FilePrefix() == TKitPathPrefix::ppFixed
              ? (slash == std::string::npos ? std::string() : name.substr(0, slash + 1))
              : KitCreatePathPrefix(c.FilePrefix(), true);
      // The file name is built from the first three characters of the bare name, the ident and the
      // suffix for bitmaps. With a fixed prefix, "/pics/toolbar.dat" and ident 12 give
      // "/pics/too12" followed by that suffix.
      const std::string file = KitExtractFileName(name).substr(0, 3) + std::to_string(Ident()) +
                               KitICGetItemSuffix(TKitListItemClassType::icBitmap, true);
      const QImage image(QString::fromStdString(folder + file));
      if (!image.isNull()) FBitmap = Bitmap(image.convertToFormat(QImage::Format_RGB32));
      break;
    }
  }
}

void TKitBitmapListItem::SetBitmap(const Bitmap& Value) {
  FBitmap = Value;
  Change();
}

void TKitBitmapListItem::SetPixelFormat(TKitSavePixelFormat v) {
  // This is only the format used for storing; the bitmap in memory is not converted.
  FPixelFormat = v;
  Change();
}

void TKitBitmapListItem::FreeData() {
  FBitmap = Bitmap();
}

// Looks at the stored bitmap and does not fetch, so an item whose picture has not been loaded yet
// is written without picture data and keeps just its ident and other fields.
std::uint8_t TKitBitmapListItem::WriteFlag() const {
  std::uint8_t flag = TKitListItem::WriteFlag() | PixelFlag(FPixelFormat);
  if (!FBitmap.empty()) flag |= KIT_ITEM_DATA;
  return flag;
}

void TKitBitmapListItem::FillRecord(KitItemRecord& r) const {
  if (r.Flag & KIT_ITEM_DATA) r.Data = KitBmpDIBImage(FBitmap, ColorsOf(FPixelFormat));
}

void TKitBitmapListItem::TakeRecord(const KitItemRecord& r) {
  FPixelFormat = PixelFromFlag(r.Flag);
  if (r.Flag & KIT_ITEM_DATA) FBitmap = KitBmpFromImage(r.Data);
}

// A source of another item kind passes on just the common fields. The picture is taken as it is
// stored, so copying does not make the source fetch.
void TKitBitmapListItem::Assign(const TKitListItem& Source) {
  TKitListItem::Assign(Source);
  if (const auto* s = dynamic_cast<const TKitBitmapListItem*>(&Source)) {
    FBitmap = s->FBitmap;
    FPixelFormat = s->FPixelFormat;
  }
  Change();
}

// ---- Image strip

TKitImageListItem::TKitImageListItem(TKitCustomContainer* Owner) : TKitListItem(Owner) {
  // Clear ends in Change, which would reach the owner while the item is still being built and is
  // not yet in its list; the bracket keeps it quiet.
  BeginUpdate();
  Clear();
  EndUpdate(false);
}

std::unique_ptr<TKitImageListItem> TKitImageListItem::CreateSize(TKitCustomContainer* Owner, int Width,
                                                                 int Height) {
  // Sizes below 1 raise here, whereas SetWidth and SetHeight silently ignore them. The fields are
  // set directly so that one Clear builds the empty strip at the final size.
  if (Width < 1 || Height < 1) InvalidSize();
  auto item = std::make_unique<TKitImageListItem>(Owner);
  item->BeginUpdate();
  item->FWidth = Width;
  item->FHeight = Height;
  item->Clear();
  item->EndUpdate(false);
  return item;
}

void TKitImageListItem::SetWidth(int v) {
  // A new size throws away all images, because their positions in the strip and their heights
  // belong to the old one. The field is set before Clear, which builds the new strip from it.
  if (v < 1 || v == FWidth) return;
  FWidth = v;
  Clear();
}

void TKitImageListItem::SetHeight(int v) {
  if (v < 1 || v == FHeight) return;
  FHeight = v;
  Clear();
}

// The strip starts with width 0 and gets its first columns in MakeRoom. FImage, FMask, FUsed and
// FInfo describe the same images and must be reset together.
void TKitImageListItem::Clear() {
  FImage = Bitmap(0, FHeight);
  if (FMasked) {
    FMask = Bitmap(0, FHeight);
    FMask.setPixelFormat(platform::PixelFormat::Bit1);
  } else {
    FMask = Bitmap();
  }
  FUsed = 0;
  FInfo.clear();
  Change();
}

// The low 16 bits of an info word are the left edge of the image in the strip, and bit 16 says
// that a mask was given for it. With a width of 16, the third image has offset 32 and the
// rectangle from 32 to 48.
Rect TKitImageListItem::GetImageRect(int Index) const {
  CheckIndex(Index);
  const int x = static_cast<int>(FInfo[static_cast<std::size_t>(Index)] & 0xFFFF);
  return Rect(x, 0, x + FWidth, FHeight);
}

std::uint32_t TKitImageListItem::Info(int Index) const {
  CheckIndex(Index);
  return FInfo[static_cast<std::size_t>(Index)];
}

void TKitImageListItem::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) IndexError(Index);
}

// Reserves the next cell and returns its index, growing the strip by FAllocBy cells when it is
// full. With a width of 16 and FAllocBy 4, the first image makes the strip 64 wide, the next three
// use that room, and the fifth needs 80 and makes it 128. The pixels of the new cell are left to
// the caller.
int TKitImageListItem::MakeRoom() {
  const int used = FUsed + FWidth;
  int width = FImage.width();
  if (width < used) {
    // With an FAllocBy of 0 the width does not grow and stays below what is needed; the second
    // half of the test below refuses that case.
    width += FAllocBy * FWidth;
    // Refused before anything changes: the strip and its images stay.
    if (width > KIT_STRIP_MAX_WIDTH || width < used) throw EKitInvalidGraphicOperation("Too many images");
    Grow(FImage, width, FHeight);
    if (FMasked) Grow(FMask, width, FHeight);
  }
  // The old FUsed is the left edge of the new cell, so it has to be recorded before FUsed moves
  // on.
  FInfo.push_back(static_cast<std::uint32_t>(FUsed) & 0xFFFF);
  FUsed = used;
  return Count() - 1;
}

// With neither bitmap an empty cell is added. A mask alone gives -1, as does a mask of the wrong
// size, while an image of the wrong size raises. These checks come before MakeRoom so that a
// refusal leaves no unused cell behind.
int TKitImageListItem::Add(const Bitmap* Image, const Bitmap* Mask) {
  if (!Image && !Mask) {
    const int index = MakeRoom();
    Change();
    return index;
  }
  if (!Image) return -1;
  if (!ImageFits(*Image, FWidth, FHeight)) InvalidSize();
  if (Mask && !ImageFits(*Mask, FWidth, FHeight)) return -1;
  const int index = MakeRoom();
  // Replace sends the notification, so none is needed here. Only the first cell of a wider bitmap
  // is taken: 48 columns at a width of 16 still add one image.
  Replace(index, Image, Mask);
  return index;
}

// A null image is ignored even if a mask is given. In a strip without masks the mask is neither
// checked nor used. All checks come before the first pixel is written.
void TKitImageListItem::Replace(int Index, const Bitmap* Image, const Bitmap* Mask) {
  if (!Image) return;
  CheckIndex(Index);
  if (!ImageFits(*Image, FWidth, FHeight)) InvalidSize();
  if (FMasked && Mask && !ImageFits(*Mask, FWidth, FHeight)) InvalidSize();
  const int x = static_cast<int>(FInfo[static_cast<std::size_t>(Index)] & 0xFFFF);
  CopyPixels(*Image, 0, 0, FWidth, FHeight, FImage, x, 0);
  if (FMasked) {
    if (Mask) {
      for (int yy = 0; yy < FHeight; ++yy)
        for (int xx = 0; xx < FWidth; ++xx) {
          // Monochrome: white stays white, everything else is black.
          const bool white = (Mask->pixel(xx, yy) & 0xFFFFFF) == platform::colors::White;
          FMask.setPixel(x + xx, yy, white ? platform::colors::White : platform::colors::Black);
        }
    } else {
      // Without a mask the cell is painted black throughout, so nothing of the mask of the image
      // replaced remains.
      for (int yy = 0; yy < FHeight; ++yy)
        for (int xx = 0; xx < FWidth; ++xx) FMask.setPixel(x + xx, yy, platform::colors::Black);
    }
    // Keeps the offset and sets bit 16 anew: an image at 32 becomes 0x10020 with a mask and 0x20
    // without one.
    FInfo[static_cast<std::size_t>(Index)] =
        (FInfo[static_cast<std::size_t>(Index)] & 0xFFFF) | (Mask ? 0x10000u : 0u);
  }
  Change();
}

// Derives the mask from the image by its transparent colour and stores both. A strip without masks
// takes the image unchanged and ignores the colour.
void TKitImageListItem::ReplaceMasked(int Index, const Bitmap& Image, Colour TransparentColor) {
  if (!FMasked) {
    Replace(Index, &Image, nullptr);
    return;
  }
  Bitmap mask, image;
  KitBmpCreateMasks(Image, &mask, &image, TransparentColor);
  Replace(Index, &image, &mask);
}

// Appends the images of another strip with the same cell size. The limit is tested before anything
// changes, and the strip grows to exactly the width needed, without the spare cells that MakeRoom
// adds.
void TKitImageListItem::AddImages(const TKitImageListItem& Source) {
  if (Source.FWidth != FWidth || Source.FHeight != FHeight) InvalidSize();
  if (Source.Count() == 0) return;
  const int used = FUsed + Source.FUsed;
  if (used > KIT_STRIP_MAX_WIDTH) throw EKitInvalidGraphicOperation("Too many images");
  if (FImage.width() < used) {
    Grow(FImage, used, FHeight);
    if (FMasked) Grow(FMask, used, FHeight);
  }
  CopyPixels(Source.FImage, 0, 0, Source.FUsed, FHeight, FImage, FUsed, 0);
  if (FMasked && Source.FMasked) CopyPixels(Source.FMask, 0, 0, Source.FUsed, FHeight, FMask, FUsed, 0);
  // Offsets are computed for the new place while the flag bits come from the source. With FUsed 32
  // and a width of 16, the second image of the source gets offset 48. FUsed may only advance after
  // this loop, which counts from its old value.
  for (int i = 0; i < Source.Count(); ++i)
    FInfo.push_back(((static_cast<std::uint32_t>(FUsed + i * FWidth)) & 0xFFFF) |
                    (Source.FInfo[static_cast<std::size_t>(i)] & 0xFF0000));
  FUsed = used;
  Change();
}

// Switching masks on makes a new monochrome mask as wide as the whole strip, spare cells included,
// since both bitmaps are later grown and addressed with the same offsets. Switching them off
// discards the masks for good.
void TKitImageListItem::SetMasked(bool v) {
  if (v == FMasked) return;
  FMasked = v;
  if (v) {
    FMask = Bitmap(FImage.width(), FHeight);
    FMask.setPixelFormat(platform::PixelFormat::Bit1);
  } else {
    FMask = Bitmap();
  }
  // Cells lie side by side without gaps, so index times width gives the same offsets as before; in
  // effect only the mask bit changes, and for all images alike.
  for (std::size_t i = 0; i < FInfo.size(); ++i)
    FInfo[i] =
        (static_cast<std::uint32_t>(i * static_cast<std::size_t>(FWidth)) & 0xFFFF) | (v ? 0x10000u : 0u);
  Change();
}

void TKitImageListItem::GetBitmap(int Index, Bitmap& Target) const {
  // The index is checked first, so a bad one raises before Target is resized.
  const Rect r = GetImageRect(Index);
  Target.setSize(FWidth, FHeight);
  CopyPixels(FImage, r.left, 0, FWidth, FHeight, Target, 0, 0);
}

// The rectangle of the image also addresses its mask, because strip and mask share one layout.
void TKitImageListItem::DrawThroughMask(platform::Canvas& Canvas, int X, int Y, int Index) const {
  const Rect src = GetImageRect(Index);
  KitBmpDrawExt(Canvas, Rect::fromSize(X, Y, FWidth, FHeight), FImage, src, KIT_BMP_MASK, 0, nullptr, &FMask);
}

void TKitImageListItem::Draw(platform::Canvas& Canvas, int X, int Y, int Index) const {
  const Rect src = GetImageRect(Index);
  const Rect dest = Rect::fromSize(X, Y, FWidth, FHeight);
  // Without masks, or when the mask itself is wanted, the cell is copied as an opaque rectangle.
  // If the mask is wanted but the strip has none, the image is shown.
  if (!FMasked || FImageType == TKitImageType::itMask) {
    Canvas.copyRect(dest, FImageType == TKitImageType::itMask && FMasked ? FMask : FImage, src);
    return;
  }
  const bool pattern =
      FDrawingStyle == TKitDrawingStyle::dsFocus || FDrawingStyle == TKitDrawingStyle::dsSelected;
  // The focus and selected styles need a background bitmap to put their pattern on; the normal
  // style needs one only if a background colour is set. In the remaining cases the image is drawn
  // through its mask straight onto the canvas.
  const bool onBack =
      pattern || (FDrawingStyle == TKitDrawingStyle::dsNormal && FBKColor != platform::colors::None);
  if (!onBack) {
    DrawThroughMask(Canvas, X, Y, Index);
    return;
  }
  // Background, image and pattern are put together off screen, and the finished cell is copied in
  // one step, covering what was on the canvas before.
  Bitmap temp;
  KitBmpCreateFromRect(&temp, Rect(0, 0, FWidth, FHeight), FBKColor);
  DrawThroughMask(temp.canvas(), 0, 0, Index);
  if (pattern && FBlendColor != platform::colors::None && !temp.empty()) {
    const Colour blend = platform::ResolveRgb(FBlendColor);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) {
        // In each 2 x 2 block the selected style paints the two pixels where x + y is odd, a
        // chessboard covering half the cell. The focus style paints all but the pixel where both
        // are odd, three quarters of it. The pattern covers background and image alike.
        const bool paint =
            FDrawingStyle == TKitDrawingStyle::dsSelected ? ((x + y) % 2 != 0) : (x % 2 == 0 || y % 2 == 0);
        if (paint) temp.setPixel(x, y, blend);
      }
  }
  Canvas.copyRect(dest, temp, temp.rect());
}

// Does not set KIT_ITEM_DATA: for a strip, the image count in the record's header says whether
// pictures follow.
std::uint8_t TKitImageListItem::WriteFlag() const {
  return TKitListItem::WriteFlag() | PixelFlag(FPixelFormat);
}

void TKitImageListItem::FillRecord(KitItemRecord& r) const {
  // The header is filled even for an empty strip, so that its cell size, growth step and mask
  // setting survive writing and reading.
  r.Strip = {FHeight, FWidth, FAllocBy, static_cast<std::uint8_t>(FMasked ? 1 : 0), Count()};
  if (Count() == 0) return;
  // The strip cut to the images it holds.
  const int width = Count() * FWidth;
  // Spare cells are not written: five images of width 16 in a strip 128 wide store 80 columns.
  Bitmap image(width, FHeight);
  image.setPixelFormat(FImage.pixelFormat());
  CopyPixels(FImage, 0, 0, width, FHeight, image, 0, 0);
  r.StripImage = KitBmpDIBImage(image, ColorsOf(FPixelFormat));
  if (FMasked) {
    Bitmap mask(width, FHeight);
    mask.setPixelFormat(platform::PixelFormat::Bit1);
    CopyPixels(FMask, 0, 0, width, FHeight, mask, 0, 0);
    // The mask is stored with two colours whatever format the images use.
    r.StripMask = KitBmpDIBImage(mask, 2);
  }
}

// Sends no notification; that is left to the callers, ReadData through EndUpdate and
// ReadBitmapProperty directly.
void TKitImageListItem::TakeStrip(const KitItemRecord& r) {
  // Decode first: a bitmap that does not read leaves the strip as it was.
  const int count = r.Strip.Count;
  Bitmap image, mask;
  if (count > 0) {
    image = KitBmpFromImage(r.StripImage);
    if (r.Strip.Masked) mask = KitBmpFromImage(r.StripMask);
  }
  FWidth = r.Strip.Width;
  FHeight = r.Strip.Height;
  FAllocBy = r.Strip.AllocBy;
  FMasked = r.Strip.Masked != 0;
  const int width = count * FWidth;
  // The strip is rebuilt at exactly the width the header asks for, so the next image added makes
  // it grow. If the decoded bitmap is smaller, CopyPixels stops at its edges and the rest keeps
  // the content of a new bitmap.
  FImage = Bitmap(width, FHeight);
  CopyPixels(image, 0, 0, width, FHeight, FImage, 0, 0);
  if (FMasked) {
    FMask = Bitmap(width, FHeight);
    FMask.setPixelFormat(platform::PixelFormat::Bit1);
    CopyPixels(mask, 0, 0, width, FHeight, FMask, 0, 0);
  } else {
    FMask = Bitmap();
  }
  // The record has no mask bit per image, so in a masked strip all images come back marked as
  // having one.
  FInfo.clear();
  for (int i = 0; i < count; ++i)
    FInfo.push_back((static_cast<std::uint32_t>(i * FWidth) & 0xFFFF) | (FMasked ? 0x10000u : 0u));
  FUsed = width;
}

void TKitImageListItem::TakeRecord(const KitItemRecord& r) {
  FPixelFormat = PixelFromFlag(r.Flag);
  TakeStrip(r);
}

void TKitImageListItem::ReadBitmapProperty(KitStream& Stream) {
  KitItemRecord r;
  // TakeStrip copies the whole header back into the item, so it starts with the present settings;
  // what KitReadStripImages leaves alone keeps its value.
  r.Strip = {FHeight, FWidth, FAllocBy, static_cast<std::uint8_t>(FMasked ? 1 : 0), 0};
  KitReadStripImages(Stream, r, Compressed());
  TakeStrip(r);
  Change();
}

void TKitImageListItem::Assign(const TKitListItem& Source) {
  TKitListItem::Assign(Source);
  // The fields are copied directly, because SetWidth and SetHeight would clear the strip and
  // SetMasked would replace the masks. Sizes, bitmaps and info words have to match, so they are
  // taken over together.
  if (const auto* s = dynamic_cast<const TKitImageListItem*>(&Source)) {
    FAllocBy = s->FAllocBy;
    FHeight = s->FHeight;
    FWidth = s->FWidth;
    FUsed = s->FUsed;
    FPixelFormat = s->FPixelFormat;
    FBKColor = s->FBKColor;
    FBlendColor = s->FBlendColor;
    FDrawingStyle = s->FDrawingStyle;
    FImage = s->FImage;
    FMask = s->FMask;
    FInfo = s->FInfo;
    FImageType = s->FImageType;
    FMasked = s->FMasked;
    FShareImages = s->FShareImages;
  }
  Change();
}

// ---- String and wave items

void TKitStringListItem::SetItems(std::vector<std::string> v) {
  FStrList = std::move(v);
  Change();
}

void TKitStringListItem::FreeData() {
  FStrList.clear();
}

// An empty list is written without data, and TakeRecord turns missing data back into an empty
// list.
std::uint8_t TKitStringListItem::WriteFlag() const {
  return TKitListItem::WriteFlag() | (FStrList.empty() ? 0 : KIT_ITEM_DATA);
}

void TKitStringListItem::FillRecord(KitItemRecord& r) const {
  if (!(r.Flag & KIT_ITEM_DATA)) return;
  const std::string text = KitStringListText(FStrList);
  r.Data.assign(text.begin(), text.end());
}

void TKitStringListItem::TakeRecord(const KitItemRecord& r) {
  // The bytes of the record are only viewed as text here, without a copy; the record has to live
  // until the lines have been split.
  FStrList =
      r.Flag & KIT_ITEM_DATA
          ? KitStringListLines(std::string_view(reinterpret_cast<const char*>(r.Data.data()), r.Data.size()))
          : std::vector<std::string>{};
}

void TKitStringListItem::Assign(const TKitListItem& Source) {
  TKitListItem::Assign(Source);
  if (const auto* s = dynamic_cast<const TKitStringListItem*>(&Source)) FStrList = s->FStrList;
  Change();
}

TKitWaveListItem::TKitWaveListItem(TKitCustomContainer* Owner) : TKitListItem(Owner) {
  // Passes changes of the wave on as changes of the item. During ReadData the update flag of the
  // item holds them back until the record has been taken.
  FWave.OnChange = [this](TKitObject&) { Change(); };
}

std::uint8_t TKitWaveListItem::WriteFlag() const {
  return TKitListItem::WriteFlag() | (FWave.Empty() ? 0 : KIT_ITEM_DATA);
}

void TKitWaveListItem::FillRecord(KitItemRecord& r) const {
  // The flag is set only for a wave that is not empty, and must be tested before MemoryWave is
  // dereferenced.
  if (r.Flag & KIT_ITEM_DATA) r.Data = FWave.MemoryWave()->Bytes();
}

void TKitWaveListItem::TakeRecord(const KitItemRecord& r) {
  // A record without data empties the wave, so an item that is read again does not keep its old
  // sound.
  if (r.Flag & KIT_ITEM_DATA) {
    KitMemoryStream image(r.Data);
    FWave.LoadFromStream(image);
  } else {
    FWave.FreeWave();
  }
}

void TKitWaveListItem::Assign(const TKitListItem& Source) {
  TKitListItem::Assign(Source);
  if (const auto* s = dynamic_cast<const TKitWaveListItem*>(&Source)) FWave.Assign(&s->FWave);
  Change();
}

// ---- Containers

TKitCustomContainer::TKitCustomContainer(QObject* Owner, TKitListItemClassType ListType)
    : TKitBaseContainer(Owner), FListType(ListType) {}

TKitCustomContainer::~TKitCustomContainer() = default;

// Returns a borrowed pointer: the list keeps ownership, and the pointer is invalid once the item
// is removed or the list is read again.
TKitListItem* TKitCustomContainer::GetItem(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(FList.size())) IndexError(Index);
  return FList[static_cast<std::size_t>(Index)].get();
}

// Names need not be unique; the first match in list order wins, and no match gives null.
TKitListItem* TKitCustomContainer::ContentsByName(const std::string& Name) const {
  for (const auto& item : FList)
    if (item->Name() == Name) return item.get();
  return nullptr;
}

std::unique_ptr<TKitListItem> TKitCustomContainer::NewItem() {
  return MakeItem();
}

// Takes ownership of the item; null adds a new item with default values. The kind is checked
// because the At methods of the lists cast without testing. An item that is refused is destroyed
// with the argument.
int TKitCustomContainer::Add(std::unique_ptr<TKitListItem> Item) {
  if (!Item) Item = MakeItem();
  if (Item->ItemType() != FListType) throw EKitError("Cannot add an item of another kind");
  Item->FOwner = this;
  FList.push_back(std::move(Item));
  Change();
  return Count() - 1;
}

void TKitCustomContainer::AddList(const TKitCustomContainer& Source) {
  // Adding a list to itself would extend the vector while it is being walked.
  if (&Source == this) return;
  for (const auto& item : Source.FList) {
    auto copy = MakeItem();
    copy->FOwner = this;
    // Keeps the Change at the end of Assign from reaching the owner for each copy; the container
    // reports once, after the loop.
    copy->BeginUpdate();
    copy->Assign(*item);
    copy->EndUpdate(false);
    FList.push_back(std::move(copy));
  }
  Change();
}

void TKitCustomContainer::Clear() {
  FList.clear();
  Change();
}

void TKitCustomContainer::Assign(const TKitCustomContainer& Source) {
  // Assigning a container to itself would clear the source before it is copied. The kind is
  // compared before Clear for a similar reason: a refused source must not cost the present items.
  if (&Source == this) return;
  if (Source.FListType != FListType) throw EKitError("Cannot assign a container of another kind");
  BeginUpdate();
  Clear();
  FDefault = Source.FDefault;
  AddList(Source);
  EndUpdate(true);
}

// The new items are collected apart and replace the old ones only when all have been read, so an
// error in the stream leaves the list as it was.
void TKitCustomContainer::ReadData(KitStream& Stream, bool HasIndex) {
  std::vector<std::unique_ptr<TKitListItem>> items;
  KitReadContainerStream(Stream, HasIndex, [&](KitStream& s, int) {
    auto item = MakeItem();
    item->ReadData(s);
    item->FOwner = this;
    items.push_back(std::move(item));
  });
  FList = std::move(items);
  Change();
}

// The stream function controls order and index and calls back for each item by number, so the
// format of the container stays apart from that of its items.
void TKitCustomContainer::WriteData(KitStream& Stream, bool MakeIndex) const {
  KitWriteContainerStream(Stream, Count(), MakeIndex,
                          [&](KitStream& s, int i) { FList[static_cast<std::size_t>(i)]->WriteData(s); });
}

// Unlike WriteData this also passes the kind of the list, which KitListGetItemFromFile checks when
// it takes an item from a file.
void TKitCustomContainer::SaveToContainerFile(KitStream& Stream) const {
  KitWriteContainerFile(Stream, FListType, Count(),
                        [&](KitStream& s, int i) { FList[static_cast<std::size_t>(i)]->WriteData(s); });
}

// The outer bracket keeps listeners from seeing the new items with the old default format. In an
// image list the current index returns to 0, as the old one may not exist in the strips taken
// over.
void TKitCustomImageList::Assign(const TKitCustomContainer& Source) {
  BeginUpdate();
  TKitCustomContainer::Assign(Source);
  if (const auto* s = dynamic_cast<const TKitCustomImageList*>(&Source)) FDefaultPixel = s->FDefaultPixel;
  if (ListType() == TKitListItemClassType::icImageList) FIndex = 0;
  EndUpdate(true);
}

// ---- Bitmap list

TKitBitmapList::TKitBitmapList(QObject* Owner)
    : TKitCustomImageList(Owner, TKitListItemClassType::icBitmap) {}

std::unique_ptr<TKitListItem> TKitBitmapList::MakeItem() {
  return std::make_unique<TKitBitmapListItem>(this);
}

// An index past the end gives null, which the queries answer with a neutral value, but a negative
// one reaches GetItem and raises. The cast holds because Add admits only items of the list's kind.
TKitBitmapListItem* TKitBitmapList::At(int ListIndex) const {
  if (ListIndex >= Count()) return nullptr;
  return static_cast<TKitBitmapListItem*>(GetItem(ListIndex));
}

platform::Canvas* TKitBitmapList::BmpCanvas(int ListIndex) {
  TKitBitmapListItem* item = At(ListIndex);
  return item ? &item->GetBitmap().canvas() : nullptr;
}

// A bitmap item is a single picture, so the second index, which selects an image in a strip, is
// ignored throughout this list. GetBitmap may load the picture at this point.
Rect TKitBitmapList::ItemRect(int ListIndex, int) {
  TKitBitmapListItem* item = At(ListIndex);
  return item ? item->GetBitmap().rect() : Rect();
}

// A Which of 0 asks for the width; other values give the height.
int TKitBitmapList::Dimensions(int ListIndex, int Which) {
  TKitBitmapListItem* item = At(ListIndex);
  if (!item) return 0;
  return Which == 0 ? item->GetBitmap().width() : item->GetBitmap().height();
}

// An item whose picture is empty counts as 0, like a missing item; the image list answers -1 for a
// missing item instead.
int TKitBitmapList::ItemCount(int ListIndex) {
  TKitBitmapListItem* item = At(ListIndex);
  return item && !item->GetBitmap().empty() ? 1 : 0;
}

bool TKitBitmapList::IsValidItem(int ListIndex, int) {
  TKitBitmapListItem* item = At(ListIndex);
  return item && !item->GetBitmap().empty();
}

void TKitBitmapList::GetBitmapItem(int ListIndex, int, Bitmap* Target) {
  TKitBitmapListItem* item = At(ListIndex);
  if (Target && item) *Target = item->GetBitmap();
}

bool TKitBitmapList::Masked(int) {
  return false;
}

const KitPalette* TKitBitmapList::Palette(int) {
  return nullptr;
}

Colour TKitBitmapList::TransparentColor(int ListIndex, int) {
  TKitBitmapListItem* item = At(ListIndex);
  return item ? item->GetBitmap().transparentColor() : kOutside;
}

Colour TKitBitmapList::GetColorAtPoint(Point P, int ListIndex, int) {
  TKitBitmapListItem* item = At(ListIndex);
  return item ? item->GetBitmap().pixel(P.x, P.y) & 0xFFFFFF : kOutside;
}

// Draws at the bitmap's own size with its transparent colour as the key; DrawExt and ClipDraw
// differ in taking the target rectangle and flags from the caller.
void TKitBitmapList::Draw(platform::Canvas& Canvas, int X, int Y, int ListIndex, int) {
  TKitBitmapListItem* item = At(ListIndex);
  if (!item) return;
  const Bitmap& b = item->GetBitmap();
  KitBmpDraw(Canvas, Rect::fromSize(X, Y, b.width(), b.height()), b, 0, b.transparentColor());
}

void TKitBitmapList::DrawExt(platform::Canvas& Canvas, const Rect& R, int ListIndex, int,
                             std::uint16_t Flags) {
  TKitBitmapListItem* item = At(ListIndex);
  if (!item) return;
  const Bitmap& b = item->GetBitmap();
  KitBmpDraw(Canvas, R, b, Flags, b.transparentColor());
}

void TKitBitmapList::ClipDraw(platform::Canvas& Canvas, const Rect& R, std::uint32_t ClipOffset,
                              int ListIndex, int, std::uint16_t Flags) {
  TKitBitmapListItem* item = At(ListIndex);
  if (!item) return;
  const Bitmap& b = item->GetBitmap();
  KitBmpClipDraw(Canvas, R, b, Flags, ClipOffset, b.transparentColor());
}

// ---- Image list

TKitImageList::TKitImageList(QObject* Owner)
    : TKitCustomImageList(Owner, TKitListItemClassType::icImageList) {}

std::unique_ptr<TKitListItem> TKitImageList::MakeItem() {
  return std::make_unique<TKitImageListItem>(this);
}

TKitImageListItem* TKitImageList::At(int ListIndex) const {
  if (ListIndex >= Count()) return nullptr;
  return static_cast<TKitImageListItem*>(GetItem(ListIndex));
}

platform::Canvas* TKitImageList::BmpCanvas(int ListIndex) {
  TKitImageListItem* item = At(ListIndex);
  // The canvas covers the whole strip and not one image, so a caller finds the cell with ItemRect.
  // The const_cast is needed because the item hands out its strip read-only; drawing this way does
  // not go through Change.
  return item ? &const_cast<Bitmap&>(item->GetImageBitmap()).canvas() : nullptr;
}

Rect TKitImageList::ItemRect(int ListIndex, int Index) {
  TKitImageListItem* item = At(ListIndex);
  // Tested here because GetImageRect would raise; this query answers a bad image index with an
  // empty rectangle.
  if (!item || Index < 0 || Index >= item->Count()) return Rect();
  return item->GetImageRect(Index);
}

int TKitImageList::Dimensions(int ListIndex, int Which) {
  TKitImageListItem* item = At(ListIndex);
  if (!item) return 0;
  return Which == 0 ? item->Width() : item->Height();
}

int TKitImageList::ItemCount(int ListIndex) {
  TKitImageListItem* item = At(ListIndex);
  return item ? item->Count() : -1;
}

bool TKitImageList::IsValidItem(int ListIndex, int Index) {
  TKitImageListItem* item = At(ListIndex);
  return item && Index >= 0 && Index < item->Count();
}

void TKitImageList::GetBitmapItem(int ListIndex, int Index, Bitmap* Target) {
  if (Target && IsValidItem(ListIndex, Index)) At(ListIndex)->GetBitmap(Index, *Target);
}

bool TKitImageList::Masked(int ListIndex) {
  TKitImageListItem* item = At(ListIndex);
  return item && item->Masked();
}

const KitPalette* TKitImageList::Palette(int) {
  return nullptr;
}

// The bottom left pixel of the cell is the transparent colour: for the third image of a 16 x 16
// strip that is the pixel at (32, 15). The mask drops the bits above the 24 colour bits.
Colour TKitImageList::TransparentColor(int ListIndex, int Index) {
  if (!IsValidItem(ListIndex, Index)) return kOutside;
  const TKitImageListItem& item = *At(ListIndex);
  return item.GetImageBitmap().pixel(item.GetImageRect(Index).left, item.Height() - 1) & 0xFFFFFF;
}

Colour TKitImageList::GetColorAtPoint(Point P, int ListIndex, int Index) {
  if (!IsValidItem(ListIndex, Index)) return kOutside;
  const TKitImageListItem& item = *At(ListIndex);
  return item.GetImageBitmap().pixel(item.GetImageRect(Index).left + P.x, item.Height() - 1 + P.y) & 0xFFFFFF;
}

void TKitImageList::Draw(platform::Canvas& Canvas, int X, int Y, int ListIndex, int Index) {
  if (IsValidItem(ListIndex, Index)) At(ListIndex)->Draw(Canvas, X, Y, Index);
}

// Common path of DrawExt and ClipDraw. A masked strip is drawn through its mask and needs no key
// colour; otherwise the bottom left pixel of the cell is the key, as in TransparentColor.
void TKitImageList::Place(platform::Canvas& Canvas, const Rect& R, std::uint32_t ClipOffset, int ListIndex,
                          int Index, std::uint16_t Flags) {
  if (!IsValidItem(ListIndex, Index)) return;
  const TKitImageListItem& item = *At(ListIndex);
  const Rect src = item.GetImageRect(Index);
  if (item.Masked()) {
    KitBmpClipDrawExt(Canvas, R, item.GetImageBitmap(), src, Flags | KIT_BMP_MASK, ClipOffset, 0,
                      &item.GetImageMaskBitmap());
  } else {
    const Colour key = item.GetImageBitmap().pixel(src.left, item.Height() - 1) & 0xFFFFFF;
    KitBmpClipDrawExt(Canvas, R, item.GetImageBitmap(), src, Flags, ClipOffset, key, nullptr);
  }
}

void TKitImageList::DrawExt(platform::Canvas& Canvas, const Rect& R, int ListIndex, int Index,
                            std::uint16_t Flags) {
  // The clip flag is removed because there is no clip offset to go with it; 0 is passed in its
  // place.
  Place(Canvas, R, 0, ListIndex, Index, static_cast<std::uint16_t>(Flags & ~KIT_BMP_CLIP));
}

void TKitImageList::ClipDraw(platform::Canvas& Canvas, const Rect& R, std::uint32_t ClipOffset, int ListIndex,
                             int Index, std::uint16_t Flags) {
  Place(Canvas, R, ClipOffset, ListIndex, Index, Flags);
}

// ---- String and wave lists

TKitStringList::TKitStringList(QObject* Owner)
    : TKitCustomContainer(Owner, TKitListItemClassType::icStringList) {}

std::unique_ptr<TKitListItem> TKitStringList::MakeItem() {
  return std::make_unique<TKitStringListItem>(this);
}

TKitWaveList::TKitWaveList(QObject* Owner) : TKitCustomContainer(Owner, TKitListItemClassType::icWave) {}

std::unique_ptr<TKitListItem> TKitWaveList::MakeItem() {
  return std::make_unique<TKitWaveListItem>(this);
}

// ---- The container of four lists

TKitContainer::TKitContainer(QObject* Owner)
    : TKitBaseContainer(Owner),
      FBitmapList(std::make_unique<TKitBitmapList>()),
      FImageList(std::make_unique<TKitImageList>()),
      FWaveList(std::make_unique<TKitWaveList>()),
      FStringList(std::make_unique<TKitStringList>()) {
  // The handlers keep plain pointers to this container and to the list. That holds because the
  // container owns the lists, so the lists do not outlive it.
  for (TKitCustomContainer* list : std::initializer_list<TKitCustomContainer*>{
           FBitmapList.get(), FImageList.get(), FWaveList.get(), FStringList.get()})
    list->OnChange = [this, list](TKitCustomComponent&) { GetChange(*list); };
}

TKitContainer::~TKitContainer() = default;

void TKitContainer::GetChange(TKitCustomContainer& Sender) {
  // At design time a changed list is copied whole into the matching list of the global container.
  // That copy fires the global list's event and enters this method again for the global container,
  // where the second condition stops the recursion.
  if (IsDesigning() && this != &KitContainer()) {
    TKitContainer& global = KitContainer();
    TKitCustomContainer* target = nullptr;
    switch (Sender.ListType()) {
      case TKitListItemClassType::icBitmap:
        target = global.FBitmapList.get();
        break;
      case TKitListItemClassType::icImageList:
        target = global.FImageList.get();
        break;
      case TKitListItemClassType::icWave:
        target = global.FWaveList.get();
        break;
      case TKitListItemClassType::icStringList:
        target = global.FStringList.get();
        break;
      default:
        break;
    }
    if (target) target->Assign(Sender);
  }
  // Reached for all list kinds, after the global copy, so links of this container that look at the
  // global one find it already updated.
  Change();
}

TKitContainer& KitContainer() {
  // Made on first call and destroyed at program end; the language guarantees that simultaneous
  // first calls create only one.
  static const std::unique_ptr<TKitContainer> container = std::make_unique<TKitContainer>();
  return *container;
}

// ---- Free functions

std::string KitWriteGlobalIdent(const TKitCustomImageList* List) {
  // Goes by address and not by content: only the bitmap and image lists of the global container
  // have an ident. Another list with the same items, or null, gives an empty string.
  if (!List) return {};
  TKitContainer& c = KitContainer();
  if (List == &c.BitmapList()) return KitICGetIdent(TKitListItemClassType::icBitmap);
  if (List == &c.ImageList()) return KitICGetIdent(TKitListItemClassType::icImageList);
  return {};
}

// The reverse of KitWriteGlobalIdent. The list returned belongs to the global container and must
// not be deleted; an unknown ident gives null.
TKitCustomImageList* KitReadGlobalIdent(const std::string& Ident) {
  if (Ident == KitICGetIdent(TKitListItemClassType::icBitmap)) return &KitContainer().BitmapList();
  if (Ident == KitICGetIdent(TKitListItemClassType::icImageList)) return &KitContainer().ImageList();
  return nullptr;
}

bool KitIsGlobalIdent(const TKitCustomImageList* List) {
  return !KitWriteGlobalIdent(List).empty();
}

// False means only that there is no offset table; a bad index or offset raises. On success the
// stream is left wherever reading the item ended.
bool KitListGetItemFromStream(KitStream& Stream, const std::vector<std::int64_t>* Offsets, int Index,
                              TKitListItem& Item) {
  if (!Offsets) return false;
  if (Index < 0 || Index >= static_cast<int>(Offsets->size())) IndexError(Index);
  const std::int64_t at = (*Offsets)[static_cast<std::size_t>(Index)];
  // An item needs at least one byte, so an offset equal to the size is refused: in a stream of 100
  // bytes, 99 is the last one accepted.
  if (at < 0 || at >= Stream.Size()) throw EKitStreamError(SReadError);
  Stream.SetPosition(at);
  Item.ReadData(Stream);
  return true;
}

void KitListGetItemFromFile(const std::string& FileName, TKitListItemClassType ItemType,
                            const std::vector<std::int64_t>* Offsets, TKitListItem& Item, int Index) {
  std::vector<std::int64_t> own;
  KitFileStream file(FileName, KitFileStream::Mode::Read);
  std::int32_t count = -1;
  // The header is read even when the caller brings offsets, because the kind has to be checked.
  // Only without them is the local table filled, which spares callers who load several items from
  // reading it each time.
  const TKitListItemClassType type = KitListGetFileType(file, count, Offsets ? nullptr : &own);
  if (type != ItemType) throw EKitError(std::string(SFOpenError) + ": " + FileName);
  KitListGetItemFromStream(file, Offsets ? Offsets : &own, Index, Item);
}

void KitBMLGetItem(const std::string& FileName, int Index, Bitmap& Target) {
  // A temporary item without an owner notifies nobody and cannot fetch, so the stored bitmap is
  // exactly what the file held. Target is assigned last and stays unchanged if reading raises.
  TKitBitmapListItem item;
  KitListGetItemFromFile(FileName, TKitListItemClassType::icBitmap, nullptr, item, Index);
  Target = item.StoredBitmap();
}

bool KitBmpLoadFromFile(const std::string&) {
  return false;
}

// ---- TKitImageLink

TKitImageLink::TKitImageLink(std::function<void()> OnChange, std::function<void()> OnListGone)
    : FOnChange(std::move(OnChange)), FOnListGone(std::move(OnListGone)) {
  FChangeLink.OnChange = [this](TKitChangeLink&) {
    if (FOnChange) FOnChange();
  };
}

TKitImageLink::~TKitImageLink() {
  // The callback goes first so that a link being destroyed reports nothing more. Unlink must
  // follow, since the connection to the list's destroyed signal captures this object.
  FChangeLink.OnChange = nullptr;
  Unlink();
}

// Undoes both ties to the list, the signal connection and the registration, and may be called when
// there is none. It does not call FOnChange; SetList does that once the new list is in place.
void TKitImageLink::Unlink() {
  if (FListGone) QObject::disconnect(FListGone);
  FListGone = {};
  if (FList) FList->UnRegisterChanges(FChangeLink);
  FList.clear();
}

// Null is allowed and only detaches. FOnChange is called in each case, even when the same list is
// set again.
void TKitImageLink::SetList(TKitCustomImageList* v) {
  Unlink();
  FList = v;
  if (v) {
    v->RegisterChanges(FChangeLink);
    // The signal comes from the QObject destructor, when the list's own parts are already gone, so
    // the pointer is only cleared and not used. The container's destructor has by then released
    // the change link. FOnListGone runs last and finds the link empty.
    FListGone = QObject::connect(v, &QObject::destroyed, [this] {
      FList.clear();
      FListGone = {};
      if (FOnListGone) FOnListGone();
    });
  }
  if (FOnChange) FOnChange();
}

void TKitImageLink::SetIndex(int v) {
  // Negative values are ignored, but there is no upper check: an index may be set before the list
  // or its images exist, and Empty decides later whether it is valid. Without a list the value is
  // stored silently.
  if (v == FIndex || v < 0) return;
  FIndex = v;
  if (FList && FOnChange) FOnChange();
}

void TKitImageLink::SetListIndex(int v) {
  if (v == FListIndex || v < 0) return;
  FListIndex = v;
  if (FList && FOnChange) FOnChange();
}

// Asks the list anew at each call, so the answer follows images being added or removed. For a
// bitmap list this may load the picture.
bool TKitImageLink::Empty() const {
  return !FList || !FList->IsValidItem(FListIndex, FIndex);
}

bool TKitImageLink::InternalStored() const {
  return KitIsGlobalIdent(FList.data());
}

std::string TKitImageLink::WriteInternal() const {
  return KitWriteGlobalIdent(FList.data());
}

void TKitImageLink::ReadInternal(const std::string& Ident) {
  // An ident that names no global list leaves the present list in place instead of detaching it.
  if (TKitCustomImageList* list = KitReadGlobalIdent(Ident)) SetList(list);
}

}  // namespace kit
