/*
 * Runs the ISO 15693 page and lays it out itself: command radios named from CommandTable15693 in
 * two columns, data coding, request flags and power, the command fields, a tag info box and the
 * inventory list. Choosing a command relabels the two request flags for Inventory and opens the
 * fields the table gives it. Execute copies the page into Params15693, sends the command and
 * routes the reply by command: Inventory fills the list and the UID combo and table, the block
 * reads fill Data, and Get System Info fills DSFID, AFI and the tag info.
 */
#include "pages/tab15693.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>
#include <utility>
#include <vector>

#include "chip/special_functions.h"
#include "dialog/data_exchange.h"
#include "link/hex_field.h"
#include "log/log.h"
#include "protocols/iso15693/replies.h"
#include "protocols/iso15693/requests.h"
#include "shell/shell.h"
#include "text/format_text.h"

namespace corvex::gui {
namespace {

// Positions are the coding indices of SetProtocol15693.
constexpr std::array<std::string_view, 2> kDataCodings = {"1 out of 4", "1 out of 256"};

// Captions of 1059 and 1060: Inventory gives the two request flags their other meaning.
constexpr std::string_view kSelectCaption = "Select";
constexpr std::string_view kAfiPresentCaption = "AFI is present";
constexpr std::string_view kAddressedCaption = "Addressed";
constexpr std::string_view kOneSlotCaption = "One slot";

// The entry fields, each with the command table's field that opens it.
constexpr std::array<FieldControl, 6> kFieldControls = {{
    {kUidId, kUidField15693},
    {kFirstBlockId, kFirstBlockField15693},
    {kNumberOfBlocksId, kNumberOfBlocksField15693},
    {kDataId, kDataField15693},
    {kDsfidId, kDsfidField15693},
    {kAfiId, kAfiField15693},
}};

// Two hexadecimal digits per byte: the one-byte fields take no more.
constexpr int kByteFieldLength = 2;
// Sixteen hexadecimal digits, the eight bytes of a UID.
constexpr int kUidFieldLength = 16;

// A one-byte entry: at most two characters, as wide as four 'D' glyphs plus a 12-pixel margin.
QLineEdit* NewByteField(QWidget* parent) {
  auto* field = new QLineEdit(parent);
  field->setMaxLength(kByteFieldLength);
  field->setFixedWidth(field->fontMetrics().horizontalAdvance("DDDD") + 12);
  return field;
}

// Starts as a byte field for its width, then lifts the two-character limit back to Qt's default
// and disables the edit, so the page can show longer numbers the user cannot change.
QLineEdit* NewReadOnlyNumber(QWidget* parent) {
  auto* field = NewByteField(parent);
  field->setMaxLength(32767);
  field->setEnabled(false);
  return field;
}

}  // namespace

CTab15693::CTab15693(QWidget* parent)
    : ProtocolPage(k15693PageResource, parent, CommandTable15693(), kCommandRadioIds,
                   kFieldControls, {kFullPowerId, kHalfPowerId, kSetProtocolId, kExecuteId}),
      dataCoding_(kDataCodings[0]) {
  command_ = kInventory15693;
  BuildLayout();
  WireControls();
}

void CTab15693::BuildLayout() {
  // Commands: the standard ones in two columns, the custom ones under them.
  auto* commands = new QGroupBox("Commands", this);
  auto* commandGrid = new QGridLayout(commands);
  commandGrid->setVerticalSpacing(2);
  const auto& table = CommandTable15693();
  // Nine rows per column: indices 0 to 8 fill column 0 and later ones column 1, e.g. index 10 goes
  // to row 1, column 1; the custom-commands checkbox takes row 9 across both columns.
  constexpr int kRowsPerColumn = 9;
  for (std::size_t index = 0; index < kCommandRadioIds.size(); ++index) {
    auto* radio = Register(
        kCommandRadioIds[index],
        new QRadioButton(
            QString::fromUtf8(table[index].name.data(), static_cast<int>(table[index].name.size())),
            commands));
    const int position = static_cast<int>(index);
    commandGrid->addWidget(radio, position % kRowsPerColumn, position / kRowsPerColumn);
  }
  commandGrid->addWidget(
      Register(kCustomCommandsId, new QCheckBox("Kelto Custom Commands", commands)), kRowsPerColumn,
      0, 1, 2);
  // One radio group in kCommandRadioIds order, which lets DoDataExchange read the checked radio as
  // the command index.
  RegisterRadioGroup(std::vector<int>(kCommandRadioIds.begin(), kCommandRadioIds.end()));

  // Set-up: coding, request flags, power.
  auto* coding = Register(kDataCodingId, NewDropDownCombo(this));
  for (const std::string_view text : kDataCodings) AddComboItem(kDataCodingId, text);

  auto* flags = new QGroupBox("Flags", this);
  auto* flagColumn = new QVBoxLayout(flags);
  flagColumn->setSpacing(2);
  flagColumn->addWidget(Register(kDoubleSubCarrierId, new QCheckBox("Double Sub-carrier", flags)));
  flagColumn->addWidget(Register(kHighDataRateId, new QCheckBox("High Data Rate", flags)));
  flagColumn->addWidget(Register(kSelectFlagId, new QCheckBox("Select", flags)));
  flagColumn->addWidget(Register(kAddressedFlagId, new QCheckBox("Addresssed", flags)));
  flagColumn->addWidget(Register(kOptionFlagId, new QCheckBox("Option", flags)));

  auto* powerRow = new QHBoxLayout;
  powerRow->addWidget(Register(kFullPowerId, new QRadioButton("Full Power", this)));
  powerRow->addWidget(Register(kHalfPowerId, new QRadioButton("Half Power", this)));
  // Full Power is 0 and Half Power 1 in power_, which OnSetProtocol turns into halfPower.
  RegisterRadioGroup({kFullPowerId, kHalfPowerId});

  auto* setUp = new QVBoxLayout;
  setUp->addWidget(new QLabel("Data Coding", this));
  setUp->addWidget(coding);
  setUp->addWidget(flags);
  setUp->addLayout(powerRow);
  setUp->addWidget(Register(kSetProtocolId, new QPushButton("Set Protocol", this)));

  // Fields of the command.
  auto* uid = Register(kUidId, NewDropDownCombo(this));
  uid->lineEdit()->setMaxLength(kUidFieldLength);
  uid->setMinimumWidth(uid->fontMetrics().horizontalAdvance("DDDDDDDDDDDDDDDDDD") + 30);
  auto* fields = new QGridLayout;
  fields->setVerticalSpacing(4);
  fields->addWidget(new QLabel("UID", this), 0, 0);
  fields->addWidget(uid, 0, 1, 1, 3);
  fields->addWidget(new QLabel("(First) Block Number", this), 1, 0);
  fields->addWidget(Register(kFirstBlockId, NewByteField(this)), 1, 1);
  fields->addWidget(new QLabel("Number of Blocks", this), 2, 0);
  fields->addWidget(Register(kNumberOfBlocksId, NewByteField(this)), 2, 1);
  fields->addWidget(new QLabel("DSFID", this), 1, 2);
  fields->addWidget(Register(kDsfidId, NewByteField(this)), 1, 3);
  fields->addWidget(new QLabel("AFI", this), 2, 2);
  fields->addWidget(Register(kAfiId, NewByteField(this)), 2, 3);
  fields->addWidget(new QLabel("Data", this), 3, 0);
  fields->addWidget(Register(kDataId, new QLineEdit(this)), 3, 1, 1, 3);
  fields->setColumnStretch(4, 1);

  auto* executeRow = new QHBoxLayout;
  executeRow->addWidget(Register(kExecuteId, new QPushButton("Execute", this)));
  executeRow->addStretch(1);

  auto* tagInfo = new QGroupBox("Tag Info", this);
  auto* tagGrid = new QGridLayout(tagInfo);
  tagGrid->addWidget(new QLabel("Number of Blocks", tagInfo), 0, 0);
  tagGrid->addWidget(Register(kTagBlockCountId, NewReadOnlyNumber(tagInfo)), 0, 1);
  tagGrid->addWidget(new QLabel("Block Size", tagInfo), 1, 0);
  tagGrid->addWidget(Register(kTagBlockSizeId, NewReadOnlyNumber(tagInfo)), 1, 1);
  tagGrid->setColumnStretch(2, 1);

  setUp->addWidget(tagInfo);
  setUp->addStretch(1);

  // What the last inventory found.
  auto* list = Register(kInventoryListId, new QTreeWidget(this));
  list->setRootIsDecorated(false);
  list->setHeaderLabels({"#", "UID", "M", "A"});
  list->headerItem()->setTextAlignment(1, Qt::AlignCenter);
  const QFontMetrics metrics = list->fontMetrics();
  // Each column is a sample text's width plus 20 pixels; the minimum width then adds both frames
  // and another 20 so all four columns fit.
  list->setColumnWidth(0, metrics.horizontalAdvance("15E") + 20);
  list->setColumnWidth(1, metrics.horizontalAdvance("DDDDDDDDDDDDDDDD") + 20);
  list->setColumnWidth(2, metrics.horizontalAdvance("M") + 20);
  list->setColumnWidth(3, metrics.horizontalAdvance("A") + 20);
  int listWidth = 2 * list->frameWidth() + 20;
  for (int column = 0; column < list->columnCount(); ++column)
    listWidth += list->columnWidth(column);
  list->setMinimumWidth(listWidth);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel("UIDs found", this));
  countRow->addWidget(Register(kUidCountId, NewReadOnlyNumber(this)));
  countRow->addStretch(1);
  // The command's fields above what the last inventory found.
  auto* exchange = new QVBoxLayout;
  exchange->addLayout(fields);
  exchange->addLayout(executeRow);
  exchange->addWidget(list, 1);
  exchange->addLayout(countRow);

