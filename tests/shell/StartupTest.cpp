// Start-up and shut-down of the main window: its creation, the device list,
// closing with and without a song, and the About box.

#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <vector>

#include "kit/KitControls.h"
#include "kit/KitFormExt.h"
#include "kit/KitGraph.h"
#include "kit/KitGraphicControls.h"
#include "midi/Player.h"
#include "shell/Backdrop.h"
#include "shell/FileHistory.h"
#include "shell/Splash.h"
#include "tests/doubles/RecordingMidiOut.h"
#include "tests/shell/MainFixture.h"
#include "tests/support/TestSupport.h"

using namespace shelltest;

namespace {

class Startup : public MainFixture {};

TEST_F(Startup, CreationTakesTheProgramFolderAndTheDefaults) {
  EXPECT_EQ(engine::ProgDir, dir.path());
  EXPECT_EQ(main->WorkingCopy(), dir / "temp.mid");
  EXPECT_EQ(main->windowTitle().toStdString(), shell::kApplicationTitle);
  EXPECT_FALSE(engine::fsMidifileOpen);
  EXPECT_FALSE(engine::GlobalMixerOn);    // no channel mixer yet
  EXPECT_NE(engine::Parte[1].Volume, 0);  // the defaults, not the bare start values
  EXPECT_EQ(engine::edBarRiloop, 10);
}

// Behind the child windows the form fill stretches the program's picture over
// the whole client area, also after the window is resized.
TEST_F(Startup, BackdropStretchesThePictureOverTheClientArea) {
  kit::TKitFormFill* fill = main->KitFormFill1;
  ASSERT_NE(fill, nullptr);
  EXPECT_EQ(fill->FillObject().FillStyle(), kit::TKitFillStyle::sfBitmap);
  EXPECT_EQ(fill->FillObject().TileMode(), kit::TKitTileMode::tmStretch);
  EXPECT_TRUE(fill->FillObject().Options().Has(kit::TKitFillOption::foGrUseBitmap));
  EXPECT_EQ(fill->WndHandle(), main->mdiArea()->viewport());
  const QImage picture = shell::BackdropPicture().image();
  // A picture, not a plain colour.
  EXPECT_GT(std::abs(picture.pixelColor(0, 0).red() -
                     picture.pixelColor(picture.width() - 1, picture.height() - 1).red()),
            40);

  main->resize(700, 500);
  main->show();
  for (const QSize size : {QSize(700, 500), QSize(1100, 760)}) {
    main->resize(size);
    QApplication::processEvents();
    QWidget* area = main->mdiArea()->viewport();
    const QImage shot = area->grab().toImage();
    ASSERT_EQ(shot.size(), area->size());
    // The grab at a point shows the picture at the same fraction of its size.
    for (const QPointF f : {QPointF(0.1, 0.1), QPointF(0.5, 0.5), QPointF(0.9, 0.85), QPointF(0.99, 0.99)}) {
      const QColor got =
          shot.pixelColor(static_cast<int>(f.x() * shot.width()), static_cast<int>(f.y() * shot.height()));
      const QColor want = picture.pixelColor(static_cast<int>(f.x() * picture.width()),
                                             static_cast<int>(f.y() * picture.height()));
      EXPECT_NEAR(got.red(), want.red(), 12) << f.x() << "," << f.y();
      EXPECT_NEAR(got.green(), want.green(), 12);
      EXPECT_NEAR(got.blue(), want.blue(), 12);
    }
  }
}

TEST_F(Startup, ThreeDevicesAreListedInOrderAndTheFirstIsUsed) {
  EXPECT_EQ(main->DeviceNames(), (std::vector<std::string>{"Out A", "Out B", "Out C"}));
  EXPECT_EQ(main->SelectedDevice(), 0);
  EXPECT_EQ(main->TrackOutputs1.DefaultOutputPort(), 0);
  EXPECT_EQ(main->MidiOutputPort1.PortId(), 0);
  EXPECT_TRUE(boxes.texts().empty());

  main->MidiOpen(2);  // another device, as a stored choice would name
  EXPECT_EQ(main->TrackOutputs1.DefaultOutputPort(), 2);
  EXPECT_EQ(main->MidiOutputPort1.PortId(), 2);
}

TEST_F(Startup, NoDeviceSelectsNothing) {
  platform::RecordingMidiOut none{std::vector<std::string>{}};
  main->FormCreate_Procedure();
  EXPECT_TRUE(main->DeviceNames().empty());
  EXPECT_EQ(main->SelectedDevice(), -1);
  EXPECT_TRUE(boxes.texts().empty());
}

// Devices that go away after the first listing: any later listing finds only
// "One".
class VanishingDevices : public platform::MidiOutBackend {
 public:
  std::vector<std::string> DeviceNames() override {
    return calls_++ == 0 ? std::vector<std::string>{"One", "Two", "Three"} : std::vector<std::string>{"One"};
  }
  platform::MMRESULT Open(const std::string&, std::unique_ptr<platform::MidiOutDevice>&) override {
    return platform::MMSYSERR_NODRIVER;
  }
  int calls() const { return calls_; }

