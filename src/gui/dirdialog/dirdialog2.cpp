#include "dirdialog/dirdialog2.h"

#include <QDir>
#include <QFileInfo>

#include "dirdialog/folder_chooser.h"

namespace corvex::gui {
namespace {

constexpr const char* kDefaultTitle = "Open";

}  // namespace

int CDirDialog2::DoBrowse() {
  QString root;
  if (!rootFolder.empty()) {
    root = FullPath(QString::fromStdString(rootFolder));
    if (!QFileInfo(root).isDir()) return 0;
  }

  FolderChooser chooser(title.empty() ? QString(kDefaultTitle) : QString::fromStdString(title),
                        root);
  // Without a folder of its own to start from, the chooser starts where the program works.
  const QString initial = QString::fromStdString(initialFolder);
  if (initial.isEmpty() || !chooser.SelectFolder(initial)) {
    chooser.SelectFolder(root.isEmpty() ? QDir::currentPath() : root);
  }

  if (chooser.exec() != QDialog::Accepted) return 0;
  const QString path = chooser.ChosenFolder();
  if (path.isEmpty()) return 0;
  selectedPath = path.toStdString();
  return 1;
}

}  // namespace corvex::gui
