// The mixer display painter: level, pan, presence and live-activity bars as
// rows of pixels in the columns' back buffers, the voice line and the part
// labels, and the part editor's curve points.

#include <QLabel>
#include <QPalette>

#include "tests/editors/MixerFixture.h"

using namespace editors;
using mixertest::Column;
using mixertest::MixerFixture;
using mixertest::Rows;
using platform::Point;

namespace {

using DisplayTest = MixerFixture;

QColor LabelColour(const QLabel& label) {
  return label.palette().color(QPalette::WindowText);
}

}  // namespace

TEST_F(DisplayTest, LevelBarRisesAndFallsIncrementally) {
  TDisplayColumn& column = mixer->DisBar(5);
  engine::Display_Volume_Bar[5] = 0;
  engine::Parte[5].Volume = 100;
  Disegna_Barre(7, 5, false);
  EXPECT_EQ(Rows(column), Column(20));  // r = N(100 * 53 / 160) = 33
  EXPECT_EQ(engine::Display_Volume_Bar[5], 100);

  engine::Parte[5].Volume = 64;
  Disegna_Barre(7, 5, false);
  EXPECT_EQ(Rows(column), Column(32));  // r = 21: the rows above are erased
  EXPECT_EQ(engine::Display_Volume_Bar[5], 64);

  Disegna_Barre(7, 5, false);  // the same value counts as falling: nothing visible changes
  EXPECT_EQ(Rows(column), Column(32));

  engine::Parte[5].Volume = 100;
  Disegna_Barre(7, 5, false);
  EXPECT_EQ(Rows(column), Column(20));

  // Reverb and chorus keep their own last values.
  engine::Parte[5].Chorus = 127;
  Disegna_Barre(93, 5, true);
  EXPECT_EQ(Rows(column), Column(53 - 42));  // value 127 is 42 pixels high, never the full column
  EXPECT_EQ(engine::Display_Chorus_Bar[5], 127);
  EXPECT_EQ(engine::Display_Volume_Bar[5], 100);
  EXPECT_EQ(wire(), "");
}

TEST_F(DisplayTest, PresenceMarkLeavesTheLevelArraysAlone) {
  engine::Display_Volume_Bar[2] = 50;
  engine::Display_Reverb_Bar[2] = 51;
  engine::Display_Chorus_Bar[2] = 52;
  Disegna_Barre(kPresenceMark, 2, false);
  EXPECT_EQ(Rows(mixer->DisBar(2)), Column(50));  // a 3-pixel bar
  EXPECT_EQ(engine::Display_Volume_Bar[2], 50);
  EXPECT_EQ(engine::Display_Reverb_Bar[2], 51);
  EXPECT_EQ(engine::Display_Chorus_Bar[2], 52);
  // A controller below 127 that is not a level draws nothing.
  Disegna_Barre(10, 3, true);
  EXPECT_EQ(Rows(mixer->DisBar(3)), Column(53));
}

TEST_F(DisplayTest, PartsOutsideTheRangeDrawNothingAndTouchNothing) {
  const auto before = engine::GV.Display_Volume_Bar;
  for (int part : {0, 17, 255, -1}) {
    Disegna_Barre(7, part, true);
    Disegna_Barre(91, part, false);
    Disegna_Pan(part);
    Disegna_Barra_dinamica(part, 100);
    scrivi_nome_voce_su_display(part);
  }
  EXPECT_TRUE(engine::GV.Display_Volume_Bar == before);
  EXPECT_TRUE(engine::fDisegna_barre);
  for (int p = 1; p <= 16; ++p) EXPECT_EQ(Rows(mixer->DisBar(p)), Column(53));
}