  auto* page = new QHBoxLayout(this);
  page->addWidget(commands, 0, Qt::AlignTop);
  page->addLayout(setUp);
  page->addLayout(exchange, 1);

  // Both two-block custom commands start hidden until the custom-commands checkbox is clicked;
  // every entry field starts closed until OnCommand opens the chosen command's.
  for (const int id : {kWriteTwoBlocksId, kLockTwoBlocksId}) ShowControl(id, false);
  for (const FieldControl& control : kFieldControls) EnableControl(control.id, false);
}

void CTab15693::WireControls() {
  WireCommands();
  OnClicked(kSelectFlagId, &CTab15693::OnSelectFlag);
  OnClicked(kCustomCommandsId, &CTab15693::OnCustomCommands);
  // activated comes only from a user's choice, so ShowIdentifiers filling the combo does not call
  // OnUidSelected.
  connect(ControlAs<QComboBox>(kUidId), &QComboBox::activated, this, &CTab15693::OnUidSelected);
}

// The page starts on Inventory: its captions and fields are those of a chosen Inventory, so that
// the flags are not shown under another command's names.
void CTab15693::OnInitDialog() { OnCommand(); }

void CTab15693::DoDataExchange(DataExchange& exchange) {
  // command_ is the index within the radio group starting at Inventory; power_ is 0 for Full Power
  // and 1 for Half Power.
  exchange.Radio(kInventoryId, command_);
  exchange.Text(kDataCodingId, dataCoding_);
  exchange.Check(kDoubleSubCarrierId, doubleSubCarrier_);
  exchange.Check(kHighDataRateId, highDataRate_);
  exchange.Check(kSelectFlagId, selectFlag_);
  exchange.Check(kAddressedFlagId, addressedFlag_);
  exchange.Check(kOptionFlagId, optionFlag_);
  exchange.Radio(kFullPowerId, power_);
  exchange.Text(kUidId, uid_);
  exchange.Text(kFirstBlockId, firstBlock_);
  exchange.Text(kNumberOfBlocksId, numberOfBlocks_);
  exchange.Text(kDataId, data_);
  exchange.Text(kDsfidId, dsfid_);
  exchange.Text(kAfiId, afi_);
  exchange.Text(kUidCountId, uidCount_);
  exchange.Text(kTagBlockCountId, tagBlockCount_);
  exchange.Text(kTagBlockSizeId, tagBlockSize_);
}

