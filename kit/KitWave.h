#pragma once
// The wave object: one RIFF WAVE file image held in memory, loaded and saved
// through files and the kit's streams (plain, with a length, compressed).

#include <cstdint>
#include <memory>
#include <string>

#include "kit/KitBase.h"
#include "kit/codec/KitStream.h"
#include "kit/codec/KitStreamUtils.h"

namespace kit {

class TKitWave : public TKitObject {
 public:
  TKitWave() = default;
  // Create, then LoadFromFile.
  static std::unique_ptr<TKitWave> CreateFromFile(const std::string& FileName);
  ~TKitWave() override;

  // The image, or null.
  const KitMemoryStream* MemoryWave() const { return FMemoryWave.get(); }
  std::int64_t Size() const { return GetSize(); }
  bool Empty() const { return GetEmpty(); }
  std::int64_t GetSize() const { return FMemoryWave ? FMemoryWave->Size() : 0; }
  bool GetEmpty() const { return GetSize() == 0; }

  // The raw-bytes property "Data": a 4-byte length and the image; stored
  // whenever the wave holds a stream.
  virtual void ReadData(KitStream& Stream);
  virtual void WriteData(KitStream& Stream) const;
  bool DataStored() const { return FMemoryWave != nullptr; }

  virtual void LoadFromFile(const std::string& FileName);
  // Everything from the stream's position to its end.
  virtual void LoadFromStream(KitStream& Stream);
  // A 4-byte length L, then L bytes.
  void LoadFromStreamEx(KitStream& Stream);
  void LoadCompressedFromStream(KitStream& Stream);
  virtual void SaveToFile(const std::string& FileName) const;
  // The image without a length (nothing for a wave without a stream).
  virtual void SaveToStream(KitStream& Stream) const;
  void SaveToStreamEx(KitStream& Stream) const;
  void SaveCompressedToStream(KitStream& Stream) const;

  // A copy of Source's bytes (both positions end at 0); null clears.
  using TKitObject::Assign;
  void Assign(const TKitWave* Source);
  void FreeWave();
  // Stops what is being played from memory. Nothing of this program plays a
  // wave and Linux has no system sound player for memory images, so there
  // is nothing to stop.
  void Stop() {}

 private:
  // Takes Count bytes from Stream's position as the new image when they are
  // a RIFF WAVE; otherwise EInvalidWave and the wave keeps what it held.
  void ReadStream(KitStream& Stream, std::int64_t Count);
  void WriteStream(KitStream& Stream, bool WithLength) const;

  std::unique_ptr<KitMemoryStream> FMemoryWave;
};

// The wave items of the kit's streams: plain (length and image) or a
// compressed stream of the image.
void stWriteWave(KitStream& Stream, const TKitWave& Wave, bool Compressed);
void stReadWave(KitStream& Stream, TKitWave& Wave, bool Compressed);

}  // namespace kit
