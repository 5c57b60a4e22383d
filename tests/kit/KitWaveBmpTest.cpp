// The kit's wave object and bitmap stream items: byte layouts, round trips
// through streams and files, and refusal of damaged input.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/KitStreamBmp.h"
#include "kit/KitWave.h"
#include "kit/codec/KitLZRW.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds a 44-byte header followed by dataBytes of 8-bit samples that cycle through 128 to 132.
// The size after RIFF leaves out the first 8 bytes, so 300 data bytes give 336 there and an image
// of 344 bytes.
Bytes WaveImage(std::uint16_t channels, std::int32_t rate, std::size_t dataBytes) {
  KitMemoryStream s;
  s.Write("RIFF", 4);
  stWriteInteger(s, static_cast<std::int32_t>(36 + dataBytes));
  s.Write("WAVEfmt ", 8);
  stWriteInteger(s, 16);
  for (std::uint16_t w : {std::uint16_t{1}, channels}) {
    stWriteByte(s, static_cast<std::uint8_t>(w));
    stWriteByte(s, static_cast<std::uint8_t>(w >> 8));
  }
  stWriteInteger(s, rate);
  stWriteInteger(s, rate * channels);
  for (std::uint16_t w : {channels, std::uint16_t{8}}) {
    stWriteByte(s, static_cast<std::uint8_t>(w));
    stWriteByte(s, static_cast<std::uint8_t>(w >> 8));
  }
  s.Write("data", 4);
  stWriteInteger(s, static_cast<std::int32_t>(dataBytes));
  for (std::size_t i = 0; i < dataBytes; ++i) stWriteByte(s, static_cast<std::uint8_t>(128 + (i % 5)));
  return s.Bytes();
}

std::unique_ptr<TKitWave> Loaded(const Bytes& image) {
  auto w = std::make_unique<TKitWave>();
  KitMemoryStream s(image);
  w->LoadFromStream(s);
  return w;
}

// Returning a fixed text when nothing was thrown makes a missing error fail the comparison in the
// caller. Exceptions not derived from std::exception pass through.
std::string Message(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "(no error)";
}

}  // namespace

TEST(KitWave, RoundTripsThroughEveryLayout) {
  const Bytes image = WaveImage(2, 11025, 300);
  TKitWave wave;
  int changes = 0;
  wave.OnChange = [&](TKitObject&) { ++changes; };
  KitMemoryStream source(image);
  wave.LoadFromStream(source);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(wave.Size(), static_cast<std::int64_t>(image.size()));
  EXPECT_EQ(wave.MemoryWave()->Position(), 0);

  KitMemoryStream plain;
  wave.SaveToStream(plain);
  EXPECT_EQ(plain.Bytes(), image);

  for (bool compressed : {false, true}) {
    SCOPED_TRACE(compressed);
    KitMemoryStream s;
    stWriteWave(s, wave, compressed);
    if (!compressed) {
      // The plain item is a 4-byte length and then the image, 348 bytes for this one of 344.
      EXPECT_EQ(s.Size(), 4 + static_cast<std::int64_t>(image.size()));
      KitMemoryStream head(s.Bytes());
      EXPECT_EQ(stReadInteger(head), static_cast<std::int32_t>(image.size()));
    }
    s.SetPosition(0);
    TKitWave back;
    stReadWave(s, back, compressed);
    EXPECT_EQ(back.MemoryWave()->Bytes(), image);
  }

  testsupport::TempDir dir;
  const std::string file = (dir / "w.wav").string();
  wave.SaveToFile(file);
  EXPECT_EQ(testsupport::ReadBytes(file), image);
  EXPECT_EQ(TKitWave::CreateFromFile(file)->MemoryWave()->Bytes(), image);
}

