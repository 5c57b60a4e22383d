#pragma once
// What reading a song file gave: whether it could be read and, when not, why;
// what was read; and what the reader had to leave out of the song. The reader
// tells the user nothing itself: whoever reads a song says what its report
// holds (the shell shows it in message boxes, in the order Messages gives).

#include <cstddef>
#include <string>
#include <vector>

namespace engine {

struct [[nodiscard]] ReadReport {
  // Why the song could not be read ("Not valid Midifile.", "File not found:
  // <name>", ...); empty when it was.
  std::string failure;
  // What was read: the tracks of the file, and the events the song holds
  // after a merge (0 before one).
  int tracks = 0;
  std::size_t events = 0;
  // What the reader left out of the song, one line for each kind of loss,
  // each track named once; empty when nothing was lost.
  std::vector<std::string> leftOut;

  bool ok() const { return failure.empty(); }
  explicit operator bool() const { return ok(); }

  // What the user is told, in order: the failure; or what was left out, all
  // of it in one message, a line for each kind of loss.
  std::vector<std::string> Messages() const {
    if (!ok()) return {failure};
    if (leftOut.empty()) return {};
    std::string notice;
    for (const std::string& line : leftOut) notice += (notice.empty() ? "" : "\n") + line;
    return {notice};
  }
};

}  // namespace engine
