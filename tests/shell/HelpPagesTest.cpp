// Help from the program's own windows, as the program joins them: each Help
// button and Help menu item opens its page where the program finds it (the
// program folder first, then the pages that come with the program), and a
// page found nowhere is reported by a message and opens nothing.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "editors/Effects.h"
#include "editors/ScaleEditor.h"
#include "editors/Vocalizer.h"
#include "editors/VoiceBrowser.h"
#include "platform/DataFolders.h"
#include "shell/FileHistory.h"
#include "shell/TransportBar.h"
#include "tests/shell/MainFixture.h"

using namespace shelltest;

namespace {

// The window's "Help" push button.
QPushButton* HelpButton(QWidget* window) {
  if (!window) return nullptr;
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == "Help") return b;
  return nullptr;
}

void ClickHelp(QWidget* window) {
  QPushButton* help = HelpButton(window);
  ASSERT_TRUE(help) << (window ? window->objectName().toStdString() : "no window");
  help->click();
}

class HelpPages : public MainFixture {
 protected:
  void SetUp() override {
    MainFixture::SetUp();
    screen.emplace(1024);
    main->CreateWindows();
    savedFolders_ = std::exchange(platform::DataFolders(), {dir / "shipped"});
    previousOpener_ = shell::SetUrlOpener([this](const QUrl& url) {
      opened.push_back(url.toLocalFile().toStdString());
      return true;
    });
  }

  void TearDown() override {
    shell::SetUrlOpener(previousOpener_);
    platform::DataFolders() = savedFolders_;
    MainFixture::TearDown();
  }

  // Triggers `item`, which shows a dialog modally, and clicks the dialog's
  // Help button before closing it.
  void HelpOfModal(const char* item) {
    QTimer::singleShot(0, [] {
      QWidget* dialog = QApplication::activeModalWidget();
      ClickHelp(dialog);
      if (auto* d = qobject_cast<QDialog*>(dialog)) d->reject();
    });
    QTimer::singleShot(5000, [] {
      if (QWidget* w = QApplication::activeModalWidget()) w->close();
    });
    Item(item)->trigger();
  }

  // Each way to help in the program's windows, with the page it opens.
  struct Way {
    const char* what;
    std::string page;
    std::function<void()> ask;
  };
  std::vector<Way> Ways() {
    return {
        {"Help > Index", "help/index.html", [this] { Item("Index1")->trigger(); }},
        {"Help > Table of Contens", "help/toc.html", [this] { Item("TableofContens1")->trigger(); }},
        {"effects editor", "help/effects.html",
         [this] {
           main->EffectsEditor1Click();
           ClickHelp(editors::Finestra_Effect());
         }},
        {"vocal harmonizer editor", "help/vocalizer.html",
         [this] {
           main->GlobalMixer1Click();
           ClickHelp(editors::FormVocalizer());
         }},
        {"oriental scale editor", "help/arabic_scale_editor.html",
         [this] {
           main->ArabicScale1Click();
           ClickHelp(editors::FormArabicScale());
         }},
        {"voice browser", "help/gm_parts.html", [] { ClickHelp(editors::Voice_form()); }},
        {"preferences", "help/settings.html", [this] { HelpOfModal("Preferences1"); }},
        {"song properties", "help/midifile_info.html", [this] { HelpOfModal("Properties1"); }},
        {"transport bar's tempo window", "help/song.html",
         [this] {
           ASSERT_TRUE(main->play_bar());
           if (!main->play_bar()->fmPlaybackTempo) main->play_bar()->PlaybackTempo1Click();
           ClickHelp(main->play_bar()->fmPlaybackTempo);
         }},
    };
  }

  void Ship(const fs::path& file) {
    fs::create_directories(file.parent_path());
    testsupport::WriteText(file, "<html></html>");
  }

  std::vector<std::string> opened;

 private:
  std::vector<fs::path> savedFolders_;
  shell::UrlOpener previousOpener_;
};

TEST_F(HelpPages, EachWindowOpensItsPageWhereTheProgramFindsIt) {
  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  const std::vector<Way> ways = Ways();
  for (const Way& way : ways) Ship(dir / "shipped" / way.page);
  // A page in the program folder comes before the one shipped.
  Ship(dir / "help" / "toc.html");
  boxes.clear();

  for (const Way& way : ways) {
    opened.clear();
    way.ask();
    const fs::path expected =
        way.page == "help/toc.html" ? dir / "help/toc.html" : dir / "shipped" / way.page;
    EXPECT_EQ(opened, std::vector<std::string>{expected.string()}) << way.what;
  }
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
}

// A desktop with no program to open a page: the message gives the page's
// whole path, so that the user can open it by hand.
TEST_F(HelpPages, WithoutAnOpenerTheMessageGivesThePagesWholePath) {
  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  const std::vector<Way> ways = Ways();
  for (const Way& way : ways) Ship(dir / "shipped" / way.page);
  Ship(dir / "help" / "toc.html");
  shell::SetUrlOpener([](const QUrl&) { return false; });
  boxes.clear();
  for (const Way& way : ways) {
    way.ask();
    const fs::path page = way.page == "help/toc.html" ? dir / "help/toc.html" : dir / "shipped" / way.page;
    ASSERT_FALSE(boxes.texts().empty()) << way.what;
    EXPECT_EQ(boxes.texts().back(), "Unable to open " + page.string() + ": open it with a web browser.")
        << way.what;
  }
  EXPECT_EQ(boxes.texts().size(), ways.size());
}

TEST_F(HelpPages, AMissingPageIsReportedAndNothingOpens) {
  ASSERT_TRUE(OpenThroughMenu(MakeSong("song.mid", TwoPartSong())));
  boxes.clear();
  for (const Way& way : Ways()) {
    way.ask();
    EXPECT_EQ(opened, std::vector<std::string>{}) << way.what;
    ASSERT_FALSE(boxes.texts().empty()) << way.what;
    EXPECT_EQ(boxes.texts().back(), "Help page not found: " + way.page) << way.what;
  }
  EXPECT_EQ(boxes.texts().size(), Ways().size());
}

}  // namespace
