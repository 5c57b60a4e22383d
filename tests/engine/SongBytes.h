#pragma once
// Songs as bytes for the tests, through the reader and writer the program
// uses: bytes are opened as a file (an anonymous in-memory one), and a
// container's file bytes are what a save writes, read back.

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/MidiFileIn.h"
#include "engine/MidiFileOut.h"

namespace engine::testing {

// Opens `bytes` as OpenMidifile opens a song file.
inline ReadReport OpenMidifileBytes(std::span<const std::uint8_t> bytes, bool Reset_Ch) {
  const int fd = ::memfd_create("song.mid", MFD_CLOEXEC);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      ::close(fd);
      throw std::runtime_error("cannot write the song's bytes");
    }
    done += static_cast<std::size_t>(n);
  }
  ReadReport report = OpenMidifile("/proc/self/fd/" + std::to_string(fd), Reset_Ch);
  ::close(fd);
  return report;
}

// The bytes TMIDI_Out_File::save writes for `container` (as a scratch file in
// a folder of this process's own).
inline std::vector<std::uint8_t> SavedSongBytes(const TMIDI_Container& container, std::uint16_t RES,
                                                std::uint8_t num, std::uint8_t den,
                                                std::span<const TMTRK_ELEMENT> tempoChanges = Master_track) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("lb-saved-song-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "song.mid";
  TMIDI_Out_File(file, TMIDI_Out_File::Durability::Scratch).save(container, RES, num, den, tempoChanges);
  std::ifstream in(file, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  in.close();
  std::filesystem::remove_all(folder);
  return bytes;
}

}  // namespace engine::testing
