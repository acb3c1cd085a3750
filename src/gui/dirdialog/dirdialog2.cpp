#include "dirdialog/dirdialog2.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace corvex::gui {
namespace {

constexpr const char* kDefaultTitle = "Open";

QString FullPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Whether `path` is `root` or lies below it (both full paths).
bool IsWithin(const QString& path, const QString& root) {
  if (path == root) return true;
  return path.startsWith(root.endsWith('/') ? root : root + '/');
}

// Selects the initial folder by opening its parent with the folder's name filled in; a folder
// whose parent lies outside the root is not selected (the root, where the chooser opens, is).
void SelectInitialFolder(QFileDialog& dialog, const QString& initial, const QString& root) {
  if (initial.isEmpty()) return;
  const QFileInfo folder(initial);
  if (!folder.isDir()) return;
  const QString parent = QDir::cleanPath(folder.absolutePath());
  if (!root.isEmpty() && !IsWithin(parent, root)) return;
  dialog.selectFile(FullPath(initial));
}

}  // namespace

int CDirDialog2::DoBrowse() {
  QString root;
  if (!rootFolder.empty()) {
    root = FullPath(QString::fromStdString(rootFolder));
    if (!QFileInfo(root).isDir()) return 0;
  }

  QFileDialog dialog(nullptr,
                     title.empty() ? QString(kDefaultTitle) : QString::fromStdString(title));
  // Qt's own dialog behaves the same on every desktop, and it can be kept inside the root.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
  dialog.setFileMode(QFileDialog::Directory);
  if (!root.isEmpty()) {
    dialog.setDirectory(root);
    dialog.setSidebarUrls({QUrl::fromLocalFile(root)});
    QObject::connect(&dialog, &QFileDialog::directoryEntered, &dialog,
                     [&dialog, &root](const QString& folder) {
                       if (!IsWithin(FullPath(folder), root)) dialog.setDirectory(root);
                     });
  }
  SelectInitialFolder(dialog, QString::fromStdString(initialFolder), root);

  if (dialog.exec() != QDialog::Accepted) return 0;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.size() != 1) return 0;
  const QString path = FullPath(chosen.front());
  // A name typed into the chooser can still point elsewhere.
  if (!QFileInfo(path).isDir() || (!root.isEmpty() && !IsWithin(path, root))) return 0;
  selectedPath = path.toStdString();
  return 1;
}

}  // namespace corvex::gui
