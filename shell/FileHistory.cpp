#include "shell/FileHistory.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QUrl>
#include <algorithm>
#include <system_error>
#include <utility>

#include "engine/GlobalVar.h"
#include "platform/DataFolders.h"
#include "platform/MessageBox.h"
#include "shell/settings/HistoryIni.h"
#include "shell/settings/IniText.h"
#include "shell/settings/SettingsFile.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// The song's path as an item holds it: its bytes as they are, whatever the
// text encoding of the name.
fs::path ItemFile(const QAction& item) {
  return fs::path(item.data().toByteArray().toStdString());
}

}  // namespace

// ---- TMenuFileHistory

TMenuFileHistory::TMenuFileHistory(QObject* parent) : QObject(parent) {}

TMenuFileHistory::~TMenuFileHistory() {
  // The items leave the menu with their deletion (they are children).
}

void TMenuFileHistory::SetFilesInList(int n) {
  FFilesInList = std::clamp(n, 1, kMaxFilesInList);
}

void TMenuFileHistory::SetItemFile(QAction& item, const fs::path& file) {
  const std::string path = file.string();
  item.setData(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  // A "&" in the name is part of the name, not a hot key.
  QString caption = QString::fromStdString(path);
  caption.replace("&", "&&");
  item.setText(caption);
}

void TMenuFileHistory::ClearMenuItems() {
  for (QAction* a : MenuHist) delete a;
  MenuHist.clear();
  delete SeparatorItem;
  SeparatorItem = nullptr;
  FActualFilesInList = 0;
}

void TMenuFileHistory::FillMenuHistory() {
  ClearMenuItems();
  if (FAddSeparator) {
    SeparatorItem = new QAction(this);
    SeparatorItem->setSeparator(true);
    if (FMenuForList) FMenuForList->addAction(SeparatorItem);
  }
  for (int k = 1; k <= FFilesInList; ++k) {
    auto* item = new QAction(this);
    item->setObjectName(QString("MenuHist%1").arg(k));
    connect(item, &QAction::triggered, this, [this, item] { FOnMenuItemFileSelected(item); });
    MenuHist.push_back(item);
  }

  const SettingsFileText read = ReadSettingsFile(FHistoryListFile);
  const IniKeyFile ini(FHistoryListFile, read.text);
  const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
  const FileHistoryReading r = ReadFileHistory(ini, FFilesInList, programFolder);
  for (const std::string& entry : r.list.entries) {
    QAction* item = MenuHist[static_cast<std::size_t>(FActualFilesInList)];
    SetItemFile(*item, entry);
    if (FMenuForList) FMenuForList->addAction(item);
    ++FActualFilesInList;
  }
  FLastDirectory = r.list.lastDirectory;
  // A damaged file is kept aside, and then the list read from it is written
  // as a good file (so that the damage is told of once).
  if (read.state == SettingsFileText::State::Unreadable ||
      (read.state == SettingsFileText::State::Read && r.damaged))
    if (KeepDamagedSettingsFile(FHistoryListFile, read)) FinalizeToFile();
}

std::vector<fs::path> TMenuFileHistory::Entries() const {
  std::vector<fs::path> entries;
  for (int k = 0; k < FActualFilesInList; ++k)
    entries.push_back(ItemFile(*MenuHist[static_cast<std::size_t>(k)]));
  return entries;
}

QAction* TMenuFileHistory::Item(int k) const {
  if (k < 1 || k > static_cast<int>(MenuHist.size())) return nullptr;
  return MenuHist[static_cast<std::size_t>(k - 1)];
}

void TMenuFileHistory::AddHistoryFile(const fs::path& FileName) {
  // A name with a line break cannot be kept in the file (it would read back
  // as other lines): it is not listed.
  if (FileName.empty() || !IniKeyFile::Storable(FileName.string())) return;
  if (MenuHist.empty()) FillMenuHistory();  // the items come before the first entry
  for (int k = 0; k < FActualFilesInList; ++k)
    if (ItemFile(*MenuHist[static_cast<std::size_t>(k)]) == FileName) return;

  if (FActualFilesInList < FFilesInList) {
    QAction* item = MenuHist[static_cast<std::size_t>(FActualFilesInList)];
    SetItemFile(*item, FileName);
    if (FMenuForList) FMenuForList->addAction(item);
    ++FActualFilesInList;
  } else {
    for (int k = 0; k + 1 < FFilesInList; ++k)
      SetItemFile(*MenuHist[static_cast<std::size_t>(k)],
                  ItemFile(*MenuHist[static_cast<std::size_t>(k + 1)]));
    SetItemFile(*MenuHist[static_cast<std::size_t>(FFilesInList - 1)], FileName);
  }
  FinalizeToFile();
}

bool TMenuFileHistory::FinalizeToFile() const {
  IniKeyFile ini(FHistoryListFile);
  FileHistoryList list;
  for (const fs::path& entry : Entries()) list.entries.push_back(entry.string());
  list.lastDirectory = FLastDirectory.string();
  WriteFileHistory(ini, list, FFilesInList);
  return ini.UpdateFile();
}

void TMenuFileHistory::FOnMenuItemFileSelected(QAction* item) {
  if (!item || !OnHistoryFileSelected) return;
  OnHistoryFileSelected(*this, ItemFile(*item));
}

// ---- Browser launcher

namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

bool OpenUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  if (const UrlOpener& opener = Opener()) return opener(url);
  return QDesktopServices::openUrl(url);
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  return std::exchange(Opener(), std::move(opener));
}

