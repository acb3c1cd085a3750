/*
 * Builds the chooser on a QFileSystemModel that lists only folders. A proxy hides every folder
 * that is neither on the way down to the root nor below it, and the folders are shown in a
 * one-column tree whose top item is the root. Each selection change enables or disables OK through
 * EnableOkWhenChosen, and ChosenFolder checks the selected path on disk again before returning it.
 * FullPath and IsWithin give every comparison the same absolute, cleaned paths.
 */
#include "dirdialog/folder_chooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>
#include <utility>

namespace corvex::gui {
namespace {

// Keeps the root, what lies below it and the folders on the way down to it; without a root,
// every folder.
class WithinRoot : public QSortFilterProxyModel {
 public:
  WithinRoot(QString root, QObject* parent)
      : QSortFilterProxyModel(parent), root_(std::move(root)) {}

 protected:
  // Ancestors of the root must pass too, or the tree could never reach the root's row. For
  // example, with root /home/ann, /home and /home/ann/src are kept but /tmp is dropped.
  [[nodiscard]] bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (root_.isEmpty()) return true;
    // The cast holds because the constructor sets a QFileSystemModel as the source model.
    const auto* folders = static_cast<const QFileSystemModel*>(sourceModel());
    const QString path = FullPath(folders->filePath(folders->index(row, 0, parent)));
    return IsWithin(path, root_) || IsWithin(root_, path);
  }

 private:
  QString root_;
};

// The folder whose children the tree shows at its top: the root's parent, so that the root is
// the one top item; none (the file system's top) without a root.
QString TreeTop(const QString& root) {
  // A file-system root such as / has no parent to hang below, so the tree shows from the top.
  if (root.isEmpty() || QDir(root).isRoot()) return {};
  return QFileInfo(root).absolutePath();
}

}  // namespace

QString FullPath(const QString& path) {
  // A relative path is resolved against the current folder, and cleanPath then removes ".", ".."
  // and doubled slashes, so a/../b//c becomes the current folder followed by /b/c.
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool IsWithin(const QString& path, const QString& root) {
  if (path == root) return true;
  // The added slash stops a sibling with a longer name from matching: /home/ab is not within
  // /home/a. A root that already ends in a slash, such as /, is used as it stands.
  return path.startsWith(root.endsWith('/') ? root : root + '/');
}

FolderChooser::FolderChooser(const QString& title, const QString& root, QWidget* parent)
    : QDialog(parent),
      root_(root),
      folders_(new QFileSystemModel(this)),
      shown_(new WithinRoot(root, this)),
      tree_(new QTreeView(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)) {
  setWindowTitle(title);
  folders_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
  folders_->setReadOnly(true);
  // setRootPath starts the model loading and watching the file system from there.
  folders_->setRootPath(root.isEmpty() ? QDir::rootPath() : root);
  shown_->setSourceModel(folders_);
  shown_->setSortCaseSensitivity(Qt::CaseInsensitive);
  shown_->sort(0);

  tree_->setModel(shown_);
  tree_->setHeaderHidden(true);
  // Only the name column stays; the model's other columns are hidden.
  for (int column = 1; column < folders_->columnCount(); ++column) tree_->hideColumn(column);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  const QString top = TreeTop(root);
  if (!top.isEmpty()) tree_->setRootIndex(shown_->mapFromSource(folders_->index(top)));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(title, this));
  layout->addWidget(tree_, 1);
  layout->addWidget(buttons_);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &FolderChooser::EnableOkWhenChosen);
  // Called once here so that OK starts disabled while nothing is selected.
  EnableOkWhenChosen();
  resize(420, 480);
}

bool FolderChooser::Choosable(const QString& path) const {
  return QFileInfo(path).isDir() && (root_.isEmpty() || IsWithin(path, root_));
}

bool FolderChooser::SelectFolder(const QString& folder) {
  const QString path = FullPath(folder);
  if (!Choosable(path)) return false;
  const QModelIndex index = shown_->mapFromSource(folders_->index(path));
  // The index is invalid when the model or the filter has no row for the path.
  if (!index.isValid()) return false;
  tree_->setCurrentIndex(index);
  tree_->scrollTo(index);
  return true;
}

QString FolderChooser::ChosenFolder() const {
  const QModelIndexList chosen = tree_->selectionModel()->selectedRows();
  // Under single selection, this means nothing is selected.
  if (chosen.size() != 1) return {};
  const QString path = FullPath(folders_->filePath(shown_->mapToSource(chosen.front())));
  // The folder may have gone since the tree showed it.
  return Choosable(path) ? path : QString();
}

void FolderChooser::EnableOkWhenChosen() {
  buttons_->button(QDialogButtonBox::Ok)->setEnabled(!ChosenFolder().isEmpty());
}

}  // namespace corvex::gui
