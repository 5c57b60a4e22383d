#pragma once
// Song files around a bound on what the program can hold: damaged and
// oversized shapes whose header and tracks take more than the bound, and
// songs just within it. What lies past a few bytes at each track's start is
// a hole of the file (no disk), unless the shape is a flood written out.
// Also the count of bytes the process has read from files, to tell a refusal
// from the headers alone from one made after reading the song.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine::testing {

// Bytes the process has read from files so far.
inline std::uint64_t BytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    std::uint64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

struct SizedSong {
  std::string name;
  std::filesystem::path file;
  std::uint64_t extent = 0;  // the bytes of its header and tracks, as far as the file holds them
  bool withinBound = false;
  std::size_t events = 0;  // within the bound: the events the song holds
};

namespace sized_songs {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Header(int tracks) {
  return {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          0,
          1,
          static_cast<std::uint8_t>(tracks >> 8),
          static_cast<std::uint8_t>(tracks),
          0,
          96};
}

inline Bytes TrackHead(std::uint32_t length) {
  return {'M',
          'T',
          'r',
          'k',
          static_cast<std::uint8_t>(length >> 24),
          static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8),
          static_cast<std::uint8_t>(length)};
}

inline Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A file of `size` bytes with `pieces` at their offsets and holes elsewhere.
inline void Write(const std::filesystem::path& file,
                  const std::vector<std::pair<std::uint64_t, Bytes>>& pieces, std::uint64_t size) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + file.string());
  bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  for (const auto& [at, bytes] : pieces)
    ok = ok && ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(at)) ==
                   static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + file.string());
}

// A track that is a short song: a note on and off, its end; bytes after it.
inline const Bytes kShortSong = {0x00, 0x90, 0x3C, 0x40, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};

// A track body of `length` bytes: a note under running status, then as many
// further notes as fit (delta 0, key, velocity), then its end; 0 to 2 bytes
// short of `length` so that the notes fit whole: the body and its events.
inline std::pair<Bytes, std::size_t> Flood(std::uint64_t length) {
  Bytes body = {0x00, 0x90, 0x3C, 0x40};
  const std::uint64_t notes = (length - body.size() - 4) / 3;
  body.reserve(static_cast<std::size_t>(length));
  for (std::uint64_t i = 0; i < notes; ++i)
    body.insert(body.end(),
                {0x00, static_cast<std::uint8_t>(i % 128), static_cast<std::uint8_t>(i % 2 ? 0 : 64)});
  body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
  return {body, static_cast<std::size_t>(notes + 1)};
}

}  // namespace sized_songs

// Songs in `dir` around `bound`, the most bytes of header and tracks the
// program holds: every shape over it (one track of zeros, a running-status
// note then zeros, many tracks that each stay within it, a declared length
// past the end of a file larger than it, a running-status flood written out),
// then songs within it (exactly at it, a flood within it, a declared length
// past the end of a file within it). A flood is written out: keep `bound`
// small for those (`floods` false leaves them out).
inline std::vector<SizedSong> SongsAround(const std::filesystem::path& dir, std::uint64_t bound,
                                          bool floods = true) {
  using namespace sized_songs;
  constexpr std::uint64_t kHead = 14 + 8;  // the song's header and one track's
  std::vector<SizedSong> songs;
  const auto add = [&](std::string name, std::vector<std::pair<std::uint64_t, Bytes>> pieces,
                       std::uint64_t size, std::uint64_t extent, bool within, std::size_t events = 0) {
    const std::filesystem::path file = dir / (name + ".mid");
    Write(file, pieces, size);
    songs.push_back({std::move(name), file, extent, within, events});
  };
  const auto length = [](std::uint64_t n) { return static_cast<std::uint32_t>(n); };

  // Over the bound.
  const std::uint64_t over = bound + 1 - kHead;  // a track that takes the song one byte past it
  add("zeros", {{0, Join({Header(1), TrackHead(length(over))})}}, kHead + over, kHead + over, false);
  add("running-status-then-zeros",
      {{0, Join({Header(1), TrackHead(length(over)), {0x00, 0x90, 0x3C, 0x40}})}}, kHead + over, kHead + over,
      false);
  {
    // Eight tracks that each take an eighth of the bound, and a few bytes
    // over with their headers.
    constexpr int kTracks = 8;
    const std::uint64_t each = bound / kTracks;
    std::vector<std::pair<std::uint64_t, Bytes>> pieces = {{0, Header(kTracks)}};
    std::uint64_t at = 14;
    for (int k = 0; k < kTracks; ++k) {
      pieces.push_back({at, Join({TrackHead(length(each)), kShortSong})});
      at += 8 + each;
    }
    add("many-tracks", pieces, at, at, false);
  }
  add("declared-past-the-end", {{0, Join({Header(1), TrackHead(0xFFFFFFF0u), kShortSong})}}, bound + 1,
      bound + 1, false);
  if (floods) {
    const auto [body, events] = Flood(over + 3);
    add("flood", {{0, Join({Header(1), TrackHead(length(body.size())), body})}}, kHead + body.size(),
        kHead + body.size(), false);
  }

  // Within it.
  const std::uint64_t within = bound - kHead;
  add("at-the-bound", {{0, Join({Header(1), TrackHead(length(within)), kShortSong})}}, bound, bound, true, 2);
  if (floods) {
    const auto [body, events] = Flood(within);
    add("flood-within", {{0, Join({Header(1), TrackHead(length(body.size())), body})}}, kHead + body.size(),
        kHead + body.size(), true, events);
  }
  add("declared-past-the-end-within", {{0, Join({Header(1), TrackHead(0xFFFFFFF0u), kShortSong})}}, bound,
      bound, true, 2);
  return songs;
}

}  // namespace engine::testing
