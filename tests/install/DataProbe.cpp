// Prints, for each file named on the command line ("help/index.html",
// "FileToLoad/VoicesQK9.txt"), where a program in this executable's folder
// finds it (platform::FindDataFile with the current folder as the program
// folder), or "-" when it finds it nowhere. The install check copies this
// probe next to the installed program and runs it from an empty folder.
#include <filesystem>
#include <iostream>

#include "platform/DataFolders.h"

int main(int argc, char** argv) {
  const std::filesystem::path programFolder = std::filesystem::current_path();
  for (int i = 1; i < argc; ++i) {
    const auto found = platform::FindDataFile(programFolder, argv[i]);
    std::cout << (found ? found->string() : std::string("-")) << '\n';
  }
  return 0;
}
