#pragma once
// The Standard MIDI File writer: a container written as a format-1 file, the
// tempo track first, then one track per channel that carries events, with no
// running status. The file is replaced as platform::ReplaceFileSafely does
// it; any failure throws MidiFileWriteError and leaves the target and the
// container unchanged. A kept song is on the disk before the write returns;
// a scratch file (the working copy) is left to the system to write back.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <vector>

#include "engine/MidiEvents.h"
#include "engine/MidiFileIn.h"
#include "platform/SafeFile.h"

namespace engine {

// A song file could not be written.
class MidiFileWriteError : public std::runtime_error {
 public:
  MidiFileWriteError(const std::filesystem::path& file, const std::string& reason, bool memory = false);
  const std::filesystem::path& file() const noexcept { return file_; }
  // The write failed for want of memory, not for the file.
  bool memory() const noexcept { return memory_; }

 private:
  std::filesystem::path file_;
  bool memory_ = false;
};

// Lives for one write: constructed on the target's name, asked to save one
// container. Constructing it touches no file.
class TMIDI_Out_File {
 public:
  using Durability = platform::FileDurability;
  explicit TMIDI_Out_File(std::filesystem::path filename, Durability durability = Durability::Kept);

  // Writes the whole file for `container` with division `RES` and the time
  // signature num/den at tick 0 (numerator and denominator exponent, as in
  // the file's event; a numerator of 0 means the song has none, and 4/4 is
  // written). The first tempo, at tick 0, is the container's, in exact
  // microseconds (500000 when the song has none); `tempoChanges` are the
  // later ones and `meterChanges` the later time signatures, in song order,
  // each written at its tick. Throws MidiFileWriteError.
  void save(const TMIDI_Container& container, std::uint16_t RES, std::uint8_t num, std::uint8_t den,
            std::span<const TMTRK_ELEMENT> tempoChanges = Master_track,
            std::span<const TMeterChange> meterChanges = Meter_track);

 private:
  std::filesystem::path filename_;
  Durability durability_;
};

}  // namespace engine
