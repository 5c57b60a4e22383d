/*
 * Builds the typed stream items from a few primitives and reads the header of a wave image. String
 * lists become one text, which goes through the same data functions as other contents; these
 * choose between a plain length prefix and the compressed stream. Nothing written tells the two
 * forms apart, so reader and writer must pass the same Compressed value. The wave check works on
 * its own and reuses only the integer reader.
 */
#include "kit/codec/KitStreamUtils.h"

#include <cstring>

#include "kit/codec/KitLZRW.h"

namespace kit {

// Assembled byte by byte, lowest first, so the stored form does not depend on the machine's byte
// order.
void stWriteInteger(KitStream& Stream, std::int32_t Value) {
  const auto u = static_cast<std::uint32_t>(Value);
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                             static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
  Stream.Write(b, 4);
}

std::int32_t stReadInteger(KitStream& Stream) {
  std::uint8_t b[4];
  Stream.ReadBuffer(b, 4);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                   static_cast<std::uint32_t>(b[2]) << 16 |
                                   static_cast<std::uint32_t>(b[3]) << 24);
}

void stWriteByte(KitStream& Stream, std::uint8_t Value) {
  Stream.Write(&Value, 1);
}

std::uint8_t stReadByte(KitStream& Stream) {
  std::uint8_t b = 0;
  Stream.ReadBuffer(&b, 1);
  return b;
}

void stWriteString(KitStream& Stream, const std::string& S) {
  if (S.size() > 255) throw EKitStreamError("String too long for a short string item");
  stWriteByte(Stream, static_cast<std::uint8_t>(S.size()));
  Stream.Write(S.data(), S.size());
}

void stReadString(KitStream& Stream, std::string& S) {
  const std::uint8_t n = stReadByte(Stream);
  // Reads into a local string, so S keeps its old value if the stream ends early.
  std::string text(n, '\0');
  Stream.ReadBuffer(text.data(), n);
  S = std::move(text);
}

std::string KitStringListText(const std::vector<std::string>& Lines) {
  std::string text;
  for (const std::string& line : Lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::vector<std::string> KitStringListLines(std::string_view Text) {
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < Text.size()) {
    std::size_t end = i;
    while (end < Text.size() && Text[end] != '\r' && Text[end] != '\n') ++end;
    lines.emplace_back(Text.substr(i, end - i));
    // Taking a CR and then an LF makes the pair one break, while "a\n\nb" still gives "a", an
    // empty line and "b". A break at the very end adds no extra line, so the text of a list reads
    // back with the same count, provided its lines contain no breaks themselves.
    if (end < Text.size() && Text[end] == '\r') ++end;
    if (end < Text.size() && Text[end] == '\n') ++end;
    i = end;
  }
  return lines;
}

void stWriteData(KitStream& Stream, std::span<const std::uint8_t> Bytes, bool Compressed) {
  if (Compressed) {
    // The compressor reads from a stream, so the bytes are first copied into one.
    KitMemoryStream content(Bytes);
    SaveCompressedStream(content, Stream, content.Size());
    return;
  }
  // The length is stored as a signed 32-bit number; a larger size would not survive the cast.
  if (Bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw EKitStreamError(SWriteError);
  stWriteInteger(Stream, static_cast<std::int32_t>(Bytes.size()));
  Stream.WriteBytes(Bytes);
}

std::vector<std::uint8_t> stReadData(KitStream& Stream, bool Compressed) {
  if (Compressed) {
    KitMemoryStream content;
    LoadCompressedStream(Stream, content);
    return content.Bytes();
  }
  // A negative stored length is refused by ReadBytes.
  return Stream.ReadBytes(stReadInteger(Stream));
}

void stWriteStringList(KitStream& Stream, const std::vector<std::string>& Strings, bool Compressed) {
  const std::string text = KitStringListText(Strings);
  stWriteData(Stream, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), Compressed);
}

void stReadStringList(KitStream& Stream, std::vector<std::string>& Strings, bool Compressed) {
  const std::vector<std::uint8_t> bytes = stReadData(Stream, Compressed);
  // Assigned only after the whole content was read, so a read error leaves the list as it was.
  Strings = KitStringListLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- Waves

std::string KitInvalidWaveText(const std::string& ClassName) {
  return ClassName + ": " + SFOpenError;
}

std::string KitErrorCheckingWaveText() {
  return std::string("GetWaveData: ") + SFOpenError;
}

bool KitGetWaveStreamInfo(KitStream* Stream, TKitWaveInfo& Info) {
  if (!Stream || Stream->Size() == 0) return false;
  // Its destructor rewinds the stream on the returns below as well as on a throw. It goes to 0,
  // not to the position the caller had.
  struct Rewind {
    KitStream& s;
    ~Rewind() { s.SetPosition(0); }
  } rewind{*Stream};
  Stream->SetPosition(0);
  try {
    char tag[4];
    const auto word = [&] {
      std::uint8_t b[2];
      Stream->ReadBuffer(b, 2);
      return static_cast<std::uint16_t>(b[0] | b[1] << 8);
    };
    Stream->ReadBuffer(tag, 4);
    if (std::memcmp(tag, "RIFF", 4) != 0) return false;
    // Set before the later tags are checked, so Info is meaningful only when the result is true.
    Info.Size = stReadInteger(*Stream);
    Stream->ReadBuffer(tag, 4);
    if (std::memcmp(tag, "WAVE", 4) != 0) return false;
    Stream->ReadBuffer(tag, 4);
    if (std::memcmp(tag, "fmt ", 4) != 0) return false;
    (void)stReadInteger(*Stream);  // the fmt chunk's size
    // From here the fields are read in stored order, and the unused ones must still be consumed to
    // reach the next. The bit count occupies bytes 34 and 35, so an image needs at least 36 bytes.
    const std::uint16_t format = word();
    const std::uint16_t channels = word();
    const std::int32_t rate = stReadInteger(*Stream);
    (void)stReadInteger(*Stream);  // bytes per second
    (void)word();                  // block alignment
    const std::uint16_t bits = word();
    // Format code 1 is PCM; other codes are reported as unknown, not as a failure.
    Info.Format = format == 1 ? TKitWaveFormat::wfPCM : TKitWaveFormat::wfUnknown;
    Info.Channels = channels == 1   ? TKitChannelMode::cmMono
                    : channels == 2 ? TKitChannelMode::cmStereo
                                    : TKitChannelMode::cmUnknown;
    Info.SampleRate = rate;
    Info.BitsCount = bits;
    return true;
  } catch (const EKitStreamError&) {
    // Turns a short read into the wave error. A stream of 1 to 3 bytes also ends here, because it
    // fails before the first tag can be compared.
    throw EErrorCheckingWave(KitErrorCheckingWaveText());
  }
}

}  // namespace kit