void CTab15693::OnSetProtocol() {
  UpdateData(true);
  int coding = -1;
  // The coding index is the position of the combo's text in kDataCodings, e.g. "1 out of 256"
  // gives 1; a text matching neither leaves -1 and only shows a message.
  for (std::size_t index = 0; index < kDataCodings.size(); ++index) {
    if (dataCoding_ == kDataCodings[index]) coding = static_cast<int>(index);
  }
  if (coding < 0) {
    ShowMessage(kSelectProtocolMessage);
    return;
  }
  Iso15693Params& params = Params15693();
  params.doubleSubCarrier = doubleSubCarrier_;
  params.highDataRate = highDataRate_;
  params.halfPower = power_ == 1 ? 1 : 0;
  if (SetProtocol15693(coding) != 0) return;
  ShowDefaultSpecialFunctions();
}

void CTab15693::OnCommand() {
  // UpdateData(true) first, so command_ is the radio just clicked and selectFlag_ its current
  // state.
  UpdateData(true);
  const bool inventory = command_ == kInventory15693;
  // Under Inventory the Select box reads "AFI is present" and the Addressed box "One slot"; any
  // other command, or none, gets the plain captions back.
  SetItemText(kSelectFlagId, inventory ? kAfiPresentCaption : kSelectCaption);
  SetItemText(kAddressedFlagId, inventory ? kOneSlotCaption : kAddressedCaption);
  EnableCommandFields();
}