 private:
  int calls_ = 0;
};

// The list is made from one listing: a name read after the count comes from
// that listing, not from another one that no longer holds the device.
TEST_F(Startup, TheDeviceListIsMadeFromOneListing) {
  auto devices = std::make_shared<VanishingDevices>();
  auto previous = platform::SetMidiOutBackend(devices);
  main->FormCreate_Procedure();
  platform::SetMidiOutBackend(previous);
  EXPECT_EQ(devices->calls(), 1);
  EXPECT_TRUE(boxes.texts().empty()) << ::testing::PrintToString(boxes.texts());
  EXPECT_EQ(main->DeviceNames(), (std::vector<std::string>{"One", "Two", "Three"}));
  EXPECT_EQ(main->SelectedDevice(), 0);
}

// The windows as at start-up, shown: the part editor is open. Editor.ini is
// removed, so that only the close can write it again.
void ShowWithWindows(shell::TMain& main, std::optional<shelltest::PinnedScreenWidth>& screen,
                     const fs::path& dir) {
  screen.emplace(1024);
  main.CreateWindows();
  main.show();
  fs::remove(dir / "Editor.ini");
}

TEST_F(Startup, CloseWithCancelKeepsEverything) {
  ASSERT_TRUE(main->Apri_Midifile(MakeSong("song.mid", TwoPartSong())));
  main->HoldSongHeader1Click();
  ShowWithWindows(*main, screen, dir.path());
  const QPointer<QMdiSubWindow> partEditor = main->ToolSubWindow(shell::ToolWindow::PartEditor);
  ASSERT_TRUE(partEditor && partEditor->isVisible());
  main->MidiPlayer1.SetPlay(true);
  boxes.clear();
  boxes.Answer(platform::IDCANCEL);

  EXPECT_FALSE(main->close());
  EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"Save changes to song.mid"}));
  EXPECT_TRUE(main->isVisible());
  EXPECT_TRUE(main->MidiPlayer1.Play());
  EXPECT_TRUE(fs::exists(dir / "temp.mid"));
  EXPECT_TRUE(main->MidiData1.Active());
  EXPECT_TRUE(engine::fsMidifileModify);
  EXPECT_TRUE(partEditor && partEditor->isVisible());
  EXPECT_FALSE(fs::exists(dir / "Editor.ini"));

  // No: the song is closed unsaved, the working copy deleted.
  boxes.Answer(platform::IDNO);
  EXPECT_TRUE(main->close());
  EXPECT_EQ(main->MidiPlayer1.State(), midi::stStopped);
  EXPECT_FALSE(main->MidiData1.Active());
  EXPECT_FALSE(fs::exists(dir / "temp.mid"));
  EXPECT_TRUE(!partEditor || !partEditor->isVisible());
  EXPECT_TRUE(fs::exists(dir / "Editor.ini"));
}

// A file by the working copy's name that this run did not write (left by an
// earlier run, or a song of the user's) stays when the program closes.
TEST_F(Startup, CloseWithoutASongLeavesAFileItDidNotWrite) {
  testsupport::WriteText(dir / "temp.mid", "left from an earlier run");
  ShowWithWindows(*main, screen, dir.path());
  EXPECT_TRUE(main->close());
  EXPECT_TRUE(boxes.texts().empty());
  const std::vector<std::uint8_t> left = testsupport::ReadBytes(dir / "temp.mid");
  EXPECT_EQ(std::string(left.begin(), left.end()), "left from an earlier run");
  EXPECT_TRUE(fs::exists(dir / "Editor.ini"));
}

