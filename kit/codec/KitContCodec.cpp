/*
 * Encodes and decodes resource containers in layers: the item record, the container stream that
 * counts and strings records together, and the container file that puts an identifier in front.
 * Each read function mirrors its write function field by field, so a change of order or width on
 * one side needs the same change on the other. The container layer reaches records only through
 * callbacks and does not know their form. KitListGetFileType reads a file's head and index without
 * reading the records.
 */
#include "kit/codec/KitContCodec.h"

#include <array>

#include "kit/codec/KitStreamUtils.h"

namespace kit {

namespace {

struct TypeNames {
  const char* ident;
  const char* suffix;
};
// The order must follow TKitListItemClassType: Names uses the enum value as index, and
// KitListGetFileType casts the index back. Each identifier must have 8 characters, because the
// reader compares exactly 8.
constexpr std::array<TypeNames, 6> kTypes = {{{"KITIML30", "iml"},
                                              {"KITBML30", "bmp"},
                                              {"KITWVL30", "wav"},
                                              {"KITSLL30", "txt"},
                                              {"KITGLL50", "*"},
                                              {"KITRTL50", "rtf"}}};

// Length byte plus 8 characters.
constexpr std::int64_t kIdentSize = 9;

const TypeNames* Names(TKitListItemClassType t) {
  const auto i = static_cast<std::size_t>(t);
  // icInvalid has the value 6, one past the last entry, and so gives null.
  return i < kTypes.size() ? &kTypes[i] : nullptr;
}

}  // namespace

std::string KitICGetIdent(TKitListItemClassType ItemType) {
  const TypeNames* n = Names(ItemType);
  return n ? n->ident : "";
}

std::string KitICGetItemSuffix(TKitListItemClassType ItemType, bool WithDot) {
  const TypeNames* n = Names(ItemType);
  const std::string suffix = n ? n->suffix : "";
  // The dot is added to any suffix that is not empty, so icGeneric gives ".*".
  return WithDot && !suffix.empty() ? "." + suffix : suffix;
}

void KitCheckStripHeader(const KitStripHeader& Strip) {
  if (Strip.Width < 1 || Strip.Height < 1 || Strip.AllocBy < 1 || Strip.Count < 0)
    throw EKitInvalidGraphicOperation("Invalid image size");
  // Widened to 64 bits before multiplying, so a huge count cannot overflow and slip through. With
  // a width of 16, 2048 images make 32768 and pass; 2049 make 32784 and are refused.
  if (static_cast<std::int64_t>(Strip.Count) * Strip.Width > KIT_STRIP_MAX_WIDTH)
    throw EKitInvalidGraphicOperation("Too many images");
}

void KitWriteStripImages(KitStream& Stream, const KitItemRecord& Record, bool Compressed) {
  stWriteInteger(Stream, Record.Strip.Count);
  if (Record.Strip.Count > 0) {
    stWriteData(Stream, Record.StripImage, Compressed);
    if (Record.Strip.Masked) stWriteData(Stream, Record.StripMask, Compressed);
  }
}

// Reads only the count and the images. Height, Width, AllocBy and Masked must already be set in
// Record, since the header check uses the sizes and Masked decides whether a second image is read.
void KitReadStripImages(KitStream& Stream, KitItemRecord& Record, bool Compressed) {
  Record.Strip.Count = stReadInteger(Stream);
  KitCheckStripHeader(Record.Strip);
  // Cleared even when the count is 0, so a reused record does not keep the images of an earlier
  // read.
  Record.StripImage.clear();
  Record.StripMask.clear();
  if (Record.Strip.Count > 0) {
    Record.StripImage = stReadData(Stream, Compressed);
    if (Record.Strip.Masked) Record.StripMask = stReadData(Stream, Compressed);
  }
}

// The flag bits, not the contents, decide what is written: a description without its bit is left
// out. KIT_ITEM_DATA has no effect on image lists, and types without a case here store just the
// flag, description and ident.
void KitWriteItemRecord(KitStream& Stream, TKitListItemClassType ItemType, const KitItemRecord& Record) {
  const std::uint8_t flag = Record.Flag;
  const bool compressed = flag & KIT_ITEM_COMPRESSED;
  stWriteByte(Stream, flag);
  if (flag & KIT_ITEM_DESCRIPTION) stWriteString(Stream, Record.Description);
  if (flag & KIT_ITEM_IDENT) stWriteInteger(Stream, static_cast<std::int32_t>(Record.Ident));
  switch (ItemType) {
    case TKitListItemClassType::icImageList:
      stWriteInteger(Stream, Record.Strip.Height);
      stWriteInteger(Stream, Record.Strip.Width);
      stWriteInteger(Stream, Record.Strip.AllocBy);
      stWriteByte(Stream, Record.Strip.Masked);
      KitWriteStripImages(Stream, Record, compressed);
      break;
    case TKitListItemClassType::icBitmap:
    case TKitListItemClassType::icWave:
    case TKitListItemClassType::icStringList:
      if (flag & KIT_ITEM_DATA) stWriteData(Stream, Record.Data, compressed);
      break;
    default:
      break;
  }
}

KitItemRecord KitReadItemRecord(KitStream& Stream, TKitListItemClassType ItemType) {
  KitItemRecord r;
  r.Flag = stReadByte(Stream);
  const bool compressed = r.Flag & KIT_ITEM_COMPRESSED;
  if (r.Flag & KIT_ITEM_DESCRIPTION) stReadString(Stream, r.Description);
  // Four bytes are read but only the low 16 bits are kept: a stored 0x12345 becomes 0x2345.
  if (r.Flag & KIT_ITEM_IDENT) r.Ident = static_cast<std::uint32_t>(stReadInteger(Stream)) & 0xFFFF;
  switch (ItemType) {
    case TKitListItemClassType::icImageList:
      r.Strip.Height = stReadInteger(Stream);
      r.Strip.Width = stReadInteger(Stream);
      r.Strip.AllocBy = stReadInteger(Stream);
      r.Strip.Masked = stReadByte(Stream);
      KitReadStripImages(Stream, r, compressed);
      break;
    case TKitListItemClassType::icBitmap:
    case TKitListItemClassType::icWave:
    case TKitListItemClassType::icStringList:
      if (r.Flag & KIT_ITEM_DATA) r.Data = stReadData(Stream, compressed);
      break;
    default:
      break;
  }
  return r;
}

void KitWriteContainerStream(KitStream& Stream, int Count, bool MakeIndex,
                             const std::function<void(KitStream&, int)>& WriteItem) {
  stWriteInteger(Stream, Count);
  // The index comes before the records, but their positions are known only afterwards. Zeros hold
  // its place, and this position is where the real values go later, so a stream written with an
  // index must allow seeking.
  const std::int64_t index = Stream.Position();
  std::vector<std::int64_t> positions;
  if (MakeIndex)
    for (int i = 0; i < Count; ++i) stWriteInteger(Stream, 0);
  for (int i = 0; i < Count; ++i) {
    positions.push_back(Stream.Position());
    WriteItem(Stream, i);
  }
  if (MakeIndex && Count > 0) {
    const std::int64_t end = Stream.Position();
    // Index entries are signed 32-bit values. No record starts beyond the end, so this one test
    // covers all positions.
    if (end > INT32_MAX) throw EKitStreamError(SWriteError);
    Stream.SetPosition(index);
    for (std::int64_t p : positions) stWriteInteger(Stream, static_cast<std::int32_t>(p));
    // Back behind the last record, so that whatever the caller writes next does not overwrite
    // records.
    Stream.SetPosition(end);
  }
}

void KitReadContainerStream(KitStream& Stream, bool HasIndex,
                            const std::function<void(KitStream&, int)>& ReadItem) {
  const std::int32_t count = stReadInteger(Stream);
  // Every record takes at least its flag byte, every index entry 4 bytes.
  const std::int64_t least = HasIndex ? 5 : 1;
  // With 50 bytes left, an indexed stream may claim at most 10 records. The test also keeps the
  // index skip below inside the stream.
  if (count < 0 || count > Stream.Remaining() / least) throw EKitStreamError(SReadError);
  if (HasIndex) Stream.SetPosition(Stream.Position() + 4LL * count);
  // The index values are not used; records are read one after another, so ReadItem must consume
  // exactly one record per call.
  for (int i = 0; i < count; ++i) ReadItem(Stream, i);
}

void KitWriteContainerFile(KitStream& Stream, TKitListItemClassType ItemType, int Count,
                           const std::function<void(KitStream&, int)>& WriteItem) {
  const std::string ident = KitICGetIdent(ItemType);
  // A type without an identifier is refused before anything is written.
  if (ident.empty()) throw EKitStreamError(SWriteError);
  stWriteString(Stream, ident);
  KitWriteContainerStream(Stream, Count, true, WriteItem);
}

TKitListItemClassType KitListGetFileType(KitStream& Stream, std::int32_t& Count,
                                         std::vector<std::int64_t>* Offsets) {
  Count = -1;
  std::uint8_t ident[kIdentSize];
  Stream.ReadBuffer(ident, kIdentSize);
  auto type = TKitListItemClassType::icInvalid;
  // The identifier has no terminating zero, so it is compared as a view of exactly 8 characters,
  // and its length byte must be 8.
  for (std::size_t i = 0; i < kTypes.size(); ++i)
    if (ident[0] == 8 && std::string_view(reinterpret_cast<const char*>(ident + 1), 8) == kTypes[i].ident)
      type = static_cast<TKitListItemClassType>(i);
  Count = stReadInteger(Stream);
  // Here the count is returned as it was read; the range check below runs only when positions are
  // wanted for a known type.
  if (type == TKitListItemClassType::icInvalid || !Offsets) return type;
  // The index holds Count positions; each record takes at least one byte.
  const std::int64_t size = Stream.Size();
  if (Count < 0 || Count > Stream.Remaining() / 5) throw EKitStreamError(SReadError);
  Offsets->clear();
  // The lowest position a record can have: with 2 items 9 + 4 + 8 = 21, so 20 would point into the
  // index and is refused. Positions count from the stream's start, so the file has to begin at
  // position 0.
  const std::int64_t first = kIdentSize + 4 + 4LL * Count;
  for (std::int32_t i = 0; i < Count; ++i) {
    const std::int64_t p = stReadInteger(Stream);
    if (p < first || p >= size) throw EKitStreamError(SReadError);
    Offsets->push_back(p);
  }
  return type;
}

TKitListItemClassType KitListGetFileType(const std::string& FileName, std::int32_t& Count,
                                         std::vector<std::int64_t>* Offsets) {
  // Set before the file is opened, so the caller sees -1 even when opening raises an exception.
  Count = -1;
  KitFileStream file(FileName, KitFileStream::Mode::Read);
  return KitListGetFileType(file, Count, Offsets);
}

}  // namespace kit
