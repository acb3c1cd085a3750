// The folder chooser's window: a tree of folders, kept inside a root folder when one is given,
// with OK and Cancel. It is our own rather than the toolkit's file dialog because that one keeps
// its history, last folder and sidebar in the user's settings between runs; this one keeps
// nothing.
#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QFileSystemModel;
class QSortFilterProxyModel;
class QTreeView;

namespace corvex::gui {

class FolderChooser : public QDialog {
  Q_OBJECT

 public:
  // `root`: the full path of an existing folder, the tree's one top item, which the user cannot
  // leave; empty for the whole file system. `title` stands above the tree and on the window.
  FolderChooser(const QString& title, const QString& root, QWidget* parent = nullptr);

  // Chooses `folder`, opening the tree down to it. Returns false, the choice unchanged, when it
  // is no folder or lies outside the root.
  bool SelectFolder(const QString& folder);

  // The full path of the chosen folder; empty while none is chosen, or when the chosen one is
  // no longer a folder.
  [[nodiscard]] QString ChosenFolder() const;

 private:
  [[nodiscard]] bool Choosable(const QString& path) const;
  void EnableOkWhenChosen();

  QString root_;
  QFileSystemModel* folders_;
  QSortFilterProxyModel* shown_;
  QTreeView* tree_;
  QDialogButtonBox* buttons_;
};

// The full, clean path of `path`.
QString FullPath(const QString& path);

// Whether `path` is `root` or lies below it (both full paths).
bool IsWithin(const QString& path, const QString& root);

}  // namespace corvex::gui