TEST_F(DisplayTest, PanBarsFromTheMiddle) {
  struct Case {
    int pan;
    std::string rows;
  };
  const auto rows = [](int from, int to) {  // black rows from..to-1
    return std::string(static_cast<std::size_t>(from), 'B') +
           std::string(static_cast<std::size_t>(to - from), 'K') +
           std::string(static_cast<std::size_t>(53 - to), 'B');
  };
  const Case cases[] = {
      {64, rows(25, 26)},  // a one-pixel line just above the middle
      {0, rows(26, 53)},   // r = 28, clipped at the bottom
      {32, rows(26, 40)},  // r = 14 down
      {96, rows(12, 26)},  // r = 14 up
      {127, rows(0, 26)},  // r = 27, clipped at the top
      {63, rows(0, 0)},    // r = 0: nothing
      {65, rows(0, 0)},
  };
  for (const Case& c : cases) {
    engine::Parte[7].Pan = static_cast<engine::Byte>(c.pan);
    Disegna_Pan(7);
    EXPECT_EQ(Rows(mixer->DisBar(7)), c.rows) << c.pan;
  }
}

TEST_F(DisplayTest, LiveActivityBarJumpsAndFalls) {
  engine::ColorDisplayBAR = platform::colors::Red;
  TDisplayColumn& column = mixer->DisBar(1);
  Disegna_Barra_dinamica(1, 100);
  // The bar colour inside a black outline, from row 20 down.
  const platform::Bitmap& b = column.Buffer();
  EXPECT_EQ(b.pixel(0, 10), engine::ColorDisplayBG);
  EXPECT_EQ(b.pixel(5, 20), platform::colors::Black);
  EXPECT_EQ(b.pixel(0, 30), platform::colors::Black);
  EXPECT_EQ(b.pixel(9, 30), platform::colors::Black);
  EXPECT_EQ(b.pixel(5, 30), platform::colors::Red);
  EXPECT_EQ(b.pixel(5, 52), platform::colors::Black);
  EXPECT_EQ(engine::Display_Dinamic_Bar[1], 100);

  Disegna_Barra_dinamica(1, 20);  // r = 7: background above row 46, the bar below stays
  for (int y = 0; y < 46; ++y) EXPECT_EQ(b.pixel(5, y), engine::ColorDisplayBG) << y;
  EXPECT_EQ(b.pixel(5, 46), platform::colors::Red);
  EXPECT_EQ(engine::Display_Dinamic_Bar[1], 20);
  EXPECT_TRUE(engine::fDisegna_barre);
}

TEST_F(DisplayTest, LiveActivityWaitsWhileADisplayModeIsOn) {
  mixer->ModeButton(DisplayMode::Vol).SetChecked(true);
  engine::Display_Dinamic_Bar[4] = 9;
  const std::string before = Rows(mixer->DisBar(4));
  Disegna_Barra_dinamica(4, 120);
  EXPECT_EQ(Rows(mixer->DisBar(4)), before);
  EXPECT_EQ(engine::Display_Dinamic_Bar[4], 9);
  // A drawing asked for while another one runs is dropped.
  mixer->ModeButton(DisplayMode::Vol).SetChecked(false);
  engine::fDisegna_barre = false;
  Disegna_Barra_dinamica(4, 120);
  EXPECT_EQ(engine::Display_Dinamic_Bar[4], 9);
  engine::fDisegna_barre = true;
}

TEST_F(DisplayTest, DrawingsSurviveARepaintOfTheWindow) {
  mixer->show();
  engine::Parte[3].Volume = 127;
  Disegna_Barre(7, 3, true);
  // The window system repaints the column: what it shows comes from the back buffer.
  const QImage shown = mixer->DisBar(3).grab().toImage();
  ASSERT_EQ(shown.size(), QSize(10, 53));
  EXPECT_EQ(platform::FromQColor(shown.pixelColor(5, 52)), platform::colors::Black);
  EXPECT_EQ(platform::FromQColor(shown.pixelColor(5, 11)), platform::colors::Black);
  EXPECT_EQ(platform::FromQColor(shown.pixelColor(5, 10)), engine::ColorDisplayBG);
  mixer->hide();
  mixer->show();
  EXPECT_EQ(Rows(mixer->DisBar(3)), Column(11));

  Cancella_tutte_le_colonne();
  for (int p = 1; p <= 16; ++p) EXPECT_EQ(Rows(mixer->DisBar(p)), Column(53)) << p;
}

