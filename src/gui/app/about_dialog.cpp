/*
 * Lays the About box out on a grid. The icon is on the left across two rows, the version and
 * publisher texts are in the middle, and the default OK button on the right accepts the dialog.
 */
#include "app/about_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/app_icons.h"

namespace corvex::gui {
namespace {

enum AboutId : int { kOkId = 1 };

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : Dialog(kAboutDialogResource, parent) {
  setWindowTitle(kAboutCaption);
  auto* icon = new QLabel(this);
  icon->setPixmap(ApplicationIcon().pixmap(48, 48));
  // The button is registered under kOkId with the Dialog base before it is wired and placed.
  auto* ok = Register(kOkId, new QPushButton("OK", this));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  auto* grid = new QGridLayout(this);
  grid->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(new QLabel(kVersionText, this), 0, 1);
  grid->addWidget(new QLabel(kPublisherText, this), 1, 1);
  grid->addWidget(ok, 0, 2, Qt::AlignTop);
  // Only the text column stretches, and the fixed-size constraint keeps the dialog at its layout's
  // size.
  grid->setColumnStretch(1, 1);
  grid->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace corvex::gui
