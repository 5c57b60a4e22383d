/*
 * Holds the table of the five configurations and derives two things from an index into it: the
 * global title stem and data-list names, and the geometry of the tool buttons. Both functions that
 * take an index check it themselves, so one out of range changes no global and yields no layout.
 */
#include "shell/ProgramConfig.h"

#include <string>

#include "engine/GlobalVar.h"

namespace shell {

const std::array<ProgramConfiguration, kProgramConfigs>& ProgramConfigurations() {
  static const std::array<ProgramConfiguration, kProgramConfigs> kConfigurations{{
      {"QK9QK31", "QK9/QK3 Occidental", "QK9/QK3  Lacquer Bench ", "QK9", "famiglieQK9.txt", "StyleQK9.txt"},
      {"QK9Turckish1", "QK9 Turkish", "QK9 Turkisch  Lacquer Bench ", "Turca", "famiglieORVA.txt",
       "StyleTurca.txt"},
      {"Orva1", "ORVA Oriental", "ORVA  Lacquer Bench ", "ORVA", "famiglieORVA.txt", "StyleORVA.txt"},
      {"Jamlet", "JAMLET", "Jamlet  Lacquer Bench ", "Jamlet", "famiglieJamlet.txt", nullptr},
      {"VelkorX1", "Velkor X1/X4/X8 ", "Velkor X1/X4/X8  Lacquer Bench ", "VelkorX1", "famiglieVelkorX1.txt",
       nullptr},
  }};
  return kConfigurations;
}

void ApplyConfigurationNames(int config) {
  if (config < 0 || config >= kProgramConfigs) return;
  const ProgramConfiguration& c = ProgramConfigurations()[static_cast<std::size_t>(config)];
  const std::string suffix = c.listSuffix;
  engine::TITOLO_APPLICAZIONE = c.titleStem;
  engine::FAMIGLIE = c.famiglie;
  // The suffix goes in unaltered before the extension: configuration 1 has "Turca", which gives
  // "VoicesPresTurca.txt" here and "DRUMSETTurca.txt" below.
  engine::VOICESPRESET = "VoicesPres" + suffix + ".txt";
  engine::VOICES = "Voices" + suffix + ".txt";
  engine::GROOVE = "Groove" + suffix + ".txt";
  engine::DRUMSET = "DRUMSET" + suffix + ".txt";
  engine::DRUMINS = "DrumIns" + suffix + ".txt";
  engine::FAMPRES = "FamPres" + suffix + ".txt";
  engine::INFO1 = "info1" + suffix + ".txt";
  engine::INFO2 = "info2" + suffix + ".txt";
  engine::INFO3 = "info3" + suffix + ".txt";
  if (c.styles) engine::STYESLIST = c.styles;
}

std::optional<ToolButtonLayout> ToolButtonLayoutFor(int config, int screenWidth) {
  if (config < 0 || config >= kProgramConfigs - 1) return std::nullopt;  // the Velkor keeps its layout
  ToolButtonLayout layout;
  layout.tenthShown = config == 1 || config == 2;
  const int shown = layout.tenthShown ? 10 : 9;
  // Integer division drops the remainder, so the shown buttons stay inside the screen: at 1280
  // pixels with nine buttons the width is 1277 / 9 = 141, and the ninth runs from 1130 to 1271.
  layout.width = (screenWidth - 3) / shown;
  for (int i = 0; i < kToolButtons; ++i) layout.left[static_cast<std::size_t>(i)] = 2 + i * layout.width;
  return layout;
}

}  // namespace shell
