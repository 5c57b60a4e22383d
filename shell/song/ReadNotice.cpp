/*
 * Turns an engine::ReadReport into English sentences and shows them. TellReadReport puts up one
 * box for each text from ReadMessages, which returns the sentence from Failure when the report is
 * not ok and otherwise joins the lines from LeftOut into a single message. The helpers before them
 * format counts, sizes and shortened lists, so that figures look alike in all the sentences built
 * with them.
 */
#include "shell/song/ReadNotice.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/MessageBox.h"

namespace shell {

namespace {

using engine::ReadFailure;

// A count as the user reads it: 65,532.
std::string Number(std::size_t n) {
  std::string digits = std::to_string(n);
  // Commas go in from the right, so an insertion does not shift the places still to come: 1234567
  // gets one at 4, then at 1, giving 1,234,567. The index is signed because short numbers start at
  // or below zero: "42" starts at -1 and stays as it is.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return digits;
}

// "n thing(s)".
std::string Count(std::size_t n, const std::string& one, const std::string& many) {
  return Number(n) + " " + (n == 1 ? one : many);
}

// A size in megabytes (in bytes below one), rounded up or down: a size
// rounded up beside a bound rounded down never reads as the same figure.
std::string Size(std::uint64_t bytes, bool up) {
  constexpr std::uint64_t kMB = 1'000'000;
  if (bytes < kMB) return Count(static_cast<std::size_t>(bytes), "byte", "bytes");
  // Adding kMB - 1 before the division rounds up: 100,000,001 bytes read as 101 MB, while a bound
  // of 100,000,000 rounded down reads as 100 MB.
  return Number(static_cast<std::size_t>((bytes + (up ? kMB - 1 : 0)) / kMB)) + " MB";
}

// The names of a list of `total` things (the names given first, more at
// will), a few at most: "1, 2 and 3" or "1, 2, 3 and 65,532 more".
template <typename T>
std::string FewNames(const std::vector<T>& names, const std::function<std::string(const T&)>& name,
                     std::size_t total) {
  constexpr std::size_t kShown = 3;
  // Up to four things are listed whole; from five on, three are named and the rest counted, so
  // tracks 1 to 5 give "1, 2, 3 and 2 more". The size of names is a bound too, as it may be
  // smaller than total.
  const std::size_t shown = std::min(names.size(), total <= kShown + 1 ? total : kShown);
  std::string list;
  for (std::size_t i = 0; i < shown; ++i) {
    // The "and" goes before the last of all total things. A shortened list never gets that far, so
    // it has commas here and its "and" comes with the count of the rest.
    if (i > 0) list += i + 1 == total ? " and " : ", ";
    list += name(names[i]);
  }
  if (shown < total) list += " and " + Number(total - shown) + " more";
  return list;
}

// "Track 2 <one>" or "Tracks 2, 3 and 5 <many>".
std::string Tracks(const std::vector<int>& tracks, const std::string& one, const std::string& many) {
  // The type is given outright because a template argument cannot be deduced from a lambda for a
  // std::function parameter.
  const std::string list = FewNames<int>(
      tracks, [](const int& n) { return Number(static_cast<std::size_t>(n)); }, tracks.size());
  return tracks.size() == 1 ? "Track " + list + " " + one : "Tracks " + list + " " + many;
}

std::string Failure(const engine::ReadReport& r) {
  const std::string& name = r.file;
  switch (r.failure) {
    case ReadFailure::None:
      return {};
    case ReadFailure::NotASong:
      return "Not valid Midifile.";
    case ReadFailure::BadTrackHeader:
      return "Header track n°: " + std::to_string(r.badTrack) + " not valid.";
    case ReadFailure::NotFound:
      return "File not found: " + name;
    case ReadFailure::Folder:
      return "Cannot read " + name + ": it is a folder.";
    case ReadFailure::NoPermission:
      return "Cannot read " + name + ": permission denied.";
    case ReadFailure::NotPlainFile:
      return "Cannot read " + name + ": it is not a plain file.";
    case ReadFailure::CannotRead:
      return "Cannot read " + name + ".";
    case ReadFailure::TooLarge:
      return std::filesystem::path(name).filename().string() +
             " is too large to be a song: its tracks come to " + Size(r.songBytes, true) +
             ", more than the " + Size(r.largestSong, false) + " the program can hold.";
    case ReadFailure::NoMemory:
      return "There is not enough memory to read " + name + ".";
  }
  // The switch has no default, which lets a compiler warn about a kind without a case; a value
  // outside the cases still gets this general sentence.
  return "Cannot read " + name + ".";
}

// What was left out, a line for each kind of loss.
std::vector<std::string> LeftOut(const engine::ReadReport& r) {
  // Each kind of loss is tested by itself, so one report can give several lines, in the order of
  // the tests below.
  std::vector<std::string> lines;
  if (!r.missingTracks.empty())
    lines.push_back(Tracks(r.missingTracks, "is missing", "are missing") +
                    ": the file ends before the header's last track.");
  if (!r.pastFileTracks.empty())
    lines.push_back(Tracks(r.pastFileTracks, "is cut short", "are cut short") +
                    ": the file ends before the track does, and what stood after the cut is missing.");
  if (!r.cutTracks.empty())
    lines.push_back(Tracks(r.cutTracks, "could not be read to its end: the rest of it is left out.",
                           "could not be read to their end: the rest of them is left out."));
  if (!r.noEndTracks.empty())
    lines.push_back(Tracks(r.noEndTracks, "ends", "end") +
                    " without an end-of-track event: the song may have been cut short there.");
  if (!r.afterEndTracks.empty())
    lines.push_back(Tracks(r.afterEndTracks, "has data after its end-of-track event: it is left out.",
                           "have data after their end-of-track events: it is left out."));
  if (r.damagedSysEx > 0)
    lines.push_back(Count(static_cast<std::size_t>(r.damagedSysEx), "damaged System Exclusive message",
                          "damaged System Exclusive messages") +
                    " left out.");
  if (r.systemMessages > 0)
    lines.push_back(Count(static_cast<std::size_t>(r.systemMessages), "system message", "system messages") +
                    " that a song file cannot carry left out.");
  if (r.unreadTracks > 0)
    lines.push_back(Count(static_cast<std::size_t>(r.unreadTracks), "track", "tracks") +
                    " past the number the file's header gives left out.");
  if (r.skippedChunks > 0) {
    // The total is skippedChunks, not the number of names: three names with a count of 10 end in
    // "and 7 more".
    const std::string list = FewNames<std::string>(
        r.skippedNames, [](const std::string& id) { return "\"" + id + "\""; }, r.skippedChunks);
    lines.push_back(r.skippedChunks == 1
                        ? "A chunk of another kind (" + list + ") is not a track: it is skipped."
                        : Number(r.skippedChunks) + " chunks of other kinds (" + list +
                              ") are not tracks: they are skipped.");
  }
  return lines;
}

}  // namespace

std::vector<std::string> ReadMessages(const engine::ReadReport& report) {
  if (!report.ok()) return {Failure(report)};
  if (!report.LeftSomethingOut()) return {};
  std::string notice;
  // The line break goes before every line but the first, so the message does not end in an empty
  // line.
  for (const std::string& line : LeftOut(report)) notice += (notice.empty() ? "" : "\n") + line;
  return {notice};
}

bool TellReadReport(const engine::ReadReport& report) {
  for (const std::string& message : ReadMessages(report)) platform::MessageBox(message);
  // The result follows ok(), not whether a box appeared: a song read with losses shows its message
  // and still returns true.
  return report.ok();
}

}  // namespace shell
