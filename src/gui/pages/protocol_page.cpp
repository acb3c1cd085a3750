#include "pages/protocol_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "protocols/protocol_gate.h"
#include "shell/shell.h"

namespace corvex::gui {

QLineEdit* NewShortField(QWidget* parent, int digits) {
  auto* field = new QLineEdit(parent);
  const QString widest(digits + 1, QChar('D'));
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(widest) + 12);
  return field;
}

QComboBox* NewIdentifierCombo(QWidget* parent, int digits) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  const QString widest(digits + 2, QChar('D'));
  combo->setMinimumWidth(combo->fontMetrics().horizontalAdvance(widest) + 30);
  return combo;
}

ProtocolPage::ProtocolPage(int resourceId, QWidget* parent, std::span<const int> commandRadioIds,
                           std::span<const FieldControl> fields)
    : Dialog(resourceId, parent), commandRadioIds_(commandRadioIds), fields_(fields) {}

void ProtocolPage::ShowPageBox(std::string_view text) {
  Shell& shell = CurrentShell();
  shell.ShowMessageBox(std::string(text), shell.ApplicationName(), BoxButtons::kOk);
}

bool ProtocolPage::ExecuteAllowed(int protocolState, int command) const {
  if (!ProtocolGateOpen(protocolState)) {
    ShowPageBox(kSetProtocolMessage);
    return false;
  }
  if (command < 0) {
    ShowPageBox(kSelectCommandMessage);
    return false;
  }
  return true;
}

void ProtocolPage::EnableFields(unsigned fields) {
  for (const FieldControl& control : fields_) {
    EnableControl(control.id, (fields & control.field) != 0);
  }
}

void ProtocolPage::ApplyAdvance(const CommandAdvance& advance, int& command) {
  for (std::size_t index = 0; index < commandRadioIds_.size(); ++index) {
    const unsigned bit = 1U << index;
    if ((advance.enableCommands & bit) != 0) EnableControl(commandRadioIds_[index], true);
    if ((advance.disableCommands & bit) != 0) EnableControl(commandRadioIds_[index], false);
  }
  for (const FieldControl& control : fields_) {
    if ((advance.enableFields & control.field) != 0) EnableControl(control.id, true);
    if ((advance.disableFields & control.field) != 0) EnableControl(control.id, false);
  }
  if (advance.nextCommand >= 0) command = advance.nextCommand;
}

QGroupBox* ProtocolPage::NewCommandGroup(std::span<const std::string_view> names) {
  auto* group = new QGroupBox("Commands", this);
  auto* column = new QVBoxLayout(group);
  column->setSpacing(2);
  const std::size_t count = std::min(names.size(), commandRadioIds_.size());
  for (std::size_t index = 0; index < count; ++index) {
    const QString caption =
        QString::fromUtf8(names[index].data(), static_cast<qsizetype>(names[index].size()));
    column->addWidget(Register(commandRadioIds_[index], new QRadioButton(caption, group)));
  }
  RegisterRadioGroup(std::vector<int>(commandRadioIds_.begin(), commandRadioIds_.end()));
  return group;
}

void ProtocolPage::AddField(QGridLayout& grid, int row, int column, const char* label, int id,
                            int digits) {
  grid.addWidget(new QLabel(label, this), row, column);
  grid.addWidget(Register(id, NewShortField(this, digits)), row, column + 1);
}

QHBoxLayout* ProtocolPage::NewSetUpButtons(int setProtocolId, int executeId) {
  auto* row = new QHBoxLayout;
  row->addWidget(Register(setProtocolId, new QPushButton("Set Protocol", this)));
  row->addWidget(Register(executeId, new QPushButton("Execute", this)));
  row->addStretch(1);
  return row;
}

QHBoxLayout* ProtocolPage::NewPowerRadios(int fullPowerId, int halfPowerId) {
  auto* row = new QHBoxLayout;
  row->addWidget(Register(fullPowerId, new QRadioButton("Full Power", this)));
  row->addWidget(Register(halfPowerId, new QRadioButton("Half Power", this)));
  RegisterRadioGroup({fullPowerId, halfPowerId});
  return row;
}

void ProtocolPage::ShowIdentifiers(int comboId, const std::vector<std::string>& ids) {
  ClearCombo(comboId);
  for (std::size_t index = 0; index < ids.size(); ++index) {
    AddComboItem(comboId, ids[index], static_cast<int>(index));
  }
  SetComboSelection(comboId, 0);
}

std::optional<std::size_t> ProtocolPage::ChosenIdentifier(
    int comboId, const std::vector<std::string>& ids) const {
  const int chosen = ComboSelection(comboId);
  if (chosen < 0) return std::nullopt;
  const auto found = std::ranges::find(ids, ComboItemText(comboId, chosen));
  if (found == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(found - ids.begin());
}

}  // namespace corvex::gui
