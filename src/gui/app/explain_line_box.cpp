#include "app/explain_line_box.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStringList>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "dialog/data_exchange.h"
#include "shell/gui_shell.h"

namespace corvex::gui {
namespace {

// Explanations are a few short lines; a longer one scrolls inside a box that stays modest.
constexpr int kMinColumns = 40;
constexpr int kMaxColumns = 90;
constexpr int kMinRows = 6;
constexpr int kMaxRows = 20;

// Room for the whole of `text` in `area`'s font, within the limits above.
QSize TextAreaSize(const QPlainTextEdit& area, const QString& text) {
  const QFontMetrics metrics(area.font());
  QStringList lines = text.split('\n');
  if (lines.back().isEmpty()) lines.removeLast();  // after the last line's feed
  int width = 0;
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  const int column = metrics.horizontalAdvance('0');
  const auto rows = static_cast<int>(lines.size());
  // The document's margin on each side, the frame, and room for either scroll bar.
  const int frame = 2 * (area.frameWidth() + static_cast<int>(area.document()->documentMargin()));
  const int scrollBar = area.verticalScrollBar()->sizeHint().width();
  return {std::clamp(width, kMinColumns * column, kMaxColumns * column) + frame + scrollBar,
          std::clamp(rows, kMinRows, kMaxRows) * metrics.lineSpacing() + frame + scrollBar};
}

}  // namespace

ExplainLineBox::ExplainLineBox(std::string explanation, QWidget* parent)
    : Dialog(kExplainLineResource, parent), explanation_(std::move(explanation)) {
  setWindowTitle(kApplicationName);
  auto* area = Register(kExplanationId, new QPlainTextEdit(this));
  area->setReadOnly(true);
  area->setLineWrapMode(QPlainTextEdit::NoWrap);
  area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  area->setMinimumSize(TextAreaSize(*area, QString::fromStdString(explanation_)));

  auto* close = Register(kExplainCloseId, new QPushButton("Close", this));
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* column = new QVBoxLayout(this);
  column->addWidget(area, 1);
  column->addLayout(buttons);
}

void ExplainLineBox::DoDataExchange(DataExchange& exchange) {
  exchange.Text(kExplanationId, explanation_);
}

ExplainLineBox* OpenExplainLineBox(std::string explanation, QWidget* parent) {
  auto* box = new ExplainLineBox(std::move(explanation), parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->Create();
  box->show();
  return box;
}

}  // namespace corvex::gui