namespace {

// An address that names a local page rather than a web page.
bool IsLocalPage(const QString& text) {
  return !text.contains("://") && !text.startsWith("mailto:", Qt::CaseInsensitive) &&
         !text.startsWith("www.", Qt::CaseInsensitive);
}

}  // namespace

QUrl UrlFromAddress(const std::string& address) {
  const QString text = QString::fromStdString(address).trimmed();
  if (text.isEmpty()) return {};
  if (!IsLocalPage(text))
    return text.startsWith("www.", Qt::CaseInsensitive) ? QUrl::fromUserInput(text)
                                                        : QUrl(text, QUrl::TolerantMode);
  // A local page: in the program folder, else where the pages that come with
  // the program are (installed, or in the sources); where it should be when
  // it is nowhere.
  QString local = text;
  local.replace('\\', '/');
  const fs::path relative = fs::path(local.toStdString()).lexically_normal();
  fs::path page =
      platform::FindDataFile(engine::ProgDir, relative)
          .value_or(relative.is_relative() && !engine::ProgDir.empty() ? engine::ProgDir / relative
                                                                       : relative);
  return QUrl::fromLocalFile(QString::fromStdString(page.lexically_normal().string()));
}

bool OpenWebPage(const std::string& address) {
  const QUrl url = UrlFromAddress(address);
  if (!url.isValid()) return false;
  QString shown = QString::fromStdString(address).trimmed();
  if (IsLocalPage(shown)) {
    shown.replace('\\', '/');
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(url.toLocalFile().toStdString()), ec)) {
      platform::MessageBox("Help page not found: " + shown.toStdString(), {},
                           platform::MB_OK | platform::MB_ICONWARNING);
      return false;
    }
  }
  if (OpenUrl(url)) return true;
  // No program of the desktop opens it: a local page can still be opened by
  // hand, given where it is.
  if (url.isLocalFile()) {
    platform::MessageBox(
        "Unable to open " + url.toLocalFile().toStdString() + ": open it with a web browser.", {},
        platform::MB_OK | platform::MB_ICONWARNING);
    return false;
  }
  platform::MessageBox("Unable to open " + shown.toStdString(), {},
                       platform::MB_OK | platform::MB_ICONWARNING);
  return false;
}

}  // namespace shell
