/*
 * Builds the FeliCa page's controls and hands the shared ProtocolPage machinery its command table,
 * its three command radios and the one field mapping it has, that of Number of slots. Set Protocol
 * and Execute each read the controls into the members, copy what the core needs into the shared
 * FeliCa parameters and then call the core. A Polling reply is decoded into cards, which go into
 * the card table; the IDm combo lists them and the page shows the first card's IDm, PMm and
 * requested data. Choosing another IDm shows that card, and a global pointer lets the tab host
 * reach the live page through ResetFeliCaPage.
 */
#include "pages/tabfelica.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "chip/special_functions.h"
#include "dialog/data_exchange.h"
#include "protocols/felica/replies.h"
#include "protocols/felica/requests.h"
#include "text/format_text.h"

namespace corvex::gui {

// Set by the constructor; the destructor clears it only while it still points at that page.
CTabFeliCa* g_pFeliCaPage = nullptr;

namespace {

using namespace tabfelica;
namespace module = felica;

// Only Polling's field has a control of its own; Check and Update address the IDm in the list.
constexpr std::array<FieldControl, 1> kFieldControls = {{{kSlots, module::kSlotsField}}};

// Width in digits of the IDm combo and of the PMm and Requested data fields.
constexpr int kIdDigits = 16;

// Keeps the cards' order, so an index chosen in the IDm combo is also an index into the card
// table; no cards give an empty list.
std::vector<std::string> Idms(const std::vector<module::Card>& cards) {
  std::vector<std::string> idms;
  idms.reserve(cards.size());
  for (const module::Card& card : cards) idms.push_back(card.idm);
  return idms;
}

}  // namespace

CTabFeliCa::CTabFeliCa(QWidget* parent)
    : ProtocolPage(kFeliCaPageResource, parent, module::CommandTable(), kCommandRadioIds,
                   kFieldControls, {kFullPower, kHalfPower, kSetProtocol, kExecute}) {
  BuildLayout();
  WireCommands();
  // activated fires only on the user's own choice, not when the page fills the combo after a
  // Polling.
  connect(ControlAs<QComboBox>(kIdm), &QComboBox::activated, this, &CTabFeliCa::OnIdmChosen);
  g_pFeliCaPage = this;
}

CTabFeliCa::~CTabFeliCa() {
  // A pointer that already names another page is left as it is.
  if (g_pFeliCaPage == this) g_pFeliCaPage = nullptr;
}

void CTabFeliCa::BuildLayout() {
  auto* idmRow = new QHBoxLayout;
  idmRow->addWidget(new QLabel("Manufacturer ID", this));
  idmRow->addWidget(Register(kIdm, NewIdentifierCombo(this, kIdDigits)));
  idmRow->addWidget(Register(kCardCount, NewShortField(this, 2)));
  idmRow->addStretch(1);

  auto* fields = new QGridLayout;
  AddField(*fields, 0, 0, "Manufacturer param.", kPmm, kIdDigits);
  AddField(*fields, 1, 0, "Requested data", kRequestedData, kIdDigits);
  AddField(*fields, 2, 0, "Number of slots", kSlots, 2);
  fields->addWidget(new QLabel("Speed", this), 3, 0);
  auto* speed = Register(kSpeed, NewIdentifierCombo(this, 8));
  fields->addWidget(speed, 3, 1);
  for (const std::string_view text : kSpeeds) AddComboItem(kSpeed, text);
  fields->setColumnStretch(2, 1);

  auto* column = new QVBoxLayout;
  column->addLayout(idmRow);
  column->addLayout(fields);
  LayOutPage(column);

  // As the page's template has them; only the speed is open from the start.
  for (const int id : {kIdm, kCardCount, kPmm, kRequestedData, kSlots, kCheck, kUpdate}) {
    EnableControl(id, false);
  }
}

// command_ is the chosen radio's index in kCommandRadioIds (0 Polling, 1 Check, 2 Update), and
// power_ is 0 for full power and 1 for half power.
void CTabFeliCa::DoDataExchange(DataExchange& exchange) {
  exchange.Radio(kPolling, command_);
  exchange.Text(kCardCount, cardCount_);
  exchange.Text(kIdm, idm_);
  exchange.Text(kPmm, pmm_);
  exchange.Text(kRequestedData, requestedData_);
  exchange.Text(kSlots, slots_);
  exchange.Text(kSpeed, speed_);
  exchange.Radio(kFullPower, power_);
}

void CTabFeliCa::OnSetProtocol() {
  UpdateData(true);
  FeliCaParams& params = ParamsFeliCa();
  // Only the second radio, Half Power, sets half power; every other value means full power.
  params.halfPower = power_ == 1 ? 1 : 0;
  params.speed = speed_;
  // The default special functions are shown only when the set-up returns 0.
  if (SetProtocolFeliCa() == 0) ShowDefaultSpecialFunctions();
}

void CTabFeliCa::ResetButtons() {
  ShowControl(kCheck, false);
  ShowControl(kUpdate, false);
  ResetCommands(ResetAdvanceFeliCa());
}

void CTabFeliCa::OnExecute() {
  UpdateData(true);
  // Nothing is copied or sent while the protocol state does not allow an Execute.
  if (!ExecuteAllowed(ProtocolStateFeliCa())) return;
  FeliCaParams& params = ParamsFeliCa();
  params.mid = idm_;
  params.numberOfSlots = slots_;
  params.speed = speed_;
  std::string reply;
  // A send that fails, or a reply that carries a firmware error, is reported there and leaves the
  // page as it was.
  if (SendFeliCaCommand(command_, reply) != 0 || ReportFeliCaFirmwareError(reply)) return;
  if (command_ == module::kPolling) ShowPolling(reply);
  if (command_ == module::kUpdate) UpdateData(false);
}

void CTabFeliCa::ShowPolling(const std::string& reply) {
  std::vector<module::Card> cards = module::DecodePollingReply(reply);
  ShowIdentifiers(kIdm, Idms(cards));
  // The count is in decimal: three cards give "3".
  cardCount_ = FormatText("%d", static_cast<int>(cards.size()));
  // The cards are moved into the table, so from here on they are read only through
  // FeliCaCardTable().
  SetFeliCaCardTable(std::move(cards));
  // Every card found can be chosen in the list; with none there is nothing to choose.
  EnableControl(kIdm, !FeliCaCardTable().empty());
  if (FeliCaCardTable().empty()) {
    idm_.clear();
    pmm_.clear();
    requestedData_.clear();
  } else {
    // The first card is shown, the one Check and Update address until another IDm is chosen.
    ShowCard(0);
  }
  UpdateData(false);
}

void CTabFeliCa::ShowCard(std::size_t index) {
  // at() throws when the index is past the table's end, which ShowPolling's guard and
  // ChosenIdentifier are meant to avoid.
  const module::Card& card = FeliCaCardTable().at(index);
  idm_ = card.idm;
  pmm_ = card.pmm;
  requestedData_ = card.requestedData;
}

void CTabFeliCa::OnIdmChosen() {
  UpdateData(true);
  // When the combo's choice matches no card, the fields keep what they showed before.
  if (const auto chosen = ChosenIdentifier(kIdm, Idms(FeliCaCardTable()))) ShowCard(*chosen);
  UpdateData(false);
}

void ResetFeliCaPage() {
  if (g_pFeliCaPage != nullptr) g_pFeliCaPage->ResetButtons();
}

}  // namespace corvex::gui
