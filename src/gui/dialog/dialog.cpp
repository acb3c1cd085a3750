/*
 * Gives QDialog a table of controls addressed by numeric id. Subclasses register each widget under
 * an id, and every accessor looks the id up and casts the widget to the kind it needs; an unknown
 * id or a widget of the wrong kind ends the program through qFatal. Create transfers the members
 * to the controls and runs OnInitDialog once, before DoModal or RunUntilClosed runs the event
 * loop. UpdateData hands a DataExchange to the subclass's DoDataExchange, which calls back into
 * ItemText, IsChecked, RadioIndex and ComboSelection or their setters. Timers, radio groups and
 * the handling of Escape and Enter are kept per dialog.
 */
#include "dialog/dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTreeWidget>

#include "dialog/data_exchange.h"

namespace corvex::gui {
namespace {

// The view's length is passed explicitly, so the text need not be null-terminated.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Casts `control` to Widget, or ends the program naming the id and the expected kind, so callers
// never get nullptr.
template <class Widget>
Widget* As(QWidget* control, int id, const char* kind) {
  auto* widget = qobject_cast<Widget*>(control);
  if (widget == nullptr) qFatal("control %d is not a %s", id, kind);
  return widget;
}

}  // namespace

Dialog::Dialog(int resourceId, QWidget* parent) : QDialog(parent), resourceId_(resourceId) {}

Dialog::~Dialog() = default;

void Dialog::Create() {
  // The guard keeps a second call, such as DoModal on an already created page, from resetting the
  // controls or rerunning OnInitDialog.
  if (created_) return;
  created_ = true;
  // The controls start from the members' initial values, before anything else touches them.
  UpdateData(false);
  OnInitDialog();
}

int Dialog::DoModal() {
  Create();
  return exec();
}

// The local loop quits on finished, which accept, reject and done all emit, and result() is read
// after the loop returns.
int Dialog::RunUntilClosed() {
  Create();
  QEventLoop loop;
  connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
  show();
  loop.exec(QEventLoop::DialogExec);
  return result();
}

QWidget* Dialog::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

QWidget* Dialog::RequireControl(int id) const {
  QWidget* control = Control(id);
  if (control == nullptr) qFatal("dialog %d has no control %d", resourceId_, id);
  return control;
}

void Dialog::RegisterControl(int id, QWidget* widget) {
  // On a duplicate id, emplace leaves the map unchanged; this is treated as fatal rather than
  // silently keeping the first widget.
  if (!controls_.emplace(id, widget).second) {
    qFatal("dialog %d registers control %d twice", resourceId_, id);
  }
  // The object name is the decimal id, so control 1003 is named "1003".
  widget->setObjectName(QString::number(id));
}

// Each button's id within the QButtonGroup is its position in `ids`, which is what RadioIndex and
// SetRadioIndex use. For example, with ids {10, 11, 12} and button 11 checked, the group reads as
// index 1. The buttons must already be registered, or RequireControl ends the program.
void Dialog::RegisterRadioGroup(const std::vector<int>& ids) {
  auto* group = new QButtonGroup(this);
  for (std::size_t index = 0; index < ids.size(); ++index) {
    auto* button = As<QAbstractButton>(RequireControl(ids[index]), ids[index], "button");
    group->addButton(button, static_cast<int>(index));
  }
  radioGroups_.emplace(ids.front(), group);
}

QButtonGroup* Dialog::RadioGroup(int firstId) const {
  const auto found = radioGroups_.find(firstId);
  if (found == radioGroups_.end()) qFatal("dialog %d has no radio group %d", resourceId_, firstId);
  return found->second;
}

void Dialog::ConnectClick(int id, std::function<void()> handler) {
  auto* button = As<QAbstractButton>(RequireControl(id), id, "button");
  // Using the dialog as the connection's context disconnects the handler when the dialog is
  // destroyed.
  connect(button, &QAbstractButton::clicked, this, std::move(handler));
}

void Dialog::EnableControl(int id, bool enable) { RequireControl(id)->setEnabled(enable); }

bool Dialog::IsControlEnabled(int id) const { return RequireControl(id)->isEnabled(); }

void Dialog::ShowControl(int id, bool show) { RequireControl(id)->setVisible(show); }

// isHidden looks only at the widget's own flag, unlike isVisible, which is false whenever an
// ancestor is hidden.
bool Dialog::IsControlShown(int id) const { return !RequireControl(id)->isHidden(); }

std::string Dialog::ItemText(int id) const {
  QWidget* control = RequireControl(id);
  QString text;
  // The kinds are tried in this order; a combo box yields its current text, which for an editable
  // one is whatever was typed.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    text = edit->text();
  } else if (auto* pane = qobject_cast<QPlainTextEdit*>(control)) {
    text = pane->toPlainText();
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    text = button->text();
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    text = label->text();
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    text = group->title();
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    text = combo->currentText();
  } else {
    qFatal("control %d of dialog %d has no text", id, resourceId_);
  }
  // toStdString produces UTF-8, matching the fromUtf8 decoding the setter uses.
  return text.toStdString();
}

void Dialog::SetItemText(int id, std::string_view text) {
  QWidget* control = RequireControl(id);
  const QString value = ToQString(text);
  // Text that is already there is left alone, so that a transfer of a whole dialog keeps the
  // edits' scroll positions and cursors.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    if (edit->text() != value) edit->setText(value);
  } else if (auto* pane = qobject_cast<QPlainTextEdit*>(control)) {
    // The pane keeps line ends as bare line feeds; CR LF text is the same text.
    if (pane->toPlainText() != QString(value).remove(QChar('\r'))) pane->setPlainText(value);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(value);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(value);
  } else if (auto* group = qobject_cast<QGroupBox*>(control)) {
    group->setTitle(value);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    // On an editable combo this sets the edit text; on a non-editable one it selects the item with
    // that text, if there is one.
    combo->setCurrentText(value);
  } else {
    qFatal("control %d of dialog %d has no text", id, resourceId_);
  }
}

