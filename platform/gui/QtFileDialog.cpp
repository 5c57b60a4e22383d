/*
 * Registers a handler that answers file-dialog requests with a modal QFileDialog, or with the
 * request's own show function if it has one. Folder requests take a separate, shorter path; open
 * and save share the rest and differ in mode and overwrite handling. Cancelling and an empty
 * selection both give nullopt.
 */
#include "platform/gui/QtFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

#include "platform/FileDialog.h"

namespace platform {

QString QtFileFilter(const std::string& filter) {
  const QStringList parts = QString::fromStdString(filter).split('|');
  QStringList entries;
  // Parts are read in pairs of description and patterns; a last part without a partner is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    // A description that already names its patterns keeps only its text.
    if (description.endsWith(')')) {
      // "Text (*.txt)" is cut to "Text" so that the patterns added below do not appear twice. A
      // description that is nothing but a bracket, with open at 0, is kept whole.
      const qsizetype open = description.lastIndexOf('(');
      if (open > 0) description = description.left(open).trimmed();
    }
    // Qt separates patterns by blanks: "*.mid;*.rmi" becomes "*.mid *.rmi".
    const QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    entries << description + " (" + patterns + ")";
  }
  return entries.join(";;");
}

void InstallQtFileDialogHandler() {
  SetFileDialogHandler([](const FileDialogRequest& request) -> std::optional<std::filesystem::path> {
    // The cast is unchecked, so a parent in the request must really be a QWidget.
    QWidget* parent = request.parent ? static_cast<QWidget*>(request.parent) : QApplication::activeWindow();
    if (request.show) return request.show(parent);
    QFileDialog dialog(parent, QString::fromStdString(request.title));
    if (request.kind == FileDialogRequest::Kind::Folder) {
      dialog.setFileMode(QFileDialog::Directory);
      dialog.setOption(QFileDialog::ShowDirsOnly);
      if (!request.initialDir.empty())
        dialog.setDirectory(QString::fromStdString(request.initialDir.string()));
      if (dialog.exec() != QDialog::Accepted) return std::nullopt;
      const QStringList dirs = dialog.selectedFiles();
      if (dirs.isEmpty()) return std::nullopt;
      return std::filesystem::path(dirs.front().toStdString());
    }
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // AnyFile lets the user name a file that does not exist yet; opening demands an existing one.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (save) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QtFileFilter(request.filter));
    if (!request.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    if (!request.initialDir.empty()) dialog.setDirectory(QString::fromStdString(request.initialDir.string()));
    if (!request.fileName.empty()) dialog.selectFile(QString::fromStdString(request.fileName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return std::filesystem::path(files.front().toStdString());
  });
}

}  // namespace platform
