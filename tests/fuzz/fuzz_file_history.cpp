// FileHistory.ini's reader and writer on untrusted bytes: the recent-files
// list read is written as a good file that reads back as the same list, with
// every other section and key as it was read, and writes back to the same
// text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "shell/settings/HistoryIni.h"
#include "shell/settings/IniText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  shell::IniKeyFile ini("FileHistory.ini", text);
  const shell::FileHistoryReading first = shell::ReadFileHistory(ini, 5, "/prog");
  shell::WriteFileHistory(ini, first.list, 5);
  const std::string written = ini.Text();

  const shell::IniKeyFile again("FileHistory.ini", written);
  const shell::FileHistoryReading second = shell::ReadFileHistory(again, 5, "/prog");
  if (second.list != first.list) __builtin_trap();
  if (second.damaged || again.StrayLines() != 0) __builtin_trap();
  if (again.Text() != written) __builtin_trap();
  return 0;
}
