#pragma once
// The Standard MIDI File writer: an event container written as a format-1
// file. Track 1 is the tempo track (the time signature, the first tempo and
// the later tempo changes); then one track for every channel that carries
// events, channels 1..16 in order, each event in the track of its channel.
// No running status: every channel event carries its status byte.
//
// A write never leaves a half-written file in place of a good one: the file
// is replaced as platform::ReplaceFileSafely does it (through links, keeping
// its permissions, refusing a protected file). Any failure throws
// MidiFileWriteError; the target and the container are then unchanged.
// A song the user keeps is also on the disk before the write returns; a
// scratch file (the working copy, which the program writes again at will)
// is left to the system to write back.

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
  // signature num/den (numerator and denominator exponent, as in the file's
  // event; a numerator of 0 means the song has none, and 4/4 is written).
  // The first tempo is the container's, in exact microseconds (500000 when
  // the song has none); `tempoChanges` are the later ones, in song order.
  // Throws MidiFileWriteError.
  void save(const TMIDI_Container& container, std::uint16_t RES, std::uint8_t num, std::uint8_t den,
            std::span<const TMTRK_ELEMENT> tempoChanges = Master_track);

  // The bytes save writes.
  static std::vector<std::uint8_t> Encode(const TMIDI_Container& container, std::uint16_t RES,
                                          std::uint8_t num, std::uint8_t den,
                                          std::span<const TMTRK_ELEMENT> tempoChanges = Master_track);

 private:
  std::filesystem::path filename_;
  Durability durability_;
};

}  // namespace engine
