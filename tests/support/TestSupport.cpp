/*
 * Files go through binary streams, and the MIDI tools and scripts run as shell commands. The
 * command runners build one string, pass each path through Quote and hand it to Run, which
 * collects standard output and reduces the outcome to one number. The CSV converters turn a
 * non-zero result into an exception, while RunPythonTool returns it to the caller. The hex
 * functions build on each other, from byte to message to list.
 */
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("lbtest-" + std::to_string(rd()));
    // create_directory returns false when the folder already exists, so the loop draws another
    // number and no two objects share a folder. Other errors throw and end the loop.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      break;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload reports failure without throwing; an exception leaving a destructor
  // would end the program.
  std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteText(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string Quote(const std::filesystem::path& p) {
  std::string s = "'";
  for (char c : p.string()) {
    // A single-quoted shell string cannot contain a single quote, so each one closes the string,
    // adds an escaped quote and reopens it: it's becomes 'it'\''s'.
    if (c == '\'')
      s += "'\\''";
    else
      s += c;
  }
  return s + "'";
}

int Run(const std::string& command, std::string* output) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::array<char, 4096> buf{};
  std::string out;
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  if (output) *output = std::move(out);
  // A command ended by a signal has no exit status and gives -1, the same result as a failed
  // popen.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CsvToMidi(const std::string& csv, const std::filesystem::path& out) {
  // The text goes beside the output under the same stem, song.mid from song.csv, and stays there
  // afterwards. An existing file of that name is overwritten.
  const auto csvFile = std::filesystem::path(out).replace_extension(".csv");
  WriteText(csvFile, csv);
  std::string msg;
  if (Run(std::string(LB_CSVMIDI) + " " + Quote(csvFile) + " " + Quote(out) + " 2>&1", &msg) != 0)
    throw std::runtime_error("csvmidi failed: " + msg);
}

std::string MidiToCsv(const std::filesystem::path& midi) {
  std::string out;
  // Error output is dropped here because anything mixed into `out` would be returned as CSV.
  if (Run(std::string(LB_MIDICSV) + " " + Quote(midi) + " 2>/dev/null", &out) != 0)
    throw std::runtime_error("midicsv failed on " + midi.string());
  return out;
}

int RunPythonTool(const std::string& script, const std::vector<std::string>& args, std::string* output) {
  std::ostringstream cmd;
  cmd << LB_PYTHON << " " << Quote(std::filesystem::path(LB_TOOLS_DIR) / script);
  for (const auto& a : args) cmd << " " << Quote(a);
  return Run(cmd.str(), output);
}

std::vector<std::filesystem::path> SampleSongs() {
  std::string listing;
  // The exit status is ignored: without dpkg or the package the listing is empty, and so is the
  // result.
  Run("dpkg -L openttd-openmsx 2>/dev/null", &listing);
  std::vector<std::filesystem::path> songs;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() > 4 && (line.ends_with(".mid") || line.ends_with(".MID")) &&
        std::filesystem::is_regular_file(line))
      songs.emplace_back(line);
  }
  std::sort(songs.begin(), songs.end());
  return songs;
}

std::string HexByte(int byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  // Keeping the low eight bits holds both indexes within 0 to 15, even for negative input: -1
  // gives "FF".
  const auto b = static_cast<unsigned>(byte) & 0xFFu;
  return {kDigits[b >> 4], kDigits[b & 0xFu]};
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  for (const std::uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += HexByte(b);
  }
  return out;
}

std::string HexMessages(const std::vector<std::vector<std::uint8_t>>& messages, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    // The test is on the index, not on `out` being empty, so an empty first message still gets its
    // separator: {} and {0A} give "|0A".
    if (i) out += separator;
    out += HexBytes(messages[i]);
  }
  return out;
}

}  // namespace testsupport
