#pragma once
// The stored formats of the kit's resource containers: the item types with
// their file identifiers and suffixes, the item record, the container stream
// (item count, optional index of positions, the records) and the container
// file (identifier, then a container stream with index).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/codec/KitStream.h"

namespace kit {

enum class TKitListItemClassType { icImageList, icBitmap, icWave, icStringList, icGeneric, icRTF, icInvalid };

// "KITIML30", "KITBML30", ... (empty for icInvalid).
std::string KitICGetIdent(TKitListItemClassType ItemType);
// "iml", "bmp", "wav", "txt", "*", "rtf" (empty for icInvalid); with a leading
// dot when WithDot and the suffix is not empty.
std::string KitICGetItemSuffix(TKitListItemClassType ItemType, bool WithDot);

// The flag byte of an item record.
inline constexpr std::uint8_t KIT_ITEM_COMPRESSED = 0x01;
inline constexpr std::uint8_t KIT_ITEM_DESCRIPTION = 0x02;
inline constexpr std::uint8_t KIT_ITEM_IDENT = 0x04;
inline constexpr std::uint8_t KIT_ITEM_DATA = 0x08;
inline constexpr std::uint8_t KIT_ITEM_MONO = 0x10;
inline constexpr std::uint8_t KIT_ITEM_4BIT = 0x20;
inline constexpr std::uint8_t KIT_ITEM_8BIT = 0x40;

// The widest image strip, in pixels.
inline constexpr std::int32_t KIT_STRIP_MAX_WIDTH = 32768;

// The strip part of an image-strip record.
struct KitStripHeader {
  std::int32_t Height = 16;
  std::int32_t Width = 16;
  std::int32_t AllocBy = 4;
  std::uint8_t Masked = 0;
  std::int32_t Count = 0;
};

// One item record in bytes. Data is the content of a bitmap (BMP file
// image), string (list text) or wave (RIFF image) item; an image strip has
// Strip, StripImage (BMP image) and, when masked, StripMask.
struct KitItemRecord {
  std::uint8_t Flag = 0;
  std::string Description;
  std::uint32_t Ident = 0;
  std::vector<std::uint8_t> Data;
  KitStripHeader Strip;
  std::vector<std::uint8_t> StripImage;
  std::vector<std::uint8_t> StripMask;
};

// Writes the record; the flag says what is present (description, ident,
// data for bitmap, string and wave items) and whether contents are
// compressed. An image strip's images follow when Strip.Count > 0.
void KitWriteItemRecord(KitStream& Stream, TKitListItemClassType ItemType, const KitItemRecord& Record);
// Reads one record. Image-strip sizes below 1, a growth step below 1 or a
// strip of more than 32,768 pixels raise EKitInvalidGraphicOperation
// ("Invalid image size", "Too many images") before anything is allocated.
KitItemRecord KitReadItemRecord(KitStream& Stream, TKitListItemClassType ItemType);

// The strip part alone (count and images; the raw-bytes property "Bitmap").
void KitReadStripImages(KitStream& Stream, KitItemRecord& Record, bool Compressed);
void KitWriteStripImages(KitStream& Stream, const KitItemRecord& Record, bool Compressed);
void KitCheckStripHeader(const KitStripHeader& Strip);

// Container stream: the 32-bit count, N absolute positions when MakeIndex,
// then the records written by WriteItem(Stream, i).
void KitWriteContainerStream(KitStream& Stream, int Count, bool MakeIndex,
                             const std::function<void(KitStream&, int)>& WriteItem);
// Reads the count (refused when the stream cannot hold that many records),
// skips the index when HasIndex, and calls ReadItem(Stream, i) per record.
void KitReadContainerStream(KitStream& Stream, bool HasIndex,
                            const std::function<void(KitStream&, int)>& ReadItem);

// Container file: the identifier of ItemType (a length byte 8, then 8
// characters), then a container stream with index.
void KitWriteContainerFile(KitStream& Stream, TKitListItemClassType ItemType, int Count,
                           const std::function<void(KitStream&, int)>& WriteItem);

// The item type of a container file from its identifier; Count gets the
// item count (-1 before it is read); Offsets, when given and the type is
// known, the item positions. A count that the file cannot hold, or a
// position outside it, raises EKitStreamError.
TKitListItemClassType KitListGetFileType(KitStream& Stream, std::int32_t& Count,
                                         std::vector<std::int64_t>* Offsets);
TKitListItemClassType KitListGetFileType(const std::string& FileName, std::int32_t& Count,
                                         std::vector<std::int64_t>* Offsets);

}  // namespace kit
