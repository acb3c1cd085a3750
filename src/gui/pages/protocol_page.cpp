/*
 * Supplies the machinery shared by protocol pages. It lays out a radio column of commands and the
 * power and action buttons beside a page's own field grid, and it keeps a bit mask per command
 * saying which field controls are enabled. Choosing a command reads the controls into the members
 * and enables that command's fields. A CommandAdvance then enables or disables commands and fields
 * by bit and may move the chosen command. Execute is allowed only once the protocol gate is open
 * and a command is chosen.
 */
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
  // The width fits one more than `digits` wide characters plus 12 pixels; with digits 4, the width
  // of "DDDDD" is measured.
  const QString widest(digits + 1, QChar('D'));
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(widest) + 12);
  return field;
}

QComboBox* NewIdentifierCombo(QWidget* parent, int digits) {
  auto* combo = new QComboBox(parent);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  // A minimum width of digits + 2 'D' characters plus 30 pixels, so the box can still grow with
  // the layout.
  const QString widest(digits + 2, QChar('D'));
  combo->setMinimumWidth(combo->fontMetrics().horizontalAdvance(widest) + 30);
  return combo;
}

void ProtocolPage::OnCommand() {
  UpdateData(true);
  // UpdateData runs first so that command_ holds the radio just clicked. No command (-1) gives
  // mask 0 and disables every field, and an index past the end of commandFields_ makes at() throw.
  EnableFields(command_ >= 0 ? commandFields_.at(static_cast<std::size_t>(command_)) : 0U);
}

void ProtocolPage::WireCommands() {
  OnClicked(setUp_.setProtocol, &ProtocolPage::OnSetProtocol);
  OnClicked(setUp_.execute, &ProtocolPage::OnExecute);
  for (const int id : commandRadioIds_) OnClicked(id, &ProtocolPage::OnCommand);
}

bool ExecuteAllowed(int protocolState, int command) {
  // The protocol check comes first, so when neither condition is met only the set-protocol message
  // is shown.
  if (!ProtocolGateOpen(protocolState)) {
    ShowMessage(kSetProtocolMessage);
    return false;
  }
  if (command < 0) {
    ShowMessage(kSelectCommandMessage);
    return false;
  }
  return true;
}

bool ProtocolPage::ExecuteAllowed(int protocolState) const {
  return gui::ExecuteAllowed(protocolState, command_);
}

void ProtocolPage::EnableFields(unsigned fields) {
  for (const FieldControl& control : fields_) {
    // Each field is enabled exactly when its bit is in the mask, so any field left out of the mask
    // is disabled.
    EnableControl(control.id, (fields & control.field) != 0);
  }
}

void ApplyCommandAdvance(Dialog& page, const CommandAdvance& advance,
                         std::span<const int> commandRadioIds, std::span<const FieldControl> fields,
                         int& command) {
  for (std::size_t index = 0; index < commandRadioIds.size(); ++index) {
    // Bit i of the command masks stands for commandRadioIds[i]. Enabling runs before disabling, so
    // a command or field named in both masks ends up disabled.
    const unsigned bit = 1U << index;
    if ((advance.enableCommands & bit) != 0) page.EnableControl(commandRadioIds[index], true);
    if ((advance.disableCommands & bit) != 0) page.EnableControl(commandRadioIds[index], false);
  }
  for (const FieldControl& control : fields) {
    if ((advance.enableFields & control.field) != 0) page.EnableControl(control.id, true);
    if ((advance.disableFields & control.field) != 0) page.EnableControl(control.id, false);
  }
  // A negative nextCommand keeps the current command.
  if (advance.nextCommand >= 0) command = advance.nextCommand;
}

void ProtocolPage::ApplyAdvance(const CommandAdvance& advance) {
  ApplyCommandAdvance(*this, advance, commandRadioIds_, fields_, command_);
}

void ProtocolPage::ResetCommands(const CommandAdvance& reset) {
  // Reading the controls first keeps the following UpdateData(false) from overwriting the user's
  // edits with stale members. That second transfer shows the possibly new command_ in the radios,
  // and OnCommand then enables its fields.
  UpdateData(true);
  ApplyAdvance(reset);
  UpdateData(false);
  OnCommand();
}

void ProtocolPage::LayOutPage(QLayout* fields) {
  auto* commands = new QGroupBox("Commands", this);
  auto* commandColumn = new QVBoxLayout(commands);
  commandColumn->setSpacing(2);
  const std::size_t count = std::min(commandNames_.size(), commandRadioIds_.size());
  for (std::size_t index = 0; index < count; ++index) {
    const std::string_view name = commandNames_[index];
    commandColumn->addWidget(Register(
        commandRadioIds_[index],
        new QRadioButton(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
                         commands)));
  }
  // The command buttons must already be registered, as above, before they can be grouped.
  RegisterRadioGroup(std::vector<int>(commandRadioIds_.begin(), commandRadioIds_.end()));

  auto* power = new QHBoxLayout;
  power->addWidget(Register(setUp_.fullPower, new QRadioButton("Full Power", this)));
  power->addWidget(Register(setUp_.halfPower, new QRadioButton("Half Power", this)));
  power->addStretch(1);
  // A separate group named by the full-power button, so choosing a power level and choosing a
  // command do not uncheck each other.
  RegisterRadioGroup({setUp_.fullPower, setUp_.halfPower});

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Register(setUp_.setProtocol, new QPushButton("Set Protocol", this)));
  buttons->addWidget(Register(setUp_.execute, new QPushButton("Execute", this)));
  buttons->addStretch(1);

  auto* column = new QVBoxLayout;
  column->addLayout(fields);
  column->addLayout(power);
  column->addLayout(buttons);
  column->addStretch(1);

  auto* page = new QHBoxLayout(this);
  page->addWidget(commands, 0, Qt::AlignTop);
  page->addLayout(column, 1);
}

void ProtocolPage::AddField(QGridLayout& grid, int row, int column, const char* label, int id,
                            int digits) {
  grid.addWidget(new QLabel(label, this), row, column);
  grid.addWidget(Register(id, NewShortField(this, digits)), row, column + 1);
}

void ProtocolPage::ShowIdentifiers(int comboId, const std::vector<std::string>& ids) {
  ClearCombo(comboId);
  for (std::size_t index = 0; index < ids.size(); ++index) {
    AddComboItem(comboId, ids[index], static_cast<int>(index));
  }
  // Each item's datum is its index in `ids`, and the first item is selected.
  SetComboSelection(comboId, 0);
}

std::optional<std::size_t> ProtocolPage::ChosenIdentifier(
    int comboId, const std::vector<std::string>& ids) const {
  const int chosen = ComboSelection(comboId);
  if (chosen < 0) return std::nullopt;
  // The match is by the selected item's text, so with duplicate identifiers the first one's index
  // is returned, and text not found in `ids` gives nullopt.
  const auto found = std::ranges::find(ids, ComboItemText(comboId, chosen));
  if (found == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(found - ids.begin());
}

}  // namespace corvex::gui
