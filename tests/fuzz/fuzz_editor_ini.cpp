// Editor.ini's reader and writer on untrusted bytes: whatever the file holds,
// the settings read are written as a good file that reads back as the same
// settings and writes back to the same text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/settings/EditorIni.h"
#include "shell/settings/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  shell::EditorSettings current;
  current.MidiOutPort = 3;
  current.UseDefaultFolder = false;
  current.ProgramConfig = 2;
  const std::filesystem::path folder = "/prog/RmstQKOSMF";

  const shell::EditorIniReading first = shell::ParseEditorIni(shell::SplitTextLines(text), current, folder);
  const std::string written = shell::FormatEditorIni(first.settings, {});
  const shell::EditorIniReading again =
      shell::ParseEditorIni(shell::SplitTextLines(written), current, folder);

  if (!(again.settings == first.settings)) __builtin_trap();
  if (again.Damaged()) __builtin_trap();
  if (shell::FormatEditorIni(again.settings, {}) != written) __builtin_trap();
  return 0;
}
