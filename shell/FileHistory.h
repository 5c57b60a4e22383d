#pragma once
// Two helpers of the main window: the list of recently opened songs at the
// end of the File menu, kept in FileHistory.ini in the program folder, and
// the launcher that opens web pages and the local help pages in the desktop's
// browser.

#include <QObject>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "shell/ProgramConfig.h"

class QAction;
class QMenu;
class QUrl;

namespace shell {

// ---- Recent files ------------------------------------------------------------

// `MenuFileHistory1`: the most recently opened songs, oldest first, as items
// after a separator at the end of a menu. Each item holds its song's path as
// it was opened and shows it as its text (an "&" in a name stays an "&");
// choosing an item reports that path.
//
// FileHistory.ini holds one section "History" with the keys "FileHistory1" ..
// "FileHistory<FilesInList>" (entries oldest first, keys without an entry
// empty) and "LastDirectory" (shell/settings/HistoryIni.h). A damaged or
// unreadable file is kept as "FileHistory.ini.bad" when it is read, for the
// start-up notice (shell/settings/SettingsFile.h), and the list read from it
// is written again at once as a good file.
class TMenuFileHistory : public QObject {
 public:
  static constexpr int kMaxFilesInList = 16;

  explicit TMenuFileHistory(QObject* parent = nullptr);
  ~TMenuFileHistory() override;
  TMenuFileHistory(const TMenuFileHistory&) = delete;
  TMenuFileHistory& operator=(const TMenuFileHistory&) = delete;

  // Number of entries kept (1 .. kMaxFilesInList; 5 on the main window).
  int FilesInList() const { return FFilesInList; }
  void SetFilesInList(int n);
  // The menu the entries are appended to (the File menu).
  QMenu* MenuForList() const { return FMenuForList; }
  void SetMenuForList(QMenu* menu) { FMenuForList = menu; }
  // The settings file (ProgDir / "FileHistory.ini" on the main window).
  const std::filesystem::path& HistoryListFile() const { return FHistoryListFile; }
  void SetHistoryListFile(std::filesystem::path file) { FHistoryListFile = std::move(file); }
  // A folder read from the file and written back.
  const std::filesystem::path& LastDirectory() const { return FLastDirectory; }
  void SetLastDirectory(std::filesystem::path dir) { FLastDirectory = std::move(dir); }
  // A separator before the entries.
  bool AddSeparator() const { return FAddSeparator; }
  void SetAddSeparator(bool on) { FAddSeparator = on; }
  // Entries now listed.
  int ActualFilesInList() const { return FActualFilesInList; }

  // The listed songs, oldest first.
  std::vector<std::filesystem::path> Entries() const;
  // Menu item k (1 .. FilesInList) once FillMenuHistory has made them.
  QAction* Item(int k) const;
  QAction* Separator() const { return SeparatorItem; }

  // Makes the separator and the items and lists the non-empty entries of the
  // file in key order; LastDirectory from the file, by default the folder of
  // the program's executable. Running it again starts the list afresh.
  void FillMenuHistory();
  // A song was opened: it joins the list (the oldest drops out of a full
  // list); a song already listed, or one whose name holds a line break,
  // changes nothing. The file is written.
  void AddHistoryFile(const std::filesystem::path& FileName);
  // Writes the file; false when it could not be written (the file then stays
  // as it was).
  bool FinalizeToFile() const;

  // An item was chosen: (this, the song's path).
  std::function<void(TMenuFileHistory&, const std::filesystem::path&)> OnHistoryFileSelected;

 private:
  void FOnMenuItemFileSelected(QAction* item);
  void ClearMenuItems();
  static void SetItemFile(QAction& item, const std::filesystem::path& file);

  int FFilesInList = 5;
  QMenu* FMenuForList = nullptr;
  std::filesystem::path FHistoryListFile = "FileHistory.ini";
  std::filesystem::path FLastDirectory;
  bool FAddSeparator = true;
  int FActualFilesInList = 0;
  QAction* SeparatorItem = nullptr;
  std::vector<QAction*> MenuHist;  // owned by this object (Qt parent)
};

// ---- Browser launcher -------------------------------------------------------

// Opens an address in the desktop's web browser (or a local page in its
// viewer). True when the desktop took it. The program's every web page and
// help page goes through here; tests replace it with SetUrlOpener.
bool OpenUrl(const QUrl& url);
using UrlOpener = std::function<bool(const QUrl&)>;
// Installs an opener and returns the previous one; an empty opener restores
// the desktop's.
UrlOpener SetUrlOpener(UrlOpener opener);

// The URL of an address as the program spells it: a web address with or
// without its scheme ("www.corvane-audio.example"), or the path of a local
// page ("help/settings.html", "help\index.html"), found in the program folder
// or else among the files that come with the program (platform::DataFolders);
// a page found nowhere gives its place in the program folder.
QUrl UrlFromAddress(const std::string& address);

// Opens an address (see UrlFromAddress). The Help menu, the splash window and
// every window's Help button (through TMain::OpenPage) open their pages here.
// A local page found nowhere shows "Help page not found: <page>"; a page the
// desktop will not open "Unable to open <the page's whole path>: open it with
// a web browser.", and a web address it will not open "Unable to open
// <address>"; each gives false and opens nothing.
bool OpenWebPage(const std::string& address);

enum TBrowserState { gwMaximized, gwNormal };

// `GoToWeb`: a web address to open in the default browser.
class TGoToWeb : public QObject {
 public:
  explicit TGoToWeb(QObject* parent = nullptr) : QObject(parent) {}

  std::string Url = kMakerHomePage;
  std::string EMail;         // stored only
  std::string EMailSubject;  // stored only
  // The desktop decides how its browser shows the page; kept for the form.
  TBrowserState BrowserState = gwMaximized;

  // Opens Url; true when the desktop took it.
  bool Execute() const { return OpenWebPage(Url); }
};

}  // namespace shell
