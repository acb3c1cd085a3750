/*
 * Runs the ISO 14443B page: it builds the PUPI row, the ATQB grid and the Attrib group and
 * exchanges them with its members. On Execute it copies the PUPI, Max Frame, Protocol Type and
 * Attrib settings into the module's parameters and sends the chosen command. Only a Request reply
 * is shown: it fills the PUPI combo, the count, the module's ATQB table and the first card's ATQB,
 * then applies the module's Request advance. Choosing another PUPI shows that card's ATQB from the
 * table.
 */
#include "pages/tab14443b.h"

#include <QCheckBox>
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
#include "log/log.h"
#include "protocols/iso14443b/replies.h"
#include "protocols/iso14443b/requests.h"
#include "text/format_text.h"

namespace corvex::gui {

CTab14443B* g_p14443BPage = nullptr;

namespace {

using namespace tab14443b;
namespace module = iso14443b;

// Max Frame is both an ATQB field and a sent one: a Request fills it from the card, and
// CopyPageToParams sends whatever it then shows.
constexpr std::array<FieldControl, 9> kFieldControls = {{
    {kPupi, module::kPupiField},
    {kTr0, module::kTr0Field},
    {kTr1, module::kTr1Field},
    {kEof, module::kEofField},
    {kSof, module::kSofField},
    {kPcdToPicc, module::kPcdToPiccField},
    {kPiccToPcd, module::kPiccToPcdField},
    {kCid, module::kCidField},
    {kMaxFrame, module::kMaxFrameField},
}};

// What a Request that found nothing leaves in the ATQB fields.
constexpr char kBlank = ' ';

// Keeps the table's order, so an index ChosenIdentifier finds in this list is also the index of
// that card's ATQB.
std::vector<std::string> Pupis(const std::vector<module::Atqb>& cards) {
  std::vector<std::string> pupis;
  pupis.reserve(cards.size());
  for (const module::Atqb& card : cards) pupis.push_back(card.pupi);
  return pupis;
}

}  // namespace

CTab14443B::CTab14443B(QWidget* parent)
    : ProtocolPage(k14443BPageResource, parent, module::CommandTable(), kCommandRadioIds,
                   kFieldControls, {kFullPower, kHalfPower, kSetProtocol, kExecute}) {
  BuildLayout();
  WireCommands();
  // activated fires only on a user's choice, so filling the combo in ShowRequest does not call
  // OnPupiChosen.
  connect(ControlAs<QComboBox>(kPupi), &QComboBox::activated, this, &CTab14443B::OnPupiChosen);
  g_p14443BPage = this;
}

CTab14443B::~CTab14443B() {
  if (g_p14443BPage == this) g_p14443BPage = nullptr;
}

void CTab14443B::BuildLayout() {
  auto* pupiRow = new QHBoxLayout;
  pupiRow->addWidget(new QLabel("PUPI", this));
  pupiRow->addWidget(Register(kPupi, NewIdentifierCombo(this, 8)));
  pupiRow->addWidget(Register(kCardCount, NewShortField(this, 2)));
  pupiRow->addStretch(1);

  // What the chosen card's ATQB says.
  auto* atqb = new QGridLayout;
  AddField(*atqb, 0, 0, "AFI", kAfi, 2);
  AddField(*atqb, 1, 0, "Number of Apps", kApplications, 2);
  AddField(*atqb, 2, 0, "Bit Rate", kBitRate, 2);
  AddField(*atqb, 3, 0, "Max Frame", kMaxFrame, 2);
  AddField(*atqb, 0, 2, "Protocol Type", kProtocolType, 20);
  AddField(*atqb, 1, 2, "FWI", kFwi, 9);
  AddField(*atqb, 2, 2, "ADC", kAdc, 11);
  AddField(*atqb, 3, 2, "FO", kFo, 9);
  atqb->setColumnStretch(4, 1);

  // What ATTRIB sends besides the PUPI, Max Frame and Protocol Type.
  auto* attrib = new QGroupBox("Attrib", this);
  auto* attribGrid = new QGridLayout(attrib);
  AddField(*attribGrid, 0, 0, "TR0", kTr0, 1);
  AddField(*attribGrid, 1, 0, "TR1", kTr1, 1);
  AddField(*attribGrid, 0, 2, "PCD to PICC", kPcdToPicc, 1);
  AddField(*attribGrid, 1, 2, "PICC to PCD", kPiccToPcd, 1);
  AddField(*attribGrid, 2, 0, "CID", kCid, 1);
  attribGrid->addWidget(Register(kSof, new QCheckBox("SOF", attrib)), 2, 2);
  attribGrid->addWidget(Register(kEof, new QCheckBox("EOF", attrib)), 2, 3);
  attribGrid->setColumnStretch(4, 1);

  auto* fields = new QVBoxLayout;
  fields->addLayout(pupiRow);
  fields->addLayout(atqb);
  fields->addWidget(attrib);
  LayOutPage(fields);

  // As the page's template has them: the list and every field wait for their command.
  for (const int id : {kPupi, kCardCount, kAfi, kApplications, kBitRate, kMaxFrame, kProtocolType,
                       kFwi, kAdc, kFo, kTr0, kTr1, kSof, kEof, kCid, kPcdToPicc, kPiccToPcd}) {
    EnableControl(id, false);
  }
}

void CTab14443B::DoDataExchange(DataExchange& exchange) {
  // command_ is the radio index in kCommandRadioIds order, starting at Request; power_ is 0 for
  // Full Power and 1 for Half Power.
  exchange.Radio(kRequest, command_);
  exchange.Text(kCardCount, cardCount_);
  exchange.Text(kPupi, pupi_);
  exchange.Text(kAfi, afi_);
  exchange.Text(kApplications, applications_);
  exchange.Text(kBitRate, bitRate_);
  exchange.Text(kMaxFrame, maxFrame_);
  exchange.Text(kProtocolType, protocolType_);
  exchange.Text(kFwi, fwi_);
  exchange.Text(kAdc, adc_);
  exchange.Text(kFo, fo_);
  exchange.Radio(kFullPower, power_);
  exchange.Text(kTr0, tr0_);
  exchange.Text(kTr1, tr1_);
  exchange.Check(kSof, sof_);
  exchange.Check(kEof, eof_);
  exchange.Text(kCid, cid_);
  exchange.Text(kPcdToPicc, pcdToPicc_);
  exchange.Text(kPiccToPcd, piccToPcd_);
}

void CTab14443B::OnSetProtocol() {
  UpdateData(true);
  Params14443B().halfPower = power_ == 1 ? 1 : 0;
  if (SetProtocol14443B() == 0) ShowDefaultSpecialFunctions();
}

void CTab14443B::ResetButtons() { ResetCommands(ResetAdvance14443B()); }

void CTab14443B::CopyPageToParams() const {
  Iso14443BParams& params = Params14443B();
  params.pupi = pupi_;
  params.maxFrame = maxFrame_;
  params.protocolType = protocolType_;
  params.tr0 = tr0_;
  params.tr1 = tr1_;
  params.eof = eof_;
  params.sof = sof_;
  params.pcdToPicc = pcdToPicc_;
  params.piccToPcd = piccToPcd_;
  params.cid = cid_;
}

void CTab14443B::OnExecute() {
  UpdateData(true);
  if (!ExecuteAllowed(ProtocolState14443B())) return;
  CopyPageToParams();
  std::string reply;
  // A failed send shows nothing; commands other than Request show nothing of their reply and leave
  // the buttons as they are.
  if (Send14443BCommand(command_, reply) != 0) return;
  if (command_ == module::kRequest) ShowRequest(reply);
}

void CTab14443B::ShowRequest(const std::string& reply) {
  for (std::string* text :
       {&afi_, &applications_, &bitRate_, &maxFrame_, &protocolType_, &fwi_, &adc_}) {
    // Every ATQB text is reset to a single blank and FO to empty before decoding, so a Request
    // that finds no card leaves no earlier card's values.
    text->assign(1, kBlank);
  }
  fo_.clear();
  module::RequestAnswers answers = module::DecodeRequestReply(reply);
  // Short answers are only logged, one line each, with no box.
  for (int logged = 0; logged < answers.shortAnswers; ++logged) LogMessage(kShortReplyMessage);
  const std::vector<std::string> pupis = Pupis(answers.cards);
  ShowIdentifiers(kPupi, pupis);
  // Two cards give count "2" and the first PUPI as the combo text; none give "0" and an empty
  // text.
  pupi_ = pupis.empty() ? std::string() : pupis.front();
  cardCount_ = FormatText("%d", static_cast<int>(pupis.size()));
  // The table must be set before ShowATQB, which reads it; answers.cards is not used after the
  // move.
  SetAtqbTable(std::move(answers.cards));
  if (!pupis.empty()) ShowATQB(0);
  // The Request advance applies whether or not any card answered.
  ApplyAdvance(RequestAdvance14443B());
  UpdateData(false);
}

void CTab14443B::ShowATQB(std::size_t index) {
  // at() throws for an index past the table; the callers pass 0 only for a non-empty table, or an
  // index found in it.
  const module::AtqbTexts texts = module::DescribeAtqb(AtqbTable().at(index));
  afi_ = texts.afi;
  applications_ = texts.applications;
  bitRate_ = texts.bitRate;
  maxFrame_ = texts.maxFrame;
  protocolType_ = texts.protocolType;
  fwi_ = texts.fwi;
  adc_ = texts.adc;
  fo_ = texts.fo;
}

void CTab14443B::OnPupiChosen() {
  UpdateData(true);
  // A typed text that matches no listed PUPI yields nothing, and the fields keep the card last
  // shown.
  if (const auto chosen = ChosenIdentifier(kPupi, Pupis(AtqbTable()))) {
    pupi_ = AtqbTable()[*chosen].pupi;
    ShowATQB(*chosen);
  }
  UpdateData(false);
}

void Reset14443BPage() {
  if (g_p14443BPage != nullptr) g_p14443BPage->ResetButtons();
}

}  // namespace corvex::gui
