// Renders the channel mixer in a few states to PNG files, kept as artefacts
// for a human look (not compared pixel by pixel). The files go to
// $LB_GALLERY_DIR, or to "gallery" in the current folder.

#include <QImage>
#include <cstdlib>
#include <filesystem>

#include "tests/editors/MixerFixture.h"
#include "tests/support/TestSupport.h"

using namespace editors;
namespace fs = std::filesystem;

namespace {

// An ASSERT in a helper leaves only the helper: if the first save fails, the enlarged copy is
// skipped but the calling test runs on. The name becomes the file name, so two states need two
// names.
void Save(QWidget& w, const std::string& name) {
  const fs::path file = testsupport::GalleryDir() / (name + ".png");
  const QImage image = w.grab().toImage();
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
  EXPECT_GT(fs::file_size(file), 0u);
  // Twice the size, pixel for pixel, for a closer look.
  const fs::path zoomed = testsupport::GalleryDir() / (name + "_x2.png");
  ASSERT_TRUE(image.scaled(image.size() * 2).save(QString::fromStdString(zoomed.string()))) << zoomed;
}

// Fills all 16 parts by formula, so each run draws the same picture. The remainders keep values in
// range: volume runs from 60 to 126 (part 3: 69 % 67 = 2, giving 62) and pan stays below 128.
void SongSetUp() {
  const char* voices[] = {"Grand Piano", "Strings", "Fretless", "Nylon Gtr"};
  for (int p = 1; p <= 16; ++p) {
    // The condition groups as (p <= 6 || p == 10) ? 1 : 0, so parts 1 to 6 and part 10 are
    // present.
    engine::Present_Channel[p] = p <= 6 || p == 10 ? 1 : 0;
    engine::Parte[p].Volume = static_cast<engine::Byte>(60 + (p * 23) % 67);
    engine::Parte[p].Pan = static_cast<engine::Byte>((p * 37) % 128);
    engine::Parte[p].Reverb = static_cast<engine::Byte>((p * 19) % 128);
    engine::Parte[p].Chorus = static_cast<engine::Byte>((p * 11) % 100);
    engine::Parte[p].Nome_Voice = voices[p % 4];
  }
  engine::SongBalance = 110;
  engine::ChoLevel = 64;
  engine::Rev2Level = 9;
}

using MixerGallery = mixertest::MixerFixture;

class DspMixerGallery : public mixertest::MixerFixture {
 protected:
  // SetUp reads this before it builds the mixer, so the window is constructed under configuration
  // 3.
  int Config() const override { return 3; }
};

}  // namespace

TEST_F(MixerGallery, VolumeDisplayAndBassBoost) {
  SongSetUp();
  engine::Gain = 5;
  engine::Frequency = 6;
  mixer->show();
  // SetUp activated the mixer on the reset model, before SongSetUp changed it, so it is activated
  // again on the song's values.
  mixer->FormActivate();
  scrivi_nome_voce_su_display(2);
  mixer->ModeButton(DisplayMode::Vol).SetChecked(true);
  for (int p = 1; p <= 16; ++p) Disegna_Barre(7, p, true);
  mixer->MuteBtn(4).SetChecked(true);
  Save(*mixer, "mixer_volume_display");
  EXPECT_EQ(wire(), "");
}

TEST_F(DspMixerGallery, LiveActivitySoloAndDspEqualiser) {
  SongSetUp();
  engine::EquLow = 0x48;
  engine::EquHigh = 0x3A;
  engine::ColorDisplayBAR = platform::colors::Navy;
  mixer->show();
  mixer->FormActivate();
  Aggiorna_label_display();
  Solo_part(2);
  const int velocities[] = {100, 90, 70, 40, 120, 8, 0, 0, 0, 60};
  // Parts 7, 8 and 9 have velocity 0 and get no dynamic bar.
  for (int p = 1; p <= 10; ++p)
    if (velocities[p - 1] > 0) Disegna_Barra_dinamica(p, velocities[p - 1]);
  Disegna_Barre(kPresenceMark, 6, false);
  Save(*mixer, "mixer_live_solo_dsp");
}