void CTab15693::EnableCommandFields() {
  // No command (-1) opens no field at all; otherwise the table row at command_ gives the field
  // bits.
  unsigned fields =
      command_ >= 0 ? CommandTable15693().at(static_cast<std::size_t>(command_)).fields : 0U;
  // Inventory takes its AFI only when the AFI is present.
  if (command_ == kInventory15693 && selectFlag_ != 1) fields &= ~unsigned{kAfiField15693};
  EnableFields(fields);
}

void CTab15693::OnSelectFlag() {
  UpdateData(true);
  // Only Inventory ties the AFI field to this flag; for the other commands the flag opens or
  // closes no field.
  if (command_ == kInventory15693) EnableControl(kAfiId, selectFlag_ == 1);
}

void CTab15693::OnCustomCommands() {
  // The page keeps its own 0/1 state, flipped on each click, and shows or hides both two-block
  // radios to match it.
  customCommandsShown_ = customCommandsShown_ == 0 ? 1 : 0;
  for (const int id : {kWriteTwoBlocksId, kLockTwoBlocksId}) {
    ShowControl(id, customCommandsShown_ == 1);
  }
}

void CTab15693::CopyPageToParams() const {
  Iso15693Params& params = Params15693();
  params.doubleSubCarrier = doubleSubCarrier_;
  params.highDataRate = highDataRate_;
  // The two flag checkboxes go out as checked; inventory tells the module which of their two
  // meanings they carry, the same meanings OnCommand's captions show.
  params.inventory = command_ == kInventory15693 ? 1 : 0;
  params.selectOrAfi = selectFlag_;
  params.addressedOrOneSlot = addressedFlag_;
  params.option = optionFlag_;
  // UID and Data pass through ReverseHexBytes, while the one-byte fields go as typed.
  params.uid = ReverseHexBytes(uid_);
  params.firstBlock = firstBlock_;
  params.numberOfBlocks = numberOfBlocks_;
  params.data = ReverseHexBytes(data_);
  params.dsfid = dsfid_;
  params.afi = afi_;
}

