// The kit's byte formats: block compression, compressed streams, typed
// stream items, the wave check and the container records, byte for byte,
// and their refusal of damaged input.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kit/codec/KitContCodec.h"
#include "kit/codec/KitLZRW.h"
#include "kit/codec/KitStreamUtils.h"
#include "tests/support/TestSupport.h"

using namespace kit;
using namespace std::string_literals;
using Bytes = std::vector<std::uint8_t>;

namespace {

// The output buffer is given KIT_LZRW_SLACK bytes beyond the source to pack into; the returned
// length then cuts it to the block.
Bytes Compress(const Bytes& source) {
  Bytes out(source.size() + KIT_LZRW_SLACK);
  out.resize(KitLZRWCompress(source, out));
  return out;
}

// The room is a hard limit for the unpacked bytes: content that does not fit raises an error and
// is not cut short. The default is enough for a full chunk of a compressed stream.
Bytes Decompress(const Bytes& block, std::size_t room = KIT_LZRW_CHUNK) {
  Bytes out(room);
  out.resize(KitLZRWDecompress(block, out));
  return out;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

Bytes Random(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(gen());
  return b;
}

// Text-like bytes with many repeats and a few runs.
Bytes Mixed(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b;
  const std::string words[] = {"bevel ", "gradient ", "caption ", "glyph ", "panel "};
  while (b.size() < n) {
    // Draws 0 to 4 add a word, 5 adds a run of 20 to 319 equal bytes, and 6 a single byte. The
    // words give the packer copies to find, the runs give it run items.
    const unsigned k = gen() % 7;
    if (k < 5) {
      b.insert(b.end(), words[k].begin(), words[k].end());
    } else if (k == 5) {
      b.insert(b.end(), 20 + gen() % 300, static_cast<std::uint8_t>(gen()));
    } else {
      b.push_back(static_cast<std::uint8_t>(gen()));
    }
  }
  b.resize(n);
  return b;
}

Bytes SaveCompressed(const Bytes& content) {
  KitMemoryStream source(content), dest;
  SaveCompressedStream(source, dest, source.Size());
  return dest.Bytes();
}

Bytes LoadCompressed(const Bytes& stream) {
  KitMemoryStream source(stream), dest;
  LoadCompressedStream(source, dest);
  return dest.Bytes();
}

std::int32_t Int32At(const Bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}

}  // namespace

// ---- Blocks

TEST(KitLZRW, WorkedExamplesAreByteExact) {
  // The first byte is 0x80 for stored or 0x40 for packed. A packed block goes on with a 16-bit
  // control word, high byte first, whose bits from the top mark a literal (0) or a copy (1). In
  // 0x2000 the third bit is set: two literals, then 0x00 0x29, distance 2 and length 9 + 3 = 12. A
  // distance of 0 marks a run: 0x0054 = 84, plus 16, gives 100 bytes of A.
  struct Case {
    const char* name;
    Bytes source;
    Bytes block;
  } cases[] = {
      {"empty", {}, {0x80}},
      {"abc", Text("abc"), {0x80, 'a', 'b', 'c'}},
      {"100 equal bytes", Bytes(100, 'A'), {0x40, 0x80, 0x00, 0x00, 0x00, 0x54, 'A'}},
      // Literals a b, then a copy of 12 bytes from 2 back (K = 2 shl 4 + 9).
      {"repeated pair", Text("ababababababab"), {0x40, 0x20, 0x00, 'a', 'b', 0x00, 0x29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Compress(c.source), c.block);
    EXPECT_EQ(Decompress(c.block), c.source);
  }
}

TEST(KitLZRW, OverlappingCopyRepeatsAShortPattern) {
  // Literal 'x', literal 'y', then copy 7 bytes from 2 back.
  const Bytes block = {0x40, 0x20, 0x00, 'x', 'y', 0x00, 0x24};
  // The copy reads bytes that it has itself just written, so it must go forward byte by byte; a
  // block move would read bytes not yet there. Here 0x24 means distance 2 and length 4 + 3 = 7.
  EXPECT_EQ(Decompress(block), Text("xyxyxyxyx"));
}

TEST(KitLZRW, RoundTripsAndNeverExceedsSourcePlusOne) {
  for (std::size_t n : {1u, 2u, 3u, 17u, 4095u, 4096u, 5000u, 32781u, 65535u}) {
    for (const Bytes& source : {Random(n, static_cast<unsigned>(n)), Mixed(n, static_cast<unsigned>(n))}) {
      SCOPED_TRACE(n);
      const Bytes block = Compress(source);
      // The one extra byte is the flag: data that does not pack is stored as it is behind it.
      EXPECT_LE(block.size(), n + 1);
      EXPECT_EQ(Decompress(block, 65535), source);
    }
  }
  EXPECT_LT(Compress(Mixed(32781, 3)).size(), 32781u / 2) << "text-like data packs";
}

TEST(KitLZRW, BytesBeyondTheSourceDoNotChangeTheBlock) {
  const Bytes source = Mixed(1000, 9);
  Bytes padded = source;
  // The two added bytes repeat the end of the source, so a match that looked past the span could
  // grow. The block has to depend on the given length alone.
  padded.push_back(source[998]);
  padded.push_back(source[999]);
  Bytes out(source.size() + KIT_LZRW_SLACK);
  out.resize(KitLZRWCompress(std::span(padded.data(), source.size()), out));
  EXPECT_EQ(out, Compress(source));
}

TEST(KitLZRW, DamagedBlocksAreRefused) {
  // The blocks break off or overrun at different points. 0x01 0x00 asks for distance 16 with
  // nothing written yet; 0x0FEF + 16 = 4095 run bytes exceed a room of 100; in the control word
  // case sixteen literals use up the first word and one byte of the next remains.
  struct Case {
    const char* name;
    Bytes block;
    std::size_t room;
  } cases[] = {
      {"stored block larger than the output", Bytes(10, 0x80), 5},
      {"copy from before the output start", {0x40, 0x80, 0x00, 0x01, 0x00}, 100},
      {"run past the output", {0x40, 0x80, 0x00, 0x00, 0x0F, 0xEF, 'z'}, 100},
      {"copy cut off", {0x40, 0x40, 0x00, 'a', 0x00}, 100},
      {"run cut off", {0x40, 0x80, 0x00, 0x00, 0x00, 0x54}, 100},
      {"control word cut off",
       {0x40, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 0x00},
       100},
      {"literal past the output", {0x40, 0x00, 0x00, 'a', 'b'}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(Decompress(c.block, c.room), EKitStreamError);
  }
  EXPECT_TRUE(Decompress({}).empty()) << "an empty block gives nothing";
  // The control word announces a copy, but the block ends before it begins. An end between items
  // is normal; an end inside an item or a control word, as in the cases above, is an error.
  EXPECT_TRUE(Decompress({0x40, 0x80, 0x00}).empty());
}

// ---- Compressed streams

TEST(KitCompressedStream, LayoutOfChunks) {
  EXPECT_EQ(SaveCompressed({}), (Bytes{0, 0, 0, 0}));

  // Random bytes do not pack: one stored chunk of 32,782 bytes.
  const Bytes one = SaveCompressed(Random(32781, 1));
  ASSERT_EQ(one.size(), 4u + 4u + 32782u);
  // The total leaves out its own 4 bytes but counts the length word of the chunk: 4 + 32782 =
  // 32786.
  EXPECT_EQ(Int32At(one, 0), 32786);
  EXPECT_EQ(Int32At(one, 4), 32782);
  EXPECT_EQ(one[8], 0x80);

  // Two chunks: 32,781 bytes, then the rest.
  const Bytes content = Mixed(40000, 5);
  const Bytes two = SaveCompressed(content);
  const std::int32_t l1 = Int32At(two, 4);
  // The second length word follows the first chunk, at 4 + 4 + l1. The 40000 bytes split into
  // 32781 and 7219.
  const std::int32_t l2 = Int32At(two, 8 + static_cast<std::size_t>(l1));
  EXPECT_EQ(Int32At(two, 0), 8 + l1 + l2);
  EXPECT_EQ(two.size(), 12u + static_cast<std::size_t>(l1 + l2));
  EXPECT_EQ(Decompress(Bytes(two.begin() + 8, two.begin() + 8 + l1)).size(), 32781u);
  EXPECT_EQ(LoadCompressed(two), content);
}

TEST(KitCompressedStream, WrittenAtThePositionAndAppendedOnLoad) {
  KitMemoryStream dest;
  stWriteByte(dest, 0xAA);
  KitMemoryStream source(Text("xxhello"));
  source.SetPosition(2);
  // Saving starts at the source's position 2, so the two x are left out. The bytes 0xAA and 0xBB
  // frame the data to show that nothing around it is overwritten.
  SaveCompressedStream(source, dest, 5);
  stWriteByte(dest, 0xBB);
  EXPECT_EQ(dest.Bytes().front(), 0xAA);
  EXPECT_EQ(dest.Bytes().back(), 0xBB);

  dest.SetPosition(1);
  KitMemoryStream out(Text(">"));
  out.SetPosition(1);
  LoadCompressedStream(dest, out);
  EXPECT_EQ(out.Bytes(), Text(">hello"));
  // Loading ends right behind the last chunk, so whatever follows in the stream can be read next.
  EXPECT_EQ(stReadByte(dest), 0xBB);
}

TEST(KitCompressedStream, DamagedStreamsAreRefused) {
  const Bytes good = SaveCompressed(Mixed(5000, 2));
  // Overwrites a 32-bit value, low byte first, in a copy of the good stream. Offset 0 is the total
  // and offset 4 the length of the first chunk, so one field is wrong at a time.
  auto patched = [&](std::size_t at, std::int32_t v) {
    Bytes b = good;
    for (int i = 0; i < 4; ++i)
      b[at + static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    return b;
  };
  struct Case {
    const char* name;
    Bytes stream;
  } cases[] = {
      {"total beyond the stream", patched(0, Int32At(good, 0) + 1)},
      {"negative total", patched(0, -8)},
      {"huge total", patched(0, 0x7FFFFFFF)},
      {"chunk length 0", patched(4, 0)},
      {"negative chunk length", patched(4, -1)},
      {"chunk length over 32,782", patched(4, 40000)},
      {"chunk length beyond the total", patched(4, Int32At(good, 4) + 1)},
      {"cut off", Bytes(good.begin(), good.end() - 3)},
      {"total cut off", {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(LoadCompressed(c.stream), EKitStreamError);
  }
  KitMemoryStream source(good), dest;
  // The third argument caps the unpacked size. The content has 5000 bytes, so 4999 is the highest
  // limit that must fail.
  EXPECT_THROW(LoadCompressedStream(source, dest, 4999), EKitStreamError) << "content above the limit";
  KitMemoryStream shortSource(Text("abc")), sink;
  EXPECT_THROW(SaveCompressedStream(shortSource, sink, 4), EKitStreamError);
}

// ---- Typed items

TEST(KitStreamUtils, IntegersBytesAndShortStrings) {
  KitMemoryStream s;
  stWriteInteger(s, -2);
  stWriteByte(s, 7);
  stWriteString(s, "Gain");
  stWriteString(s, std::string(255, 'q'));
  // A short string is one length byte plus its characters: 4 characters take 5 bytes, and 255, the
  // most that a length byte can hold, take 256.
  EXPECT_EQ(s.Size(), 4 + 1 + 5 + 256);
  EXPECT_EQ(Bytes(s.Bytes().begin(), s.Bytes().begin() + 10),
            (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 7, 4, 'G', 'a', 'i', 'n'}));
  // The length has to be checked before its byte goes out, or the stream would be left with half
  // an item.
  EXPECT_THROW(stWriteString(s, std::string(256, 'q')), EKitStreamError);
  EXPECT_EQ(s.Size(), 266) << "nothing written for a string that does not fit";

  s.SetPosition(0);
  EXPECT_EQ(stReadInteger(s), -2);
  EXPECT_EQ(stReadByte(s), 7);
  std::string text;
  stReadString(s, text);
  EXPECT_EQ(text, "Gain");
  stReadString(s, text);
  EXPECT_EQ(text, std::string(255, 'q'));
  EXPECT_THROW(stReadByte(s), EKitStreamError);

  KitMemoryStream cut(Bytes{5, 'a', 'b'});
  EXPECT_THROW(stReadString(cut, text), EKitStreamError);
}

TEST(KitStreamUtils, StringListsPlainAndCompressed) {
  const std::vector<std::string> lines = {"first", "", "third line"};
  KitMemoryStream plain;
  stWriteStringList(plain, lines, false);
  // The length 21 is 7 + 2 + 12: each line carries its own CR LF, the last one too, and the empty
  // line is nothing but that pair.
  EXPECT_EQ(plain.Bytes(), (Bytes{21,  0,   0,   0,   'f', 'i', 'r', 's', 't', '\r', '\n', '\r', '\n',
                                  't', 'h', 'i', 'r', 'd', ' ', 'l', 'i', 'n', 'e',  '\r', '\n'}));
  for (bool compressed : {false, true}) {
    KitMemoryStream s;
    stWriteStringList(s, lines, compressed);
    s.SetPosition(0);
    std::vector<std::string> read = {"old"};
    stReadStringList(s, read, compressed);
    EXPECT_EQ(read, lines);
  }
  // A lone LF, a lone CR and the pair each end one line, and a last line without an ending still
  // counts.
  EXPECT_EQ(KitStringListLines("a\nb\rc\r\nd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_TRUE(KitStringListLines("").empty());
}

TEST(KitStreamUtils, PlainLengthIsCheckedBeforeAllocating) {
  // Four bytes follow the length word, so 5 is just one too many; -1 and the largest value cover
  // the two ends of the range.
  for (std::int32_t length : {-1, 5, 0x7FFFFFFF}) {
    KitMemoryStream s;
    stWriteInteger(s, length);
    stWriteInteger(s, 0);
    s.SetPosition(0);
    EXPECT_THROW(stReadData(s, false), EKitStreamError) << length;
  }
}

// ---- Waves

namespace {

// The format tag and sample width can be chosen here, and a frame takes channels * bits / 8 bytes.
// Two channels at 16 bits give 4, so 10 frames are 40 data bytes.
Bytes WaveImage(std::uint16_t tag, std::uint16_t channels, std::int32_t rate, std::uint16_t bits,
                std::size_t frames) {
  KitMemoryStream s;
  const std::uint16_t align = static_cast<std::uint16_t>(channels * bits / 8);
  const std::size_t data = frames * align;
  s.Write("RIFF", 4);
  stWriteInteger(s, static_cast<std::int32_t>(36 + data));
  s.Write("WAVEfmt ", 8);
  stWriteInteger(s, 16);
  const auto word = [&](std::uint16_t w) {
    stWriteByte(s, static_cast<std::uint8_t>(w));
    stWriteByte(s, static_cast<std::uint8_t>(w >> 8));
  };
  word(tag);
  word(channels);
  stWriteInteger(s, rate);
  stWriteInteger(s, rate * align);
  word(align);
  word(bits);
  s.Write("data", 4);
  stWriteInteger(s, static_cast<std::int32_t>(data));
  for (std::size_t i = 0; i < data; ++i) stWriteByte(s, static_cast<std::uint8_t>(i * 7));
  return s.Bytes();
}

}  // namespace

TEST(KitWaveInfo, ReadsTheFormatChunk) {
  KitMemoryStream s(WaveImage(1, 2, 22050, 16, 10));
  // Starting away from the beginning shows that the check goes to offset 0 by itself; it also
  // leaves the stream there.
  s.SetPosition(17);
  TKitWaveInfo info;
  ASSERT_TRUE(KitGetWaveStreamInfo(&s, info));
  // The size is the value from the RIFF header, 76 here, and not the 84 bytes of the whole image.
  EXPECT_EQ(info.Size, 36 + 40);
  EXPECT_EQ(info.SampleRate, 22050);
  EXPECT_EQ(info.Channels, TKitChannelMode::cmStereo);
  EXPECT_EQ(info.Format, TKitWaveFormat::wfPCM);
  EXPECT_EQ(info.BitsCount, 16);
  EXPECT_EQ(s.Position(), 0);

  KitMemoryStream other(WaveImage(3, 5, 8000, 32, 1));
  // A wave with a format tag or channel count that has no name of its own is still accepted, and
  // reported as unknown.
  ASSERT_TRUE(KitGetWaveStreamInfo(&other, info));
  EXPECT_EQ(info.Format, TKitWaveFormat::wfUnknown);
  EXPECT_EQ(info.Channels, TKitChannelMode::cmUnknown);
}

TEST(KitWaveInfo, AgreesWithPythonsWaveModule) {
  testsupport::TempDir dir;
  const auto file = dir / "tone.wav";
  const std::string script =
      "import wave,sys\nw=wave.open(sys.argv[1],'wb')\nw.setnchannels(1)\nw.setsampwidth(1)\n"
      "w.setframerate(11025)\nw.writeframes(bytes(range(200)))\nw.close()\n";
  testsupport::WriteText(dir / "make.py", script);
  // A file from an independent writer guards against the helper above and the reader sharing one
  // mistake. The rest needs that file, hence the ASSERT.
  ASSERT_EQ(testsupport::Run(std::string(LB_PYTHON) + " " + testsupport::Quote(dir / "make.py") + " " +
                             testsupport::Quote(file)),
            0);
  KitMemoryStream s(testsupport::ReadBytes(file));
  TKitWaveInfo info;
  ASSERT_TRUE(KitGetWaveStreamInfo(&s, info));
  EXPECT_EQ(info.SampleRate, 11025);
  EXPECT_EQ(info.Channels, TKitChannelMode::cmMono);
  EXPECT_EQ(info.BitsCount, 8);
  EXPECT_EQ(info.Size, static_cast<std::int32_t>(s.Size() - 8));
}

TEST(KitWaveInfo, RejectsOtherDataAndRaisesOnShortStreams) {
  TKitWaveInfo info;
  EXPECT_FALSE(KitGetWaveStreamInfo(nullptr, info));
  KitMemoryStream empty;
  EXPECT_FALSE(KitGetWaveStreamInfo(&empty, info));
  for (const char* tag : {"RIFX", "WAVX", "fmtX"}) {
    Bytes image = WaveImage(1, 1, 8000, 8, 4);
    const std::size_t at = tag[0] == 'R' ? 0 : tag[0] == 'W' ? 8 : 12;
    image[at + 3] = 'X';
    KitMemoryStream s(image);
    s.SetPosition(5);
    EXPECT_FALSE(KitGetWaveStreamInfo(&s, info)) << tag;
    EXPECT_EQ(s.Position(), 0);
  }
  const Bytes image = WaveImage(1, 1, 8000, 8, 4);
  // Thirty bytes hold the tags but end inside the format fields. Recognised data that is cut off
  // raises, whereas the foreign data above just returns false.
  KitMemoryStream cut(Bytes(image.begin(), image.begin() + 30));
  try {
    KitGetWaveStreamInfo(&cut, info);
    FAIL() << "no error";
  } catch (const EErrorCheckingWave& e) {
    EXPECT_STREQ(e.what(), "GetWaveData: Cannot open file %s");
  }
  EXPECT_EQ(cut.Position(), 0);
}

// ---- Container records

TEST(KitContainerCodec, NamesOfTheItemTypes) {
  EXPECT_EQ(KitICGetIdent(TKitListItemClassType::icImageList), "KITIML30");
  EXPECT_EQ(KitICGetIdent(TKitListItemClassType::icRTF), "KITRTL50");
  EXPECT_EQ(KitICGetItemSuffix(TKitListItemClassType::icBitmap, true), ".bmp");
  EXPECT_EQ(KitICGetItemSuffix(TKitListItemClassType::icGeneric, false), "*");
  EXPECT_EQ(KitICGetItemSuffix(TKitListItemClassType::icInvalid, true), "");
}

TEST(KitContainerCodec, ItemRecordsByteExact) {
  KitItemRecord bare;
  KitMemoryStream s;
  KitWriteItemRecord(s, TKitListItemClassType::icBitmap, bare);
  EXPECT_EQ(s.Bytes(), Bytes{0x00}) << "ident 0, no description, no data: one byte";

  KitItemRecord text;
  // The three flags together are 0x0E, and the fields follow in a fixed order: description with a
  // length byte, ident as 4 bytes, data with a 4-byte length. The bare record above shows that
  // absent fields take no space.
  text.Flag = KIT_ITEM_DESCRIPTION | KIT_ITEM_IDENT | KIT_ITEM_DATA;
  text.Description = "ab";
  text.Ident = 0x1234;
  text.Data = Text("x\r\n");
  KitMemoryStream t;
  KitWriteItemRecord(t, TKitListItemClassType::icStringList, text);
  EXPECT_EQ(t.Bytes(), (Bytes{0x0E, 2, 'a', 'b', 0x34, 0x12, 0, 0, 3, 0, 0, 0, 'x', '\r', '\n'}));
  t.SetPosition(0);
  const KitItemRecord back = KitReadItemRecord(t, TKitListItemClassType::icStringList);
  EXPECT_EQ(back.Description, "ab");
  EXPECT_EQ(back.Ident, 0x1234u);
  EXPECT_EQ(back.Data, text.Data);

  KitItemRecord strip;
  // For an image list the strip fields follow the flag byte, Masked as one byte and the others as
  // 4 each, then image and mask behind a 4-byte length each: 1 + 17 + 7 + 6 = 31 bytes.
  strip.Strip = {14, 13, 4, 1, 2};
  strip.StripImage = Text("IMG");
  strip.StripMask = Text("MK");
  KitMemoryStream u;
  KitWriteItemRecord(u, TKitListItemClassType::icImageList, strip);
  EXPECT_EQ(u.Bytes(), (Bytes{0x00, 14, 0, 0, 0, 13, 0,   0,   0,   4, 0, 0, 0, 1,   2,  0,
                              0,    0,  3, 0, 0, 0,  'I', 'M', 'G', 2, 0, 0, 0, 'M', 'K'}));
  u.SetPosition(0);
  const KitItemRecord s2 = KitReadItemRecord(u, TKitListItemClassType::icImageList);
  EXPECT_EQ(s2.Strip.Count, 2);
  EXPECT_EQ(s2.StripMask, strip.StripMask);
}

TEST(KitContainerCodec, StripFieldsAreCheckedBeforeAllocating) {
  // The header is written by hand with no image data behind it, so the messages have to come from
  // the field checks. In the last case 0x40000000 * 4 is 2^32, which would wrap to 0 in 32 bits
  // and slip past a limit on the product.
  struct Case {
    KitStripHeader strip;
    const char* message;
  } cases[] = {
      {{0, 16, 4, 0, 1}, "Invalid image size"},  {{16, -3, 4, 0, 1}, "Invalid image size"},
      {{16, 16, 0, 0, 1}, "Invalid image size"}, {{16, 16, 4, 0, -1}, "Invalid image size"},
      {{16, 16, 4, 0, 2049}, "Too many images"}, {{16, 0x40000000, 4, 0, 4}, "Too many images"},
  };
  for (const Case& c : cases) {
    KitMemoryStream s;
    stWriteByte(s, 0);
    stWriteInteger(s, c.strip.Height);
    stWriteInteger(s, c.strip.Width);
    stWriteInteger(s, c.strip.AllocBy);
    stWriteByte(s, c.strip.Masked);
    stWriteInteger(s, c.strip.Count);
    s.SetPosition(0);
    try {
      KitReadItemRecord(s, TKitListItemClassType::icImageList);
      ADD_FAILURE() << "no error";
    } catch (const EKitInvalidGraphicOperation& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(KitContainerCodec, ContainerFileWithIndex) {
  const std::vector<std::string> names = {"one", "", "three"};
  KitMemoryStream file;
  KitWriteContainerFile(file, TKitListItemClassType::icStringList, 3, [&](KitStream& s, int i) {
    KitItemRecord r;
    r.Flag = names[static_cast<std::size_t>(i)].empty() ? 0 : KIT_ITEM_DESCRIPTION;
    r.Description = names[static_cast<std::size_t>(i)];
    KitWriteItemRecord(s, TKitListItemClassType::icStringList, r);
  });
  const Bytes& b = file.Bytes();
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 13), (Bytes{8, 'K', 'I', 'T', 'S', 'L', 'L', '3', '0', 3, 0, 0, 0}));
  // The records start after 9 bytes of identifier, 4 of count and 3 * 4 of positions, at 25. The
  // first takes flag, length and 3 characters, so the next is at 30; the empty name takes just its
  // flag byte, which puts the third at 31.
  EXPECT_EQ(Int32At(b, 13), 25);
  EXPECT_EQ(Int32At(b, 17), 30);
  EXPECT_EQ(Int32At(b, 21), 31);

  file.SetPosition(0);
  std::int32_t count = 0;
  std::vector<std::int64_t> offsets;
  EXPECT_EQ(KitListGetFileType(file, count, &offsets), TKitListItemClassType::icStringList);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(offsets, (std::vector<std::int64_t>{25, 30, 31}));

  // The same stream read with HasIndex: the positions are skipped.
  file.SetPosition(9);
  std::vector<std::string> read;
  KitReadContainerStream(file, true, [&](KitStream& s, int) {
    read.push_back(KitReadItemRecord(s, TKitListItemClassType::icStringList).Description);
  });
  EXPECT_EQ(read, names);

  // The s suffix keeps the zero bytes that would end a plain C string. An unknown identifier is no
  // error, and the count is still reported.
  KitMemoryStream unknown(Text("\x08KITXXX30\x01\x00\x00\x00"s));
  EXPECT_EQ(KitListGetFileType(unknown, count, &offsets), TKitListItemClassType::icInvalid);
  EXPECT_EQ(count, 1);
}

TEST(KitContainerCodec, DamagedCountsAndPositionsAreRefused) {
  KitMemoryStream huge(Text("\x08KITBML30\xFF\xFF\xFF\x7F"s));
  std::int32_t count = 0;
  std::vector<std::int64_t> offsets;
  EXPECT_THROW(KitListGetFileType(huge, count, &offsets), EKitStreamError);

  Bytes outside = Text("\x08KITBML30\x01\x00\x00\x00"s);
  // The single position says 255 in a stream of 18 bytes.
  outside.insert(outside.end(), {0xFF, 0, 0, 0, 0x00});
  KitMemoryStream o(outside);
  EXPECT_THROW(KitListGetFileType(o, count, &offsets), EKitStreamError);

  KitMemoryStream records(Bytes{0xFF, 0xFF, 0xFF, 0x0F, 0});
  // The callback reads nothing, so no record can run out of data; the count 0x0FFFFFFF has to be
  // refused on its own, with one byte left in the stream.
  EXPECT_THROW(KitReadContainerStream(records, false, [](KitStream&, int) {}), EKitStreamError);
}