// Returns 1 or 0 rather than bool, so the result fills the int members that DataExchange::Check
// works with.
int Dialog::IsChecked(int id) const {
  return As<QAbstractButton>(RequireControl(id), id, "button")->isChecked() ? 1 : 0;
}

void Dialog::SetChecked(int id, int checked) {
  As<QAbstractButton>(RequireControl(id), id, "button")->setChecked(checked != 0);
}

// checkedId is -1 when no button in the group is checked.
int Dialog::RadioIndex(int firstId) const { return RadioGroup(firstId)->checkedId(); }

void Dialog::SetRadioIndex(int firstId, int index) {
  QButtonGroup* group = RadioGroup(firstId);
  // group->button returns nullptr for an index no button has, such as -1; that case falls through
  // to clearing the whole group.
  if (QAbstractButton* button = group->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group cannot uncheck its last button.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  // Exclusivity is restored so that the user's next click again leaves exactly one button checked.
  group->setExclusive(true);
}

void Dialog::ClearCombo(int id) { As<QComboBox>(RequireControl(id), id, "combo box")->clear(); }

void Dialog::AddComboItem(int id, std::string_view text, int data) {
  As<QComboBox>(RequireControl(id), id, "combo box")->addItem(ToQString(text), data);
}

int Dialog::ComboCount(int id) const {
  return As<QComboBox>(RequireControl(id), id, "combo box")->count();
}

std::string Dialog::ComboItemText(int id, int index) const {
  return As<QComboBox>(RequireControl(id), id, "combo box")->itemText(index).toStdString();
}

int Dialog::ComboItemData(int id, int index) const {
  return As<QComboBox>(RequireControl(id), id, "combo box")->itemData(index).toInt();
}

int Dialog::ComboSelection(int id) const {
  return As<QComboBox>(RequireControl(id), id, "combo box")->currentIndex();
}

void Dialog::SetComboSelection(int id, int index) {
  As<QComboBox>(RequireControl(id), id, "combo box")->setCurrentIndex(index);
}

void Dialog::ClearList(int id) { As<QTreeWidget>(RequireControl(id), id, "list")->clear(); }

// The row is appended at the top level, so the index returned equals the row count before the
// call.
int Dialog::AddListRow(int id, const std::vector<std::string>& cells) {
  auto* list = As<QTreeWidget>(RequireControl(id), id, "list");
  auto* row = new QTreeWidgetItem(list);
  for (std::size_t column = 0; column < cells.size(); ++column) {
    row->setText(static_cast<int>(column), ToQString(cells[column]));
  }
  return list->indexOfTopLevelItem(row);
}

int Dialog::ListRowCount(int id) const {
  return As<QTreeWidget>(RequireControl(id), id, "list")->topLevelItemCount();
}

// A row out of range yields an empty vector; otherwise there is one string per list column, and a
// cell that was never set comes back empty.
std::vector<std::string> Dialog::ListRow(int id, int row) const {
  auto* list = As<QTreeWidget>(RequireControl(id), id, "list");
  std::vector<std::string> cells;
  if (QTreeWidgetItem* item = list->topLevelItem(row)) {
    for (int column = 0; column < list->columnCount(); ++column) {
      cells.push_back(item->text(column).toStdString());
    }
  }
  return cells;
}

void Dialog::SetProgressRange(int id, int low, int high) {
  As<QProgressBar>(RequireControl(id), id, "progress bar")->setRange(low, high);
}

void Dialog::SetProgressPosition(int id, int position) {
  As<QProgressBar>(RequireControl(id), id, "progress bar")->setValue(position);
}

int Dialog::ProgressPosition(int id) const {
  return As<QProgressBar>(RequireControl(id), id, "progress bar")->value();
}

// The exchange object lives only for this one DoDataExchange call.
void Dialog::UpdateData(bool saveAndValidate) {
  DataExchange exchange(*this, saveAndValidate);
  DoDataExchange(exchange);
}

void Dialog::SetTimer(int id, int milliseconds) {
  // operator[] inserts an empty pointer for a new id, so the timer and its single connection are
  // made only the first time; later calls just restart it.
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    // Capturing the id lets one OnTimer override serve every timer. The timer has no Qt parent and
    // is deleted through timers_ together with the dialog.
    connect(timer.get(), &QTimer::timeout, this, [this, id] { OnTimer(id); });
  }
  timer->start(milliseconds);
}

void Dialog::KillTimer(int id) {
  const auto found = timers_.find(id);
  // Stopping keeps the timer object and its connection, so SetTimer can restart it; an unknown id
  // is ignored.
  if (found != timers_.end()) found->second->stop();
}

bool Dialog::IsTimerRunning(int id) const {
  const auto found = timers_.find(id);
  return found != timers_.end() && found->second->isActive();
}

// For a window, the virtual OnCancel decides, so a subclass can refuse to close.
void Dialog::reject() {
  // A page inside another window is not ended by Escape; only windows are.
  if (isWindow()) OnCancel();
}

// Calls the base reject directly rather than the override, so the dialog ends with the Rejected
// result whether or not it is a window.
void Dialog::OnCancel() { QDialog::reject(); }

void Dialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // An ignored key event propagates to the parent widget, so the enclosing window's default button
  // handles Enter.
  if (enter && !isWindow()) {
    event->ignore();
    return;
  }
  QDialog::keyPressEvent(event);
}

QComboBox* NewDropDownCombo(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  return combo;
}

}  // namespace corvex::gui
