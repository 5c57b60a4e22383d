/*
 * Turns bitmaps into uncompressed BMP bytes and back, and passes those bytes through streams.
 * Writing settles on a depth, takes the fixed palette for it and maps each pixel to the nearest
 * entry; a palette the bitmap may carry itself is not consulted. Reading leaves the decoding to Qt
 * and then takes the pixel format from the header's bit count. The stream functions at the end
 * only join these two conversions to the stream's data items.
 */
#include "kit/KitStreamBmp.h"

#include <QByteArray>
#include <QImage>
#include <array>
#include <map>

#include "kit/KitBase.h"
#include "kit/codec/KitStreamUtils.h"

namespace kit {

namespace {

using platform::Colour;
using platform::PixelFormat;

// Held red first, while the BMP colour table and pixels are blue first; KitBmpDIBImage swaps the
// order as it writes.
struct Rgb {
  std::uint8_t r, g, b;
};

// The 16 standard colours in palette order.
constexpr std::array<Rgb, 16> kVga = {{{0, 0, 0},
                                       {128, 0, 0},
                                       {0, 128, 0},
                                       {128, 128, 0},
                                       {0, 0, 128},
                                       {128, 0, 128},
                                       {0, 128, 128},
                                       {192, 192, 192},
                                       {128, 128, 128},
                                       {255, 0, 0},
                                       {0, 255, 0},
                                       {255, 255, 0},
                                       {0, 0, 255},
                                       {255, 0, 255},
                                       {0, 255, 255},
                                       {255, 255, 255}}};

// The fixed 256-colour palette: a 6 x 6 x 6 colour cube, the 16 standard
// colours and 24 greys.
std::vector<Rgb> Palette256() {
  // The order fixes the indices: the cube fills 0 to 215 as 36r + 6g + b, the standard colours 216
  // to 231 and the greys 232 to 255. So (255, 0, 51) is 5 * 36 + 0 + 1 = 181.
  std::vector<Rgb> p;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back({static_cast<std::uint8_t>(r * 51), static_cast<std::uint8_t>(g * 51),
                     static_cast<std::uint8_t>(b * 51)});
  p.insert(p.end(), kVga.begin(), kVga.end());
  // The greys run from 10 to 240; black and white are already in the cube.
  for (int i = 1; i <= 24; ++i) {
    const auto v = static_cast<std::uint8_t>(i * 10);
    p.push_back({v, v, v});
  }
  return p;
}

// An empty palette means that pixels are stored as direct colours, so 24 bits get no colour table.
std::vector<Rgb> PaletteFor(int bits) {
  switch (bits) {
    case 1:
      return {{0, 0, 0}, {255, 255, 255}};
    case 4:
      return {kVga.begin(), kVga.end()};
    case 8:
      return Palette256();
    default:
      return {};
  }
}

int OwnBits(const platform::Bitmap& b) {
  switch (b.pixelFormat()) {
    case PixelFormat::Bit1:
      return 1;
    case PixelFormat::Bit4:
      return 4;
    case PixelFormat::Bit8:
      return 8;
    default:
      return 24;
  }
}

int BitsFor(const platform::Bitmap& b, int Colors) {
  // Overrides the caller's choice: a monochrome bitmap asked for with 256 colours still gives 1
  // bit.
  if (b.pixelFormat() == PixelFormat::Bit1) Colors = 2;
  switch (Colors) {
    // 0 and -1 mean the same depth here; they differ only in how stWriteBitmap treats an empty
    // bitmap.
    case 0:
    case -1:
      return OwnBits(b);
    case 2:
      return 1;
    case 16:
      return 4;
    case 256:
      return 8;
    default:
      return 24;
  }
}

// Nearest palette entry, remembered per colour.
class Quantiser {
 public:
  // Keeps a reference, so the palette must outlive the quantiser.
  explicit Quantiser(const std::vector<Rgb>& p) : palette_(p) {}
  int operator()(Colour c) {
    // The search below walks the whole palette, so each distinct colour pays for it once.
    const auto it = cache_.find(c);
    if (it != cache_.end()) return it->second;
    const int r = platform::RedOf(c), g = platform::GreenOf(c), b = platform::BlueOf(c);
    int best = 0;
    // -1 marks that no entry was measured yet, so the first one is always taken.
    long bestDistance = -1;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
      const long dr = r - palette_[i].r, dg = g - palette_[i].g, db = b - palette_[i].b;
      const long d = dr * dr + dg * dg + db * db;
      // The strict comparison lets the lowest index win a tie. Pure red stands at 180 in the cube
      // and again at 225 among the standard colours of the 256-colour palette; 180 is used.
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
      }
    }
    cache_.emplace(c, best);
    return best;
  }

 private:
  const std::vector<Rgb>& palette_;
  std::map<Colour, int> cache_;
};

// BMP numbers are little-endian: 0x1234 is stored as 34 12. The bytes must already exist in the
// vector, which is not grown here.
void Put16(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  v[at] = static_cast<std::uint8_t>(x);
  v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
  Put16(v, at, x & 0xFFFF);
  Put16(v, at + 2, x >> 16);
}

}  // namespace