TEST_F(Startup, AboutBoxShowsTheVersionAndClosesOnAClick) {
  // The modal About box, closed by a click on its picture.
  bool sawVersion = false;
  QTimer::singleShot(0, [&] {
    auto* about = qobject_cast<shell::TSplashForm*>(QApplication::activeModalWidget());
    ASSERT_NE(about, nullptr);
    sawVersion = about->Label1->text() == "Version 1.8";
    QWidget* picture = about->KitPanelFill1;
    const QPointF at(picture->width() / 2.0, picture->height() / 4.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, picture->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, picture->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(picture, &press);
    QApplication::sendEvent(picture, &release);
  });
  // A stray modal would block the test: close it after a while whatever happens.
  QTimer::singleShot(5000, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  main->HelpAboutClick();
  EXPECT_TRUE(sawVersion);
}

TEST_F(Startup, SplashWebAddressOpensThroughTheLauncher) {
  shell::TSplashForm splash;
  std::vector<QUrl> opened;
  const shell::UrlOpener previous = shell::SetUrlOpener([&](const QUrl& url) {
    opened.push_back(url);
    return true;
  });
  splash.MakeSplash();
  EXPECT_EQ(splash.Label1->text(), "Version 1.8");
  EXPECT_FALSE(splash.Label10->text().isEmpty());
  splash.Label10Click();
  shell::SetUrlOpener(previous);
  EXPECT_EQ(opened, std::vector<QUrl>{shell::UrlFromAddress(shell::kMakerHomePage)});
  splash.KitPanelFill1Click();
  EXPECT_FALSE(splash.isVisible());
}

// The client is a white frameless panel showing the picture at its own size,
// the labels on it; a click on it closes the window.
TEST_F(Startup, SplashPanelShowsThePictureAndAClickCloses) {
  shell::TSplashForm splash;
  // The form extension with its defaults: no limits, no storage.
  ASSERT_NE(splash.KitForm1, nullptr);
  EXPECT_EQ(splash.KitForm1->parent(), &splash);
  EXPECT_EQ(splash.KitForm1->IniKey(), "SplashForm");
  EXPECT_EQ(splash.KitForm1->IniUse(), kit::TKitIniUse::ioNone);
  for (int i = kit::TKitForm::kTrackMaxHeight; i <= kit::TKitForm::kMaximizedPosY; ++i)
    EXPECT_EQ(splash.KitForm1->GetInteger(i), 0);
  kit::TKitPanelFill& panel = *splash.KitPanelFill1;
  EXPECT_EQ(panel.color(), platform::colors::White);
  EXPECT_EQ(panel.Bevel().BevelExtend(), 0);
  EXPECT_EQ(panel.Bevel().BevelExtendRight(), 0);
  EXPECT_TRUE(panel.TransparentBorder());
  EXPECT_EQ(panel.FillObject().FillStyle(), kit::TKitFillStyle::sfBitmap);
  EXPECT_EQ(panel.FillObject().TileMode(), kit::TKitTileMode::tmNone);
  EXPECT_FALSE(panel.FillObject().GetBitmap().empty());
  EXPECT_EQ(splash.Label1->parentWidget(), &panel);
  EXPECT_EQ(splash.Label10->parentWidget(), &panel);

  splash.MakeSplash();
  ASSERT_TRUE(splash.isVisible());
  // The picture's top-left pixel reaches the screen.
  const QImage shot = splash.grab().toImage();
  const QPoint corner = panel.mapTo(&splash, QPoint(0, 0));
  EXPECT_EQ(platform::FromQColor(shot.pixelColor(corner)), shell::TSplashForm::SplashPicture().pixel(0, 0));

  const QPointF at(10, 10);
  QMouseEvent press(QEvent::MouseButtonPress, at, panel.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(&panel, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, panel.mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(&panel, &release);
  EXPECT_FALSE(splash.isVisible());
}

}  // namespace
