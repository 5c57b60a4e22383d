#pragma once
// The five program configurations: the instrument family the program
// prepares songs for. A configuration names the window-title stem, the
// instrument data lists that the voice browser and the drum remix read from
// ProgDir / "FileToLoad", the layout of the main window's tool buttons and
// the equaliser that the channel mixer shows. Also the maker's web pages and
// the local help pages the Help menu opens.

#include <array>
#include <optional>

namespace shell {

inline constexpr int kProgramConfigs = 5;

struct ProgramConfiguration {
  const char* menuName;    // the Settings menu item
  const char* caption;     // its text
  const char* titleStem;   // TITOLO_APPLICAZIONE
  const char* listSuffix;  // in the names of the data lists
  const char* famiglie;    // FAMIGLIE
  const char* styles;      // STYESLIST; nullptr: the style list stays as it is
};

// Configurations 0..4, in menu order.
const std::array<ProgramConfiguration, kProgramConfigs>& ProgramConfigurations();

// Sets the title stem and the names of the instrument data lists of
// configuration `config` (0..4; any other value changes nothing).
void ApplyConfigurationNames(int config);

// The tool buttons, in the order they stand on the panel.
inline constexpr int kToolButtons = 10;
struct ToolButtonLayout {
  int width = 0;
  std::array<int, kToolButtons> left{};  // by panel order; the tenth is Btn10
  bool tenthShown = false;               // Btn10 and View > "Arabic Scale"
};
// The tool-button layout of a configuration on a screen `screenWidth` pixels
// wide; none for a configuration that keeps the layout it finds.
std::optional<ToolButtonLayout> ToolButtonLayoutFor(int config, int screenWidth);

// The application's title, shown until a configuration sets its own, and its
// version.
inline constexpr const char* kApplicationTitle = "QK\\ORVA Lacquer Bench";
inline constexpr const char* kVersion = "Version 1.8";

// The maker's pages behind the Help menu's web items and the splash window.
inline constexpr const char* kMakerHomePage = "www.corvane-audio.example";
inline constexpr const char* kMakerSupportPage = "www.corvane-audio.example/support";
inline constexpr const char* kMakerBugsPage = "www.corvane-audio.example/bugs";
// Local help pages, under the program folder.
inline constexpr const char* kHelpIndexPage = "help/index.html";
inline constexpr const char* kHelpTocPage = "help/toc.html";

}  // namespace shell