std::vector<std::uint8_t> KitBmpDIBImage(const platform::Bitmap& Bitmap, int Colors) {
  if (Bitmap.empty()) throw EKitError("Bitmap image is not valid");
  const int bits = BitsFor(Bitmap, Colors);
  const std::vector<Rgb> palette = PaletteFor(bits);
  const int w = Bitmap.width(), h = Bitmap.height();
  // Each row is padded to a multiple of 4 bytes. Five pixels at 24 bits need 15 bytes: (120 + 31)
  // / 32 * 4 = 16.
  const std::size_t stride = static_cast<std::size_t>((w * bits + 31) / 32 * 4);
  const std::size_t imageSize = stride * static_cast<std::size_t>(h);
  const std::size_t tableSize = palette.size() * 4;
  const std::size_t offBits = 14 + 40 + tableSize;
  // The zero fill is relied on: it supplies the row padding, the header fields not set below
  // (among them compression, where 0 is uncompressed) and the clear bits that the 4-bit and 1-bit
  // cases OR into.
  std::vector<std::uint8_t> out(offBits + imageSize, 0);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out, 2, static_cast<std::uint32_t>(out.size()));
  Put32(out, 10, static_cast<std::uint32_t>(offBits));
  Put32(out, 14, 40);
  Put32(out, 18, static_cast<std::uint32_t>(w));
  // A positive height tells readers that the rows are stored bottom-up, which must agree with the
  // row address computed below.
  Put32(out, 22, static_cast<std::uint32_t>(h));
  Put16(out, 26, 1);
  Put16(out, 28, static_cast<std::uint32_t>(bits));
  Put32(out, 34, static_cast<std::uint32_t>(imageSize));
  // Each table entry takes four bytes; the fourth stays zero.
  for (std::size_t i = 0; i < palette.size(); ++i) {
    out[54 + 4 * i] = palette[i].b;
    out[54 + 4 * i + 1] = palette[i].g;
    out[54 + 4 * i + 2] = palette[i].r;
  }
  Quantiser nearest(palette);
  for (int y = 0; y < h; ++y) {
    // With h = 3, row 0 of the bitmap lands in the last stored row, index 2.
    std::uint8_t* row = out.data() + offBits + stride * static_cast<std::size_t>(h - 1 - y);
    for (int x = 0; x < w; ++x) {
      // Only the three colour bytes are kept, so a set top byte cannot split one colour into
      // several cache entries.
      const Colour c = Bitmap.pixel(x, y) & 0xFFFFFF;
      const auto ux = static_cast<std::size_t>(x);
      switch (bits) {
        case 24:
          row[3 * ux] = static_cast<std::uint8_t>(platform::BlueOf(c));
          row[3 * ux + 1] = static_cast<std::uint8_t>(platform::GreenOf(c));
          row[3 * ux + 2] = static_cast<std::uint8_t>(platform::RedOf(c));
          break;
        case 8:
          row[ux] = static_cast<std::uint8_t>(nearest(c));
          break;
        case 4:
          // The left pixel of a pair takes the high half of the byte: indices 5 and 12 give 0x5C.
          row[ux / 2] |= static_cast<std::uint8_t>(nearest(c) << (ux % 2 ? 0 : 4));
          break;
        case 1:
          // Index 1 is white, and the leftmost pixel is the highest bit. Pixel 10 sets 0x80 >> 2 =
          // 0x20 in byte 1.
          if (nearest(c)) row[ux / 8] |= static_cast<std::uint8_t>(0x80 >> (ux % 8));
          break;
      }
    }
  }
  return out;
}

void KitBmpSaveDIBStream(KitStream& Stream, const platform::Bitmap& Bitmap, int Colors) {
  // The image is complete before anything is written, so an empty bitmap raises with the stream
  // untouched.
  Stream.WriteBytes(KitBmpDIBImage(Bitmap, Colors));
  Stream.SetPosition(0);
}

platform::Bitmap KitBmpFromImage(const std::vector<std::uint8_t>& Bytes) {
  if (Bytes.empty()) return platform::Bitmap();
  // 54 bytes are the two headers together; the check also guarantees that the bit count at bytes
  // 28 and 29 can be read below.
  if (Bytes.size() < 54 || Bytes[0] != 'B' || Bytes[1] != 'M')
    throw EKitInvalidGraphicOperation("Bitmap image is not valid");
  // Images written with the pixel bits right after the info header (the
  // colour table left out of the offset) still read: Qt's reader only moves
  // forward to an offset beyond the table.
  const QImage image = QImage::fromData(QByteArray::fromRawData(reinterpret_cast<const char*>(Bytes.data()),
                                                                static_cast<qsizetype>(Bytes.size())),
                                        "BMP");
  if (image.isNull()) throw EKitInvalidGraphicOperation("Bitmap image is not valid");
  // The pixels become 32-bit whatever the file's depth was, so the depth has to be set again from
  // the header. Files of 16 or 32 bits are marked as 24.
  platform::Bitmap b(image.convertToFormat(QImage::Format_RGB32));
  const std::uint32_t bits = Bytes[28] | Bytes[29] << 8;
  b.setPixelFormat(bits == 1   ? PixelFormat::Bit1
                   : bits == 4 ? PixelFormat::Bit4
                   : bits == 8 ? PixelFormat::Bit8
                               : PixelFormat::Bit24);
  return b;
}

void stWriteBitmap(KitStream& Stream, const platform::Bitmap& Bitmap, bool Compressed, int Colors) {
  // Only -1 accepts an empty bitmap: it is stored as no bytes, which KitBmpFromImage turns back
  // into an empty bitmap. With any other count KitBmpDIBImage raises.
  const std::vector<std::uint8_t> image =
      Colors == -1 && Bitmap.empty() ? std::vector<std::uint8_t>{} : KitBmpDIBImage(Bitmap, Colors);
  stWriteData(Stream, image, Compressed);
}

void stReadBitmap(KitStream& Stream, platform::Bitmap& Bitmap, bool Compressed) {
  // The assignment comes last, so Bitmap keeps its former content when reading or decoding raises.
  Bitmap = KitBmpFromImage(stReadData(Stream, Compressed));
}

}  // namespace kit
