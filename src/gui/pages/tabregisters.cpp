/*
 * Builds the Registers page: one hexadecimal edit per register of kRegisterMap, set in named group
 * boxes across three columns, with Read, Write and Set Defaults buttons under the last column.
 * kRegisterEdits pairs each register address with its edit id in map order, and a compile-time
 * check holds that order. DoDataExchange uses that pairing to move texts between the edits and
 * fields_, which is keyed by address. Read shows the chip's values only when the read returns 0,
 * Write takes the edits into fields_ before writing, and Set Defaults resets fields_ and then
 * shows it. g_pRegistersPage lets RefreshRegistersPage reach the live page.
 */
#include "pages/tabregisters.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <map>

#include "dialog/data_exchange.h"

namespace corvex::gui {

// Set by the constructor and cleared by the destructor, but only while it still points to the page
// being destroyed.
CTabRegisters* g_pRegistersPage = nullptr;

namespace {

struct RegisterEdit {
  unsigned address;
  int editId;
};

// BuildLayout pairs this table with kRegisterMap by index i, so it must hold the same addresses in
// the same order.
constexpr std::array<RegisterEdit, kRegisterMap.size()> kRegisterEdits = {{
    {0x00, kChipStatusControlId},
    {0x01, kIsoControlId},
    {0x02, kIsoModeOption1Id},
    {0x03, kIsoModeOption2Id},
    {0x04, kTxTimerHighId},
    {0x05, kTxTimerLowId},
    {0x06, kTxPulseLengthControlId},
    {0x07, kRxNoResponseWaitTimeId},
    {0x08, kRxWaitTimeId},
    {0x09, kModulatorControlId},
    {0x0A, kRxSpecialSettingsId},
    {0x0B, kRegulatorControlId},
    {0x0C, kIrqStatusId},
    {0x0D, kOscillatorStatusId},
    {0x0E, kCollisionPositionId},
    {0x0F, kRssiLevelId},
    {0x14, kFifoWaterLevelId},
    {0x16, kLowFieldDetLevelId},
    {0x17, kChipIdId},
    {0x18, kTargetDetLevelId},
    {0x19, kTargetProtocolId},
    {0x1A, kTestSettings1Id},
    {0x1B, kTestSettings2Id},
    {0x1C, kFifoStatusId},
    {0x1D, kTxLengthByte1Id},
    {0x1E, kTxLengthByte2Id},
}};
// Compares only the projected addresses, element by element; a missing, extra or reordered entry
// stops the build.
static_assert(std::ranges::equal(kRegisterEdits, kRegisterMap, {}, &RegisterEdit::address,
                                 &RegisterField::address),
              "one edit per field of the register map, in its order");

// Three columns of group boxes, each stacked from the top; the buttons end the last column.
struct GroupPlace {
  std::string_view group;
  int column;
};
// Every group named by a register field needs an entry here, or groupGrids.at throws
// std::out_of_range in BuildLayout.
constexpr std::array<GroupPlace, 6> kGroupPlaces = {{
    {kMainControlGroup, 0},
    {kStatusGroup, 0},
    {kTestGroup, 0},
    {kProtocolSubSettingGroup, 1},
    {kFifoGroup, 2},
    {kNfcSettingsGroup, 2},
}};
constexpr int kColumnCount = 3;

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Room for `maxChars` digits; the two-digit fields all line up.
QLineEdit* NewRegisterEdit(int maxChars, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(maxChars);
  // Narrow fields still get the width of three digits, so one- and two-character fields line up;
  // e.g. maxChars 2 gives the advance of "000" plus 16 pixels.
  const int digits = std::max(maxChars, 3);
  edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QString(digits, '0')) + 16);
  return edit;
}

}  // namespace

int RegisterEditId(unsigned address) {
  // Linear search by address; an address absent from the table, such as 0x10, yields 0.
  const auto* edit = std::ranges::find(kRegisterEdits, address, &RegisterEdit::address);
  return edit == kRegisterEdits.end() ? 0 : edit->editId;
}

