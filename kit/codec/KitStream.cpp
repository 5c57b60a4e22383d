/*
 * Supplies the complete-or-fail reads and the chunked copy on top of the virtual stream
 * operations, and implements those for memory and for C files. The shared helpers reach the data
 * through Read, Write, Size and Position, so a new stream type gets them by overriding these. Both
 * streams clamp a negative position to 0.
 */
#include "kit/codec/KitStream.h"

#include <algorithm>
#include <cstring>

namespace kit {

std::int64_t KitStream::Remaining() const {
  return std::max<std::int64_t>(0, Size() - Position());
}

void KitStream::ReadBuffer(void* Buffer, std::size_t n) {
  if (n == 0) return;
  // Read is called once, so an override has to return all n bytes when they are there. After a
  // failure the position may already have moved.
  if (Read(Buffer, n) != n) throw EKitStreamError(SReadError);
}

std::vector<std::uint8_t> KitStream::ReadBytes(std::int64_t n) {
  // A negative n must be stopped here, as the cast below would turn it into a huge size.
  if (n < 0 || n > Remaining()) throw EKitStreamError(SReadError);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
  ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void KitStream::CopyFrom(KitStream& Source, std::int64_t Count) {
  if (Count < 0 || Count > Source.Remaining()) throw EKitStreamError(SReadError);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(std::min<std::int64_t>(Count, 65536)));
  while (Count > 0) {
    const auto n =
        static_cast<std::size_t>(std::min<std::int64_t>(Count, static_cast<std::int64_t>(buffer.size())));
    Source.ReadBuffer(buffer.data(), n);
    Write(buffer.data(), n);
    Count -= static_cast<std::int64_t>(n);
  }
}

// ---- Memory

void KitMemoryStream::SetPosition(std::int64_t Pos) {
  pos_ = std::max<std::int64_t>(0, Pos);
}

std::size_t KitMemoryStream::Read(void* Buffer, std::size_t n) {
  const std::int64_t size = Size();
  // With the position at or past the end, size - pos_ would be 0 or negative and unusable as a
  // count.
  if (pos_ >= size || n == 0) return 0;
  const auto count =
      static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(n), size - pos_));
  std::memcpy(Buffer, data_.data() + pos_, count);
  pos_ += static_cast<std::int64_t>(count);
  return count;
}

void KitMemoryStream::Write(const void* Buffer, std::size_t n) {
  if (n == 0) return;
  const std::int64_t end = pos_ + static_cast<std::int64_t>(n);
  // Writing past the end fills the gap with zeros: 2 bytes at position 10 of a 4-byte stream make
  // it 12 long, with bytes 4 to 9 zero.
  if (end > Size()) data_.resize(static_cast<std::size_t>(end));
  std::memcpy(data_.data() + pos_, Buffer, n);
  pos_ = end;
}

void KitMemoryStream::SetSize(std::int64_t n) {
  data_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, n)));
}

void KitMemoryStream::Clear() {
  data_.clear();
  pos_ = 0;
}

// ---- File

std::string KitCannotOpenText(const std::string& FileName) {
  return "Cannot open file " + FileName;
}

KitFileStream::KitFileStream(const std::string& FileName, Mode mode)
    : file_(std::fopen(FileName.c_str(), mode == Mode::Read ? "rb" : "w+b")) {
  // A throw here leaves nothing to close, because no file was opened.
  if (!file_) throw EKitStreamError(KitCannotOpenText(FileName));
}

std::int64_t KitFileStream::Size() const {
  // The size is found by seeking to the end, so the caller's position is saved and put back.
  const long here = std::ftell(file_.get());
  std::fseek(file_.get(), 0, SEEK_END);
  const long size = std::ftell(file_.get());
  std::fseek(file_.get(), here, SEEK_SET);
  return size;
}

std::int64_t KitFileStream::Position() const {
  return std::ftell(file_.get());
}

void KitFileStream::SetPosition(std::int64_t Pos) {
  std::fseek(file_.get(), static_cast<long>(std::max<std::int64_t>(0, Pos)), SEEK_SET);
}

std::size_t KitFileStream::Read(void* Buffer, std::size_t n) {
  return std::fread(Buffer, 1, n, file_.get());
}

void KitFileStream::Write(const void* Buffer, std::size_t n) {
  if (n > 0 && std::fwrite(Buffer, 1, n, file_.get()) != n) throw EKitStreamError(SWriteError);
}

}  // namespace kit