TEST_F(DisplayTest, VoiceLineForPresentPartsOnly) {
  engine::Present_Channel[3] = 1;
  engine::Parte[3].Nome_Voice = "V";
  engine::Parte[3].Bank = 0;
  engine::Parte[3].ProgCh = 0;
  scrivi_nome_voce_su_display(3);
  EXPECT_EQ(mixer->ChannelProgram().text(), "Ch:3  V  Bnk: 0  PgCh: 1");
  scrivi_nome_voce_su_display(4);  // not in the song
  EXPECT_EQ(mixer->ChannelProgram().text(), "Ch:3  V  Bnk: 0  PgCh: 1");
}

TEST_F(DisplayTest, PartLabelsFollowPresence) {
  const QColor black(0, 0, 0), grey(0x80, 0x80, 0x80);
  engine::Present_Channel[2] = 1;
  engine::Present_Channel[11] = 1;
  Setta_label_display();
  for (int p = 1; p <= 16; ++p)
    EXPECT_EQ(LabelColour(mixer->DisplayLabel(p)), p == 2 || p == 11 ? black : grey) << p;

  Spegni_label_display();
  for (int p = 1; p <= 16; ++p) EXPECT_EQ(LabelColour(mixer->DisplayLabel(p)), grey) << p;

  // With no part present nothing is coloured and the voice line stays.
  engine::Present_Channel.fill(0);
  mixer->ChannelProgram().setText("unchanged");
  Aggiorna_label_display();
  EXPECT_EQ(mixer->ChannelProgram().text(), "unchanged");
  for (int p = 1; p <= 16; ++p) EXPECT_EQ(LabelColour(mixer->DisplayLabel(p)), grey) << p;

  engine::Present_Channel[9] = 1;
  engine::Present_Channel[14] = 1;
  engine::Parte[9].Nome_Voice = "Bass";
  Aggiorna_label_display();
  EXPECT_EQ(LabelColour(mixer->DisplayLabel(9)), black);
  EXPECT_EQ(LabelColour(mixer->DisplayLabel(14)), black);
  EXPECT_EQ(LabelColour(mixer->DisplayLabel(1)), grey);
  EXPECT_TRUE(mixer->ChannelProgram().text().startsWith("Ch:9  Bass  Bnk: "));
  EXPECT_EQ(mixer->DisplayLabel(9).text(), "09");
}

TEST(CurvePoints, EnvelopeFilterAndVibrato) {
  EXPECT_EQ(ADSRPoints(64, 64, 100, 64, 141, 66),
            (std::vector<Point>{{3, 63}, {19, 15}, {22, 25}, {125, 25}, {138, 63}}));
  EXPECT_EQ(TVFPoints(64, 64, 141, 66), (std::vector<Point>{{3, 28}, {61, 28}, {79, 18}, {97, 63}}));
  const auto lfo = LFOPoints(64, 64, 0, 141, 66);
  ASSERT_EQ(lfo.size(), 16u);
  EXPECT_EQ(lfo[0], (Point{3, 35}));
  EXPECT_EQ(lfo[1], (Point{3, 35}));
  EXPECT_EQ(lfo[2], (Point{19, 25}));
  EXPECT_EQ(lfo[3], (Point{35, 45}));
  EXPECT_EQ(lfo[4], (Point{51, 25}));
  EXPECT_EQ(lfo[15], (Point{3 + 14 * 16, 45}));  // past the box: clipped when drawn

  platform::Bitmap box(141, 66);
  PaintCurve(box.canvas(), platform::colors::White, TVFPoints(64, 64, 141, 66));
  EXPECT_EQ(box.pixel(30, 28), platform::colors::Black);
  EXPECT_EQ(box.pixel(30, 40), platform::colors::White);
  PaintCurve(box.canvas(), platform::colors::White, lfo);  // runs past the right edge safely
  EXPECT_EQ(box.pixel(30, 28), platform::colors::White);
}
