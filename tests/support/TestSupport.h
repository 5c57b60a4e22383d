#pragma once
// Small helpers shared by the tests: temporary folders, file bytes, and the
// independent MIDI tools (csvmidi/midicsv from Debian, Python's mido).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// MIDI bytes as text, upper-case hex: one byte "0A"; bytes one space apart,
// "F0 26 7B 02 00 10 F7"; messages joined by `separator`, "B9 0A 01|C9 05".
std::string HexByte(int byte);
std::string HexBytes(std::span<const std::uint8_t> bytes);
std::string HexMessages(const std::vector<std::vector<std::uint8_t>>& messages,
                        std::string_view separator = "|");

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);
void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::filesystem::path& file, const std::string& text);

// Runs a shell command; returns its exit status and (optionally) its stdout.
int Run(const std::string& command, std::string* output = nullptr);

// Quotes a path for the shell.
std::string Quote(const std::filesystem::path& p);

// csvmidi: turns midicsv text into a Standard MIDI File at `out`. Throws
// std::runtime_error when csvmidi fails.
void CsvToMidi(const std::string& csv, const std::filesystem::path& out);

// midicsv: the file as midicsv text. Throws std::runtime_error on failure.
std::string MidiToCsv(const std::filesystem::path& midi);

// The sample songs the tests read besides the songs they build: the Standard
// MIDI Files of Debian's openttd-openmsx package, in name order; empty when
// the package is not installed.
std::vector<std::filesystem::path> SampleSongs();

// Runs a Python script from tests/tools with Debian's system Python (mido).
// Returns its exit status; stdout goes to `output`.
int RunPythonTool(const std::string& script, const std::vector<std::string>& args, std::string* output);

}  // namespace testsupport