TEST(KitWave, WithoutImage) {
  TKitWave wave;
  EXPECT_TRUE(wave.Empty());
  EXPECT_EQ(wave.Size(), 0);
  EXPECT_FALSE(wave.DataStored());
  KitMemoryStream ex, plain;
  // Without an image the two forms differ: WriteData still writes a length word of 0, so a reader
  // of items stays in step, while SaveToStream writes nothing.
  wave.WriteData(ex);
  wave.SaveToStream(plain);
  EXPECT_EQ(ex.Bytes(), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(plain.Size(), 0);

  // A length of 0 reads back as a wave without image.
  const auto other = Loaded(WaveImage(1, 8000, 4));
  ex.SetPosition(0);
  other->ReadData(ex);
  EXPECT_TRUE(other->Empty());
}

TEST(KitWave, OtherDataIsRefusedAndTheOldImageKept) {
  const Bytes image = WaveImage(1, 8000, 10);
  const auto loaded = Loaded(image);
  TKitWave& wave = *loaded;
  Bytes notWave = image;
  // Byte 8 is the W of the WAVE tag, so RIFF still matches and the refusal has to come from the
  // second tag.
  notWave[8] = 'X';
  KitMemoryStream bad(notWave);
  EXPECT_EQ(Message([&] { wave.LoadFromStream(bad); }), "TKitWave: Cannot open file %s");
  bad.SetPosition(0);
  EXPECT_THROW(wave.LoadFromStream(bad), EInvalidWave);
  EXPECT_EQ(wave.MemoryWave()->Bytes(), image);

  // Twenty bytes end right after the length of the format chunk. The tags are intact but the
  // fields are missing, which gives a different exception from a wrong tag.
  KitMemoryStream cut(Bytes(image.begin(), image.begin() + 20));
  EXPECT_THROW(wave.LoadFromStream(cut), EErrorCheckingWave);

  // A length beyond the stream is refused before anything is allocated.
  KitMemoryStream huge;
  // The length is positive as a signed 32-bit number, so a check for negative values alone would
  // let it through; just 54 bytes follow it.
  stWriteInteger(huge, 0x7FFFFFF0);
  huge.WriteBytes(image);
  huge.SetPosition(0);
  EXPECT_THROW(wave.LoadFromStreamEx(huge), EKitStreamError);
  EXPECT_EQ(wave.MemoryWave()->Bytes(), image);
}

TEST(KitWave, AssignCopiesTheBytes) {
  const auto loaded = Loaded(WaveImage(1, 8000, 6));
  const TKitWave& source = *loaded;
  TKitWave copy;
  int changes = 0;
  copy.OnChange = [&](TKitObject&) { ++changes; };
  copy.Assign(&source);
  EXPECT_EQ(changes, 1);
  // The streams must be distinct: with a shared one, a change to one wave would reach the other.
  ASSERT_NE(copy.MemoryWave(), source.MemoryWave());
  EXPECT_EQ(copy.MemoryWave()->Bytes(), source.MemoryWave()->Bytes());
  EXPECT_EQ(copy.MemoryWave()->Position(), 0);
  copy.Stop();  // nothing plays waves here: stopping is a no-op
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
}

// ---- Bitmaps

namespace {

// The colour index steps by 1 along a row and by 2 down a column, so row 0 starts red and row 1
// navy. Neighbouring pixels differ, which exposes shifted or flipped rows.
platform::Bitmap Sample(int w, int h) {
  platform::Bitmap b(w, h);
  const platform::Colour colours[] = {platform::colors::Red, platform::colors::White, platform::colors::Navy,
                                      platform::colors::Black, platform::colors::Lime};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.setPixel(x, y, colours[(x + 2 * y) % 5]);
  return b;
}

// Reads four bytes, low byte first; the caller makes sure that at + 3 lies inside b. The top byte
// is widened to unsigned because 0x80 or more shifted by 24 does not fit a 32-bit int.
std::uint32_t U32(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

}  // namespace

TEST(KitBmpStream, HeaderOfA24BitImage) {
  const Bytes img = KitBmpDIBImage(Sample(3, 2), 0);
  // Rows of 3 x 3 bytes padded to 12; no colour table.
  ASSERT_EQ(img.size(), 54u + 24u);
  EXPECT_EQ(img[0], 'B');
  EXPECT_EQ(img[1], 'M');
  // The file size is 14 + 40 + 24 = 78: file header, info header and pixels. The positive height
  // at offset 22 means that the rows run from the bottom up.
  EXPECT_EQ(U32(img, 2), 78u);
  EXPECT_EQ(U32(img, 6), 0u);
  EXPECT_EQ(U32(img, 10), 54u);
  EXPECT_EQ(U32(img, 14), 40u);
  EXPECT_EQ(U32(img, 18), 3u);
  EXPECT_EQ(U32(img, 22), 2u);
  EXPECT_EQ(img[26] | img[27] << 8, 1);
  EXPECT_EQ(img[28] | img[29] << 8, 24);
  EXPECT_EQ(U32(img, 30), 0u);
  EXPECT_EQ(U32(img, 34), 24u);
  // Bottom row first, blue green red: pixel (0, 1) is navy.
  EXPECT_EQ((Bytes{img[54], img[55], img[56]}), (Bytes{0x80, 0, 0}));
  // Top row, pixel (0, 0) red.
  EXPECT_EQ((Bytes{img[66], img[67], img[68]}), (Bytes{0, 0, 0xFF}));
}

TEST(KitBmpStream, ColourCountsAndPixelOffset) {
  // A colour table takes 4 bytes per entry, so 16 colours need 64. The counts 0, -1 and 7 match no
  // palette depth and give 24 bits without a table.
  struct Case {
    int colors;
    int bits;
    std::size_t table;
  } cases[] = {{2, 1, 8}, {16, 4, 64}, {256, 8, 1024}, {0, 24, 0}, {-1, 24, 0}, {7, 24, 0}};
  const platform::Bitmap b = Sample(5, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colors);
    const Bytes img = KitBmpDIBImage(b, c.colors);
    EXPECT_EQ(img[28], c.bits);
    // The pixel bits start after the colour table.
    EXPECT_EQ(U32(img, 10), 54u + c.table);
    // Rows are rounded up to whole 32-bit units. Five pixels at 4 bits are 20 bits, and (20 + 31)
    // / 32 = 1 unit or 4 bytes; at 24 bits, 120 bits become 4 units or 16 bytes.
    const std::size_t stride = static_cast<std::size_t>((5 * c.bits + 31) / 32 * 4);
    EXPECT_EQ(U32(img, 34), stride * 3);
    EXPECT_EQ(img.size(), 54u + c.table + stride * 3);
    const platform::Bitmap back = KitBmpFromImage(img);
    ASSERT_EQ(back.width(), 5);
    // Pure colours of both small palettes survive every depth but 1 bit.
    if (c.bits >= 4) {
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(back.pixel(x, y) & 0xFFFFFF, b.pixel(x, y)) << x << "," << y;
    }
  }
  platform::Bitmap mono = Sample(9, 2);
  mono.setPixelFormat(platform::PixelFormat::Bit1);
  const Bytes img = KitBmpDIBImage(mono, 256);
  EXPECT_EQ(img[28], 1) << "a monochrome bitmap is written with 2 colours";
  EXPECT_EQ(KitBmpFromImage(img).pixel(1, 0) & 0xFFFFFF, platform::colors::White);
}

TEST(KitBmpStream, SaveLeavesThePositionAtZeroAndRefusesEmptyBitmaps) {
  KitMemoryStream s;
  KitBmpSaveDIBStream(s, Sample(2, 2), 16);
  EXPECT_EQ(s.Position(), 0);
  // Two 4-bit pixels fill one byte, padded to 4, so the two rows take 8 bytes behind the 64-byte
  // table.
  EXPECT_EQ(s.Size(), 54 + 64 + 8);
  EXPECT_EQ(Message([&] { KitBmpSaveDIBStream(s, platform::Bitmap(), 0); }), "Bitmap image is not valid");
}

TEST(KitBmpStream, ItemsRoundTrip) {
  const platform::Bitmap b = Sample(4, 4);
  for (bool compressed : {false, true})
    for (int colors : {-1, 0, 16, 256}) {
      KitMemoryStream s;
      stWriteBitmap(s, b, compressed, colors);
      s.SetPosition(0);
      platform::Bitmap back;
      stReadBitmap(s, back, compressed);
      EXPECT_EQ(back.image().convertToFormat(QImage::Format_RGB32),
                b.image().convertToFormat(QImage::Format_RGB32));
      // Reading must use up exactly the item's own bytes, or a following item would be read from
      // the wrong place.
      EXPECT_EQ(s.Remaining(), 0);
    }
  KitMemoryStream junk;
  // The 60 bytes form a well-formed data item, so the length is accepted and the failure comes
  // from the content not being a bitmap.
  stWriteData(junk, Bytes(60, 'x'), false);
  junk.SetPosition(0);
  platform::Bitmap back;
  EXPECT_THROW(stReadBitmap(junk, back, false), EKitInvalidGraphicOperation);
}

TEST(KitBmpStream, ImagesWithTheTableLeftOutOfTheOffsetStillRead) {
  const platform::Bitmap b = Sample(4, 2);
  Bytes img = KitBmpDIBImage(b, 16);
  // The full offset is 54 + 64 = 118, which fits the low byte, so one patch is enough. Row 1 is
  // the bottom row and stored first; a reader that went by 54 would take colour table bytes for
  // its pixels.
  img[10] = 54;  // the pixel offset as older writers set it
  const platform::Bitmap back = KitBmpFromImage(img);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(back.pixel(x, 1) & 0xFFFFFF, b.pixel(x, 1));
}
