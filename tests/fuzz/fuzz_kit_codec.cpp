// The widget kit's stored formats on untrusted bytes. The first byte chooses
// the reader (F0h and above: region data); the rest is its input. Every reader must either succeed or
// raise its stream error, staying inside its buffers. Compressing the input
// and decoding it again must give the input back.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/codec/KitBufferStream.h"
#include "kit/codec/KitContCodec.h"
#include "kit/codec/KitLZRW.h"
#include "kit/codec/KitRegionCodec.h"
#include "kit/codec/KitStreamUtils.h"

namespace {

using namespace kit;

void RoundTrip(std::span<const std::uint8_t> input) {
  const std::span<const std::uint8_t> source =
      input.first(std::min<std::size_t>(input.size(), KIT_LZRW_CHUNK));
  std::vector<std::uint8_t> block(source.size() + KIT_LZRW_SLACK);
  const std::size_t n = KitLZRWCompress(source, block);
  if (n > source.size() + 1) __builtin_trap();
  std::vector<std::uint8_t> back(KIT_LZRW_CHUNK);
  back.resize(KitLZRWDecompress(std::span(block.data(), n), back));
  if (!std::equal(back.begin(), back.end(), source.begin(), source.end())) __builtin_trap();
}

// Every input is also read as a buffer stream: it loads whole or leaves the
// stack as it was, and what loaded saves and loads again to the same items.
void BufferStream(std::span<const std::uint8_t> input) {
  TKitDynLIFOBuffer stack;
  stack.Put({0xAB});
  KitMemoryStream in(input);
  try {
    stack.LoadFromStream(in);
  } catch (const EKitStreamError&) {
    if (stack.Count() != 1 || *stack.Top() != TKitMemoryBlock{0xAB}) __builtin_trap();
    return;
  }
  stack.OnGetItemSize = [](const TKitBuffer&, const TKitMemoryBlock& item, std::int32_t& size) {
    size = static_cast<std::int32_t>(item.size());
  };
  KitMemoryStream out;
  stack.SaveToStream(out);
  out.SetPosition(0);
  TKitDynLIFOBuffer again;
  again.LoadFromStream(out);
  if (again.Count() != stack.Count()) __builtin_trap();
  for (TKitBuffer::Node n = 0; n < stack.Count(); ++n)
    if (*again.GetItem(n) != *stack.GetItem(n)) __builtin_trap();
}

TKitListItemClassType TypeOf(std::uint8_t b) {
  return static_cast<TKitListItemClassType>(b % 7);
}

void Run(std::uint8_t mode, std::span<const std::uint8_t> input) {
  KitMemoryStream in(input);
  if (mode >= 0xF0) {
    // Region data: valid blocks decode, others raise; decoding stays inside.
    const bool valid = KitRegionDataValid(input);
    try {
      const std::vector<KitRgnRect> rects = KitRegionDataDecode(input);
      if (!valid) __builtin_trap();
      const std::vector<KitRgnRect> again = KitRegionDataDecode(KitRegionDataEncode(rects));
      if (again != rects) __builtin_trap();
    } catch (const EKitStreamError&) {
      if (valid) __builtin_trap();
    }
    return;
  }
  switch (mode % 7) {
    case 0: {
      std::vector<std::uint8_t> out(KIT_LZRW_CHUNK);
      const std::size_t n = KitLZRWDecompress(input.first(std::min<std::size_t>(input.size(), 0xFFFF)), out);
      if (n > out.size()) __builtin_trap();
      break;
    }
    case 1: {
      KitMemoryStream out;
      LoadCompressedStream(in, out, 64 << 20);
      break;
    }
    case 2: {
      std::string s;
      std::vector<std::string> lines;
      stReadString(in, s);
      stReadStringList(in, lines, false);
      stReadStringList(in, lines, true);
      (void)stReadData(in, false);
      (void)stReadData(in, true);
      break;
    }
    case 3: {
      TKitWaveInfo info;
      try {
        (void)KitGetWaveStreamInfo(&in, info);
      } catch (const EErrorCheckingWave&) {
      }
      if (in.Position() != 0) __builtin_trap();
      break;
    }
    case 4: {
      std::int32_t count = 0;
      std::vector<std::int64_t> offsets;
      const TKitListItemClassType type = KitListGetFileType(in, count, &offsets);
      if (type == TKitListItemClassType::icInvalid) break;
      for (std::int64_t p : offsets) {
        in.SetPosition(p);
        (void)KitReadItemRecord(in, type);
      }
      break;
    }
    default: {
      if (input.empty()) break;
      const TKitListItemClassType type = TypeOf(input[0]);
      KitMemoryStream records(input.subspan(1));
      KitReadContainerStream(records, mode % 7 == 6,
                             [&](KitStream& s, int) { (void)KitReadItemRecord(s, type); });
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  try {
    Run(data[0], input);
  } catch (const EKitStreamError&) {
  } catch (const EKitInvalidGraphicOperation&) {
  }
  RoundTrip(input);
  BufferStream(input);
  return 0;
}
