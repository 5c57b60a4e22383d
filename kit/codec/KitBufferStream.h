#pragma once
// The kit's buffers of memory items: an abstract store with a stream format,
// and the linked stack the edits use as their undo and redo stores.
//
// The buffer stream, little-endian: the 32-bit length of the identifier
// block (23), the identifier "@KitBufferStream-V0.1@" with one zero byte,
// then one 32-bit size and that many item bytes per item, from the bottom of
// the stack to the top, to the end of the stream.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "kit/codec/KitStream.h"

namespace kit {

inline constexpr std::string_view KIT_BUFFER_STREAM_IDENT = "@KitBufferStream-V0.1@";
// The identifier block: the identifier and its zero byte.
inline constexpr std::int32_t KIT_BUFFER_STREAM_IDENT_SIZE = 23;

// One stored memory item.
using TKitMemoryBlock = std::vector<std::uint8_t>;

// ---- The codec

// Writes the identifier block and the items in the given order.
void KitWriteBufferStream(KitStream& Stream, const std::vector<std::span<const std::uint8_t>>& Items);
// Reads a buffer stream from the stream's position to its end. Nothing
// (std::nullopt) when the first block is not the identifier, also when its
// length word promises more than the stream holds. An item size that is
// negative or larger than the bytes left raises EKitStreamError before
// anything is allocated; the caller's store stays untouched either way.
std::optional<std::vector<TKitMemoryBlock>> KitReadBufferStream(KitStream& Stream);

// ---- The buffers

// An abstract store of memory items. A node names one item while the store
// is walked (FirstNode, NextNode, EOFBuffer); -1 is none.
class TKitBuffer {
 public:
  using Node = int;
  static constexpr Node kNoNode = -1;

  TKitBuffer() = default;
  TKitBuffer(const TKitBuffer&) = delete;
  TKitBuffer& operator=(const TKitBuffer&) = delete;
  virtual ~TKitBuffer() = default;

  virtual void FirstNode(Node& N) const = 0;
  virtual void NextNode(Node& N) const = 0;
  virtual const TKitMemoryBlock* GetItem(Node N) const = 0;
  virtual bool EOFBuffer(Node N) const = 0;
  virtual bool isEmpty() const = 0;
  virtual bool isFull() const = 0;
  virtual void Put(TKitMemoryBlock Item) = 0;
  // The item taken out (the caller owns it), nothing when empty.
  virtual std::optional<TKitMemoryBlock> Get() = 0;
  virtual void Clear() = 0;
  // A stream with another identifier leaves the store as it was; a damaged
  // item list raises EKitStreamError and leaves it as it was too.
  virtual void LoadFromStream(KitStream& Stream);
  virtual void SaveToStream(KitStream& Stream) const;

  // -1: unlimited.
  std::int32_t MaxEntries() const { return FMaxEntries; }
  void SetMaxEntries(std::int32_t Value) { FMaxEntries = Value; }
  std::int32_t Count() const { return FCount; }
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate() {
    if (FUpdateCount > 0) --FUpdateCount;
  }

  // Told before an item is dropped by the store (its memory goes with it).
  std::function<void(TKitBuffer& Sender, TKitMemoryBlock& Item)> OnDestroyItem;
  // The number of bytes of an item that the stream carries; without a
  // handler only a size of 0 is written. Sizes beyond the item are cut to it.
  std::function<void(const TKitBuffer& Sender, const TKitMemoryBlock& Item, std::int32_t& Size)>
      OnGetItemSize;

 protected:
  void DestroyItem(TKitMemoryBlock& Item);

  std::int32_t FUpdateCount = 0;
  std::int32_t FMaxEntries = -1;
  std::int32_t FCount = 0;
};

// A stack: Put pushes on top, Get takes the top. When full, circle mode
// drops the bottom (oldest) item to make room; without it, nothing more is
// stored.
class TKitDynLIFOBuffer : public TKitBuffer {
 public:
  TKitDynLIFOBuffer() = default;
  ~TKitDynLIFOBuffer() override;

  // The bottom node first; NextNode goes one up (none above the top).
  void FirstNode(Node& N) const override;
  void NextNode(Node& N) const override;
  const TKitMemoryBlock* GetItem(Node N) const override;
  bool EOFBuffer(Node N) const override { return N == kNoNode; }
  bool isEmpty() const override { return FNodes.empty(); }
  bool isFull() const override { return FMaxEntries != -1 && FCount >= FMaxEntries; }
  void Put(TKitMemoryBlock Item) override;
  std::optional<TKitMemoryBlock> Get() override;
  void Clear() override;

  bool CircleMode() const { return FCircleMode; }
  void SetCircleMode(bool Value) { FCircleMode = Value; }
  // The item on top (none when empty).
  const TKitMemoryBlock* Top() const { return FNodes.empty() ? nullptr : &FNodes.back(); }

 private:
  bool FCircleMode = true;
  std::deque<TKitMemoryBlock> FNodes;  // front: bottom, back: top
};

}  // namespace kit
