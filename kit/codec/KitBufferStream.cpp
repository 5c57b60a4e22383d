/*
 * Keeps byte blocks in a stack and converts the stack to and from a stream. Saving walks the nodes
 * from bottom to top; loading decodes the complete stream before it clears the store, then puts
 * the items back in the same order, so the former top is on top again. FCount is kept equal to the
 * number of nodes by Put, Get and Clear, and isFull relies on it.
 */
#include "kit/codec/KitBufferStream.h"

#include <algorithm>
#include <array>

namespace kit {

namespace {

// Shifting fixes the byte order whatever the host uses: 23 becomes 17 00 00 00 in hexadecimal.
void WriteU32(KitStream& Stream, std::uint32_t v) {
  const std::array<std::uint8_t, 4> b{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
  Stream.WriteBuffer(b.data(), b.size());
}

std::int32_t ReadI32(KitStream& Stream) {
  std::array<std::uint8_t, 4> b{};
  Stream.ReadBuffer(b.data(), b.size());
  // The bytes are joined as unsigned values and converted at the end, so FF FF FF FF gives -1,
  // which the callers' size checks refuse.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
      (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24));
}

}  // namespace

void KitWriteBufferStream(KitStream& Stream, const std::vector<std::span<const std::uint8_t>>& Items) {
  // The length covers the 22 characters of the identifier and the zero byte written after it; the
  // three writes must stay in step.
  WriteU32(Stream, KIT_BUFFER_STREAM_IDENT_SIZE);
  Stream.WriteBuffer(KIT_BUFFER_STREAM_IDENT.data(), KIT_BUFFER_STREAM_IDENT.size());
  const std::uint8_t zero = 0;
  Stream.WriteBuffer(&zero, 1);
  for (const auto& item : Items) {
    WriteU32(Stream, static_cast<std::uint32_t>(item.size()));
    Stream.WriteBuffer(item.data(), item.size());
  }
}

std::optional<std::vector<TKitMemoryBlock>> KitReadBufferStream(KitStream& Stream) {
  if (Stream.Remaining() < 4) return std::nullopt;
  const std::int32_t identLength = ReadI32(Stream);
  // A length the stream cannot hold is no identifier block of ours.
  if (identLength < 0 || identLength > Stream.Remaining()) return std::nullopt;
  const std::vector<std::uint8_t> ident = Stream.ReadBytes(identLength);
  // The identifier reads up to its zero byte (or the block's end).
  const auto end = std::find(ident.begin(), ident.end(), std::uint8_t{0});
  // Only the text before the zero byte is compared, so a longer block, say 30 bytes with its zero
  // at index 22, is accepted too.
  const std::string_view read(reinterpret_cast<const char*>(ident.data()),
                              static_cast<std::size_t>(end - ident.begin()));
  if (read != KIT_BUFFER_STREAM_IDENT) return std::nullopt;

  std::vector<TKitMemoryBlock> items;
  while (Stream.Position() < Stream.Size()) {
    const std::int32_t size = ReadI32(Stream);
    // ReadBytes refuses negative sizes and sizes beyond the stream before
    // allocating.
    items.push_back(Stream.ReadBytes(size));
  }
  return items;
}

// ---- TKitBuffer

void TKitBuffer::DestroyItem(TKitMemoryBlock& Item) {
  if (OnDestroyItem) OnDestroyItem(*this, Item);
}

void TKitBuffer::SaveToStream(KitStream& Stream) const {
  std::vector<std::span<const std::uint8_t>> items;
  Node n = kNoNode;
  for (FirstNode(n); !EOFBuffer(n); NextNode(n)) {
    const TKitMemoryBlock* item = GetItem(n);
    // The size starts at 0 and is clamped to the item: for a 10-byte item a handler's 12 becomes
    // 10, and -3 becomes 0.
    std::int32_t size = 0;
    if (OnGetItemSize) OnGetItemSize(*this, *item, size);
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, static_cast<std::int64_t>(item->size())));
    // The span points into the store's own item, so the store must not change until the stream is
    // written.
    items.emplace_back(item->data(), count);
  }
  KitWriteBufferStream(Stream, items);
}

void TKitBuffer::LoadFromStream(KitStream& Stream) {
  std::optional<std::vector<TKitMemoryBlock>> items = KitReadBufferStream(Stream);
  if (!items) return;
  Clear();
  // Put applies the entry limit: with a limit of 2, loading A, B, C leaves B and C in circle mode,
  // and A and B without it.
  for (auto& item : *items) Put(std::move(item));
}

// ---- TKitDynLIFOBuffer

TKitDynLIFOBuffer::~TKitDynLIFOBuffer() {
  // Clear is virtual; call this class's own.
  TKitDynLIFOBuffer::Clear();
}

void TKitDynLIFOBuffer::FirstNode(Node& N) const {
  N = FNodes.empty() ? kNoNode : 0;
}

void TKitDynLIFOBuffer::NextNode(Node& N) const {
  // Without this test -1 + 1 would give node 0 and start the walk again at the bottom.
  if (N == kNoNode) return;
  N = (N + 1 < static_cast<Node>(FNodes.size())) ? N + 1 : kNoNode;
}

const TKitMemoryBlock* TKitDynLIFOBuffer::GetItem(Node N) const {
  if (N < 0 || N >= static_cast<Node>(FNodes.size())) return nullptr;
  return &FNodes[static_cast<std::size_t>(N)];
}

void TKitDynLIFOBuffer::Put(TKitMemoryBlock Item) {
  // A refused item is freed without a call to OnDestroyItem. In circle mode a full stack A, B, C
  // with limit 3 drops A when D arrives.
  if (isFull()) {
    // A store limited to no entries keeps nothing.
    if (!FCircleMode || FMaxEntries <= 0) return;
    if (FMaxEntries == 1) {
      Clear();
    } else if (!FNodes.empty()) {
      DestroyItem(FNodes.front());
      FNodes.pop_front();
      --FCount;
    }
  }
  FNodes.push_back(std::move(Item));
  ++FCount;
}

std::optional<TKitMemoryBlock> TKitDynLIFOBuffer::Get() {
  if (FNodes.empty()) return std::nullopt;
  // The block is moved out to the caller, so OnDestroyItem is not called for it.
  TKitMemoryBlock item = std::move(FNodes.back());
  FNodes.pop_back();
  --FCount;
  return item;
}

void TKitDynLIFOBuffer::Clear() {
  // The handler runs while the items are still in FNodes and this loop walks them, so it must not
  // add or remove items.
  for (auto& item : FNodes) DestroyItem(item);
  FNodes.clear();
  FCount = 0;
}

}  // namespace kit
