#include <gtest/gtest.h>

#include "engine/GlobalVar.h"
#include "engine/Velocity.h"
#include "tests/engine/ProgramStart.h"

namespace engine {
namespace {

TEST(VelocityTest, ComprimiNotaTable) {
  const struct {
    int velocity, mode, offset, expected;
  } cases[] = {
      {100, 0, 64, 70},   // compression /6 above the centre
      {10, 0, 64, 55},    // and below it
      {10, 1, 64, 51},    // /4
      {127, 2, 64, 95},   // /2
      {1, 0, 127, 106},   // centre at the top
      {10, 3, 64, 10},    // unchanged
      {1, 3, 0, 1},       // unchanged, lowest note-on
      {80, 4, 64, 96},    // expansion x2
      {60, 5, 64, 48},    // x4
      {100, 6, 64, 127},  // x6, limited to 127
      {10, 6, 64, 1},     // x6 below: a note-on stays a note-on (not 0)
      {100, 4, 0, 127},   // centre at the bottom
      {90, 7, 64, 64},    // any other mode: the centre
      {90, 255, 0, 1},    // the centre 0 still sounds
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComprimiNota(static_cast<std::uint8_t>(c.velocity), static_cast<std::uint8_t>(c.mode),
                           static_cast<std::uint8_t>(c.offset)),
              c.expected)
        << "velocity " << c.velocity << " mode " << c.mode << " offset " << c.offset;
  }
}

TEST(VelocityTest, PartOfTheStatusChannel) {
  ResetGlobalVar();
  Inizializza_Valori_Parti(0);
  Parte[3].CompExp_index = std::uint8_t{0};
  EXPECT_EQ(ComprimiNota(100, std::uint8_t{0x92}), 70);  // channel 2 = part 3
  EXPECT_EQ(ComprimiNota(100, std::uint8_t{0x91}), 100);
  ResetGlobalVar();
}

TEST(VelocityTest, ShiftKeyDropsNotesOutsideTheRange) {
  const struct {
    int note, shift;
    std::optional<std::uint8_t> expected;
  } cases[] = {
      {60, -2, 58},
      {60, 0, 60},
      {5, -5, 0},
      {120, 7, 127},
      {0, 127, 127},
      {127, -127, 0},
      {0, -1, std::nullopt},
      {127, 1, std::nullopt},
      {64, 128, std::nullopt},
      {64, -128, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShiftKey(static_cast<std::uint8_t>(c.note), c.shift), c.expected)
        << "note " << c.note << " shift " << c.shift;
  }
}

}  // namespace
}  // namespace engine
