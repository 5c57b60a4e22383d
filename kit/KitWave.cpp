/*
 * Moves one RIFF WAVE image between memory, files and streams. The load routes end in ReadStream,
 * which checks the new bytes before it replaces the held image, and the save routes end in
 * WriteStream. The compressed forms pass through a temporary memory stream that holds the image
 * without a length. Replacing or clearing the image calls Stop first and Change last.
 */
#include "kit/KitWave.h"

#include "kit/codec/KitLZRW.h"

namespace kit {

std::unique_ptr<TKitWave> TKitWave::CreateFromFile(const std::string& FileName) {
  auto wave = std::make_unique<TKitWave>();
  wave->LoadFromFile(FileName);
  return wave;
}

TKitWave::~TKitWave() {
  Stop();
}

void TKitWave::ReadStream(KitStream& Stream, std::int64_t Count) {
  // A length of 0 is what a wave without an image writes: it reads back as
  // a wave without an image.
  if (Stream.Size() == 0 || Count == 0) {
    FreeWave();
    return;
  }
  // The bytes go into a local stream first, so an exception from the read or from the check leaves
  // FMemoryWave as it was.
  auto image = std::make_unique<KitMemoryStream>(Stream.ReadBytes(Count));
  TKitWaveInfo info;
  if (!KitGetWaveStreamInfo(image.get(), info)) throw EInvalidWave(KitInvalidWaveText("TKitWave"));
  Stop();
  FMemoryWave = std::move(image);
  // The check worked on this same stream and may have moved its position; later readers start at
  // the first byte.
  FMemoryWave->SetPosition(0);
  Change();
}

void TKitWave::WriteStream(KitStream& Stream, bool WithLength) const {
  const std::int64_t size = GetSize();
  if (WithLength) stWriteInteger(Stream, static_cast<std::int32_t>(size));
  if (size > 0) Stream.WriteBytes(FMemoryWave->Bytes());
}

void TKitWave::ReadData(KitStream& Stream) {
  LoadFromStreamEx(Stream);
}

void TKitWave::WriteData(KitStream& Stream) const {
  SaveToStreamEx(Stream);
}

void TKitWave::LoadFromFile(const std::string& FileName) {
  KitFileStream file(FileName, KitFileStream::Mode::Read);
  LoadFromStream(file);
}

void TKitWave::LoadFromStream(KitStream& Stream) {
  ReadStream(Stream, Stream.Remaining());
}

void TKitWave::LoadFromStreamEx(KitStream& Stream) {
  const std::int32_t length = stReadInteger(Stream);
  ReadStream(Stream, length);
}

void TKitWave::LoadCompressedFromStream(KitStream& Stream) {
  KitMemoryStream content;
  LoadCompressedStream(Stream, content);
  // ReadStream takes bytes from the current position, so content has to stand at 0 for all Size()
  // bytes to lie ahead.
  content.SetPosition(0);
  ReadStream(content, content.Size());
}

void TKitWave::SaveToFile(const std::string& FileName) const {
  KitFileStream file(FileName, KitFileStream::Mode::Create);
  SaveToStream(file);
}

void TKitWave::SaveToStream(KitStream& Stream) const {
  WriteStream(Stream, false);
}

void TKitWave::SaveToStreamEx(KitStream& Stream) const {
  WriteStream(Stream, true);
}

void TKitWave::SaveCompressedToStream(KitStream& Stream) const {
  KitMemoryStream content;
  SaveToStream(content);
  content.SetPosition(0);
  SaveCompressedStream(content, Stream, content.Size());
}

void TKitWave::Assign(const TKitWave* Source) {
  if (!Source) {
    FreeWave();
    return;
  }
  // Assigning a wave to itself makes no copy and does not call Change.
  if (Source == this) return;
  Stop();
  FMemoryWave =
      Source->FMemoryWave ? std::make_unique<KitMemoryStream>(Source->FMemoryWave->Bytes()) : nullptr;
  // Source is const, but the stream behind its pointer is not, so its position can still be moved
  // here.
  if (Source->FMemoryWave) Source->FMemoryWave->SetPosition(0);
  Change();
}

void TKitWave::FreeWave() {
  Stop();
  FMemoryWave.reset();
  Change();
}

// No marker for the chosen form is written here, so stReadWave must be called with the same
// Compressed value.
void stWriteWave(KitStream& Stream, const TKitWave& Wave, bool Compressed) {
  if (Compressed)
    Wave.SaveCompressedToStream(Stream);
  else
    Wave.SaveToStreamEx(Stream);
}

void stReadWave(KitStream& Stream, TKitWave& Wave, bool Compressed) {
  if (Compressed)
    Wave.LoadCompressedFromStream(Stream);
  else
    Wave.LoadFromStreamEx(Stream);
}

}  // namespace kit
