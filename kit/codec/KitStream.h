#pragma once
// Byte streams for the kit's stored formats: a position inside a sequence of
// bytes that grows when written past its end. Reads that must be complete
// raise EKitStreamError ("Stream read error").

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kit {

inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SFOpenError = "Cannot open file %s";

// A stream that cannot give or take the bytes asked for, or holds bytes that
// do not make a valid item.
class EKitStreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The framework's invalid-graphic-operation error ("Invalid image size",
// "Too many images").
class EKitInvalidGraphicOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KitStream {
 public:
  KitStream() = default;
  KitStream(const KitStream&) = delete;
  KitStream& operator=(const KitStream&) = delete;
  virtual ~KitStream() = default;

  virtual std::int64_t Size() const = 0;
  virtual std::int64_t Position() const = 0;
  // Any position from 0 on; reading beyond the end gives nothing.
  virtual void SetPosition(std::int64_t Pos) = 0;
  // Up to n bytes; the number read.
  virtual std::size_t Read(void* Buffer, std::size_t n) = 0;
  // All n bytes or EKitStreamError.
  virtual void Write(const void* Buffer, std::size_t n) = 0;

  // The bytes from the position to the end (0 past the end).
  std::int64_t Remaining() const;
  // Exactly n bytes, or EKitStreamError (SReadError).
  void ReadBuffer(void* Buffer, std::size_t n);
  void WriteBuffer(const void* Buffer, std::size_t n) { Write(Buffer, n); }
  void WriteBytes(std::span<const std::uint8_t> Bytes) { Write(Bytes.data(), Bytes.size()); }
  // Exactly n bytes read into a new buffer; n is checked against what the
  // stream holds before anything is allocated.
  std::vector<std::uint8_t> ReadBytes(std::int64_t n);
  // Count bytes from Source's position written here.
  void CopyFrom(KitStream& Source, std::int64_t Count);
};

// A stream in memory.
class KitMemoryStream : public KitStream {
 public:
  KitMemoryStream() = default;
  explicit KitMemoryStream(std::vector<std::uint8_t> Bytes) : data_(std::move(Bytes)) {}
  explicit KitMemoryStream(std::span<const std::uint8_t> Bytes) : data_(Bytes.begin(), Bytes.end()) {}

  std::int64_t Size() const override { return static_cast<std::int64_t>(data_.size()); }
  std::int64_t Position() const override { return pos_; }
  void SetPosition(std::int64_t Pos) override;
  std::size_t Read(void* Buffer, std::size_t n) override;
  void Write(const void* Buffer, std::size_t n) override;

  const std::vector<std::uint8_t>& Bytes() const { return data_; }
  // The size changes; new bytes are 0; the position stays.
  void SetSize(std::int64_t n);
  void Clear();

 private:
  std::vector<std::uint8_t> data_;
  std::int64_t pos_ = 0;
};

// A file opened for reading or created (overwritten) for writing; the
// constructor raises EKitStreamError with "Cannot open file %s" filled in.
class KitFileStream : public KitStream {
 public:
  enum class Mode { Read, Create };
  KitFileStream(const std::string& FileName, Mode mode);

  std::int64_t Size() const override;
  std::int64_t Position() const override;
  void SetPosition(std::int64_t Pos) override;
  std::size_t Read(void* Buffer, std::size_t n) override;
  void Write(const void* Buffer, std::size_t n) override;

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

// "Cannot open file %s" with the name filled in.
std::string KitCannotOpenText(const std::string& FileName);

}  // namespace kit
