#pragma once
// Typed items of the kit's streams: integers, bytes, short strings, string
// lists and length-prefixed or compressed byte contents (the layouts of
// bitmaps and waves), and the check of a RIFF WAVE image. The reader of an
// item is told by its caller whether the item is compressed.

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/codec/KitStream.h"

namespace kit {

void stWriteInteger(KitStream& Stream, std::int32_t Value);
std::int32_t stReadInteger(KitStream& Stream);
void stWriteByte(KitStream& Stream, std::uint8_t Value);
std::uint8_t stReadByte(KitStream& Stream);

// One length byte, then the characters. A text of more than 255 characters
// does not fit and raises EKitStreamError before anything is written.
void stWriteString(KitStream& Stream, const std::string& S);
void stReadString(KitStream& Stream, std::string& S);

// The text of a string list: each line followed by CR LF.
std::string KitStringListText(const std::vector<std::string>& Lines);
// The lines of a text; CR LF, CR and LF each end a line, and a last line
// without a break counts.
std::vector<std::string> KitStringListLines(std::string_view Text);

// A content: plain (4-byte length, then the bytes) or compressed (a
// compressed stream of the bytes).
void stWriteData(KitStream& Stream, std::span<const std::uint8_t> Bytes, bool Compressed);
// The plain length is checked against the bytes the stream holds before
// anything is allocated.
std::vector<std::uint8_t> stReadData(KitStream& Stream, bool Compressed);

void stWriteStringList(KitStream& Stream, const std::vector<std::string>& Strings, bool Compressed);
// Replaces the list's contents.
void stReadStringList(KitStream& Stream, std::vector<std::string>& Strings, bool Compressed);

// ---- Waves

class EInvalidWave : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
class EErrorCheckingWave : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TKitChannelMode { cmUnknown, cmMono, cmStereo };
enum class TKitWaveFormat { wfUnknown, wfPCM };

struct TKitWaveInfo {
  std::int32_t Size = 0;  // the RIFF header's size field
  std::int32_t SampleRate = 0;
  TKitChannelMode Channels = TKitChannelMode::cmUnknown;
  TKitWaveFormat Format = TKitWaveFormat::wfUnknown;
  std::uint16_t BitsCount = 0;
};

// True for a RIFF WAVE image whose first chunk is "fmt " (Info filled);
// false for a missing or empty stream or other tags. The stream stands at 0
// afterwards; a stream too short for the fields raises EErrorCheckingWave.
bool KitGetWaveStreamInfo(KitStream* Stream, TKitWaveInfo& Info);

// The message of EInvalidWave and EErrorCheckingWave.
std::string KitInvalidWaveText(const std::string& ClassName);
std::string KitErrorCheckingWaveText();

}  // namespace kit