CTabRegisters::CTabRegisters(QWidget* parent) : Dialog(kRegistersPageResource, parent) {
  BuildLayout();
  OnClicked(kReadRegistersId, &CTabRegisters::ReadRegisters);
  OnClicked(kWriteRegistersId, &CTabRegisters::WriteRegisters);
  OnClicked(kSetRegisterDefaultsId, &CTabRegisters::SetRegisterDefaults);
  g_pRegistersPage = this;
}

CTabRegisters::~CTabRegisters() {
  if (g_pRegistersPage == this) g_pRegistersPage = nullptr;
}

void CTabRegisters::BuildLayout() {
  auto* page = new QHBoxLayout(this);
  std::array<QVBoxLayout*, kColumnCount> columns{};
  for (auto*& column : columns) {
    column = new QVBoxLayout;
    page->addLayout(column, 1);
  }
  // Keyed by group name so that each field can find the grid of its box in the loop below.
  std::map<std::string_view, QGridLayout*> groupGrids;
  for (const GroupPlace& place : kGroupPlaces) {
    auto* box = new QGroupBox(ToQString(place.group), this);
    auto* grid = new QGridLayout(box);
    grid->setColumnStretch(0, 1);
    groupGrids[place.group] = grid;
    columns[place.column]->addWidget(box);
  }

  for (std::size_t i = 0; i < kRegisterMap.size(); ++i) {
    const RegisterField& field = kRegisterMap[i];
    QGridLayout* grid = groupGrids.at(field.group);
    // The grid is installed on its group box, so its parent widget is that box, which then owns
    // the label and the edit.
    QWidget* box = grid->parentWidget();
    auto* label = new QLabel(ToQString(field.label), box);
    // Only the chip ID's label is registered, so that OnInitDialog can hide it by id together with
    // its edit.
    if (field.address == kChipIdAddress) Register(kChipIdLabelId, label);
    auto* edit = Register(kRegisterEdits[i].editId, NewRegisterEdit(field.maxChars, box));
    // What is never written is the chip's to set: shown, never typed in.
    edit->setEnabled(field.writable);
    // Appends below the rows this group already has, so fields appear in map order within each
    // box.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
  }

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Register(kReadRegistersId, new QPushButton("Read", this)));
  buttons->addWidget(Register(kWriteRegistersId, new QPushButton("Write", this)));
  buttons->addWidget(Register(kSetRegisterDefaultsId, new QPushButton("Set Defaults", this)));
  // Each column's stretch pushes its boxes to the top; the buttons are added after the stretch, so
  // they sit at the bottom of the last column.
  for (auto* column : columns) column->addStretch(1);
  columns.back()->addLayout(buttons);
}

void CTabRegisters::DoDataExchange(DataExchange& exchange) {
  // The same pairs serve both directions of UpdateData, indexing fields_ by register address.
  for (const RegisterEdit& edit : kRegisterEdits) exchange.Text(edit.editId, fields_[edit.address]);
}

void CTabRegisters::OnInitDialog() {
  // The ID keeps its place in the register set, but the page has no use for showing it.
  ShowControl(kChipIdId, false);
  ShowControl(kChipIdLabelId, false);
}

void CTabRegisters::ReadRegisters() {
  // A nonzero result leaves the edits showing their earlier text.
  if (corvex::ReadRegisters(fields_) == 0) UpdateData(false);
}

void CTabRegisters::WriteRegisters() {
  // The edits are taken in first, so the values written are the ones typed.
  UpdateData(true);
  corvex::WriteRegisters(fields_);
}

void CTabRegisters::SetRegisterDefaults() {
  corvex::SetRegisterDefaults(fields_);
  UpdateData(false);
}

void RefreshRegistersPage() {
  if (g_pRegistersPage != nullptr) g_pRegistersPage->ReadRegisters();
}

}  // namespace corvex::gui