void CTab15693::OnExecute() {
  UpdateData(true);
  // Coding15693() serves as the protocol state that ExecuteAllowed checks.
  if (!ExecuteAllowed(Coding15693())) return;
  CopyPageToParams();
  std::string reply;
  if (Send15693Command(command_, reply) != 0) return;
  ShowReply(reply);
}

void CTab15693::ShowReply(const std::string& reply) {
  switch (command_) {
    case kInventory15693:
      ShowInventory(reply);
      return;
    case kReadSingleBlock15693:
    case kReadMultipleBlocks15693:
      ShowBlocks(reply);
      return;
    case kGetSystemInfo15693:
      ShowSystemInfo(reply);
      return;
    default:
      return;
  }
}

void CTab15693::ShowBlocks(const std::string& reply) {
  // The tag's error code stands where the data would: it is reported, and Data keeps its text.
  if (const auto error = DecodeTagError15693(reply)) {
    LogMessage(*error);
    return;
  }
  std::optional<std::string> data;
  if (command_ == kReadSingleBlock15693) {
    data = DecodeReadSingleBlock15693(reply);
  } else {
    // The decoder is given one more block than the Number of Blocks value: "03" gives 4, and text
    // ParseHexNumber rejects gives 1. The value is read from Params15693, where CopyPageToParams
    // has just put it.
    const int blocks =
        static_cast<int>(ParseHexNumber(Params15693().numberOfBlocks).value_or(0)) + 1;
    data = DecodeReadMultipleBlocks15693(reply, blocks);
  }
  // A reply the decoder rejects leaves Data as it was.
  if (data) data_ = *data;
  UpdateData(false);
}

void CTab15693::ShowInventory(const std::string& reply) {
  // Each Inventory starts a fresh list and clears the command fields and tag info, so nothing from
  // an earlier tag stays beside the new UIDs.
  ClearList(kInventoryListId);
  for (std::string* text :
       {&dsfid_, &afi_, &data_, &firstBlock_, &numberOfBlocks_, &tagBlockCount_, &tagBlockSize_}) {
    text->clear();
  }
  Inventory15693 inventory = DecodeInventory15693(reply);
  auto* list = ControlAs<QTreeWidget>(kInventoryListId);
  for (const InventoryRow15693& row : inventory.rows) {
    // AddListRow returns the new row's index, used to centre its UID under the centred header.
    const int added = AddListRow(kInventoryListId, {row.slot, row.uid, row.m, row.a});
    list->topLevelItem(added)->setTextAlignment(1, Qt::AlignCenter);
  }
  ShowIdentifiers(kUidId, inventory.uids);
  // The first UID becomes the combo text, or empty when none was found; three UIDs give the count
  // "3".
  uid_ = inventory.uids.empty() ? std::string() : inventory.uids.front();
  uidCount_ = FormatText("%d", static_cast<int>(inventory.uids.size()));
  // inventory.uids moves into the UID table only after the combo and uid_ are filled from it;
  // OnUidSelected later looks the chosen text up in that table.
  SetUidTable15693(std::move(inventory.uids));
  UpdateData(false);
}

void CTab15693::ShowSystemInfo(const std::string& reply) {
  const auto info = DecodeSystemInfo15693(reply);
  // A reply that does not decode, or a UID check that returns non-zero for the Addressed flag and
  // uid_, leaves every tag field unchanged.
  if (!info || CheckSystemInfoUid15693(*info, addressedFlag_, uid_) != 0) return;
  dsfid_ = info->dsfid;
  afi_ = info->afi;
  tagBlockCount_ = info->numberOfBlocks;
  tagBlockSize_ = info->blockSize;
  UpdateData(false);
}

void CTab15693::OnUidSelected() {
  UpdateData(true);
  // A typed text found in no table entry stays in uid_ as typed.
  if (const auto chosen = ChosenIdentifier(kUidId, UidTable15693())) {
    uid_ = UidTable15693()[*chosen];
  }
  UpdateData(false);
}

}  // namespace corvex::gui
