#pragma once
// Bitmaps in the kit's streams: the BMP file image writer with a chosen
// colour count, and the bitmap items (plain or compressed).

#include <cstdint>
#include <vector>

#include "kit/codec/KitStream.h"
#include "platform/gui/Bitmap.h"

namespace kit {

// The BMP file image of Bitmap: 14-byte file header, 40-byte info header,
// the colour table and the rows, bottom row first. Colors: 0 = the bitmap's
// own depth (16 and 32 bits and a device bitmap become 24), 2 = 1 bit,
// 16 = 4 bits (the 16 standard colours), 256 = 8 bits (a fixed palette);
// a monochrome bitmap always takes 2 colours; any other count gives 24
// bits. The pixel bits start after the colour table. Raises EKitError
// "Bitmap image is not valid" for an empty bitmap.
std::vector<std::uint8_t> KitBmpDIBImage(const platform::Bitmap& Bitmap, int Colors);
// Writes that image at the stream's position, then sets the position to 0.
void KitBmpSaveDIBStream(KitStream& Stream, const platform::Bitmap& Bitmap, int Colors);
// A bitmap from a BMP file image; an empty content gives an empty bitmap.
// Raises EKitInvalidGraphicOperation for bytes that are no readable BMP.
platform::Bitmap KitBmpFromImage(const std::vector<std::uint8_t>& Bytes);

// Colors -1 stores the bitmap at its own depth (an empty bitmap as no
// bytes); 0, 2, 16 and 256 as KitBmpDIBImage.
void stWriteBitmap(KitStream& Stream, const platform::Bitmap& Bitmap, bool Compressed, int Colors);
void stReadBitmap(KitStream& Stream, platform::Bitmap& Bitmap, bool Compressed);

}  // namespace kit
