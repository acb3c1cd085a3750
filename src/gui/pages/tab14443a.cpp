/*
 * Runs the ISO 14443A page: it builds the UID row and the RATS/ATS grid and exchanges them with
 * its members. On Execute it copies UID, FSDI, CID, DR and DS into the module's parameters, sends
 * the chosen command and shows the decoded reply. Anticollision fills the UID combo and the
 * module's UID table, RATS fills the ATS fields, and the module's advance then moves the command
 * radios on. Reset14443APage reaches the page through g_p14443APage.
 */
#include "pages/tab14443a.h"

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
#include "link/reply_groups.h"
#include "log/log.h"
#include "protocols/iso14443a/replies.h"
#include "protocols/iso14443a/requests.h"
#include "text/format_text.h"

namespace corvex::gui {

CTab14443A* g_p14443APage = nullptr;

namespace {

using namespace tab14443a;
namespace module = iso14443a;

// Command choice opens and closes only these five entry fields; FSCI, FWI, SFGI, the two support
// checkboxes and History are not listed, so they keep BuildLayout's disabled state and just show
// what an ATS said.
constexpr std::array<FieldControl, 5> kFieldControls = {{
    {kUid, module::kUidField},
    {kFsdi, module::kFsdiField},
    {kCid, module::kCidField},
    {kDr, module::kDrField},
    {kDs, module::kDsField},
}};

}  // namespace

CTab14443A::CTab14443A(QWidget* parent)
    : ProtocolPage(k14443APageResource, parent, module::CommandTable(), kCommandRadioIds,
                   kFieldControls, {kFullPower, kHalfPower, kSetProtocol, kExecute}) {
  BuildLayout();
  WireCommands();
  g_p14443APage = this;
}

CTab14443A::~CTab14443A() {
  // The global is cleared only while it still names this page, so destroying an older page never
  // clears a newer one.
  if (g_p14443APage == this) g_p14443APage = nullptr;
}

void CTab14443A::BuildLayout() {
  auto* uidRow = new QHBoxLayout;
  uidRow->addWidget(new QLabel("UID", this));
  uidRow->addWidget(Register(kUid, NewIdentifierCombo(this, 20)));
  uidRow->addWidget(Register(kUidCount, NewShortField(this, 2)));
  uidRow->addStretch(1);

  // What RATS asks for and what the ATS answers, beside each other.
  auto* ats = new QGridLayout;
  AddField(*ats, 0, 0, "FSDI", kFsdi, 1);
  AddField(*ats, 1, 0, "CID", kCid, 1);
  AddField(*ats, 2, 0, "DR", kDr, 1);
  AddField(*ats, 3, 0, "DS", kDs, 1);
  AddField(*ats, 0, 2, "FSCI", kFsci, 1);
  AddField(*ats, 1, 2, "FWI", kFwi, 1);
  AddField(*ats, 2, 2, "SFGI", kSfgi, 1);
  ats->addWidget(Register(kNadSupported, new QCheckBox("NAD supproted", this)), 3, 2, 1, 2);
  ats->addWidget(Register(kCidSupported, new QCheckBox("CID supported", this)), 4, 2, 1, 2);
  ats->addWidget(new QLabel("History", this), 5, 0);
  ats->addWidget(Register(kHistory, new QLineEdit(this)), 5, 1, 1, 3);
  ats->setColumnStretch(4, 1);

  auto* fields = new QVBoxLayout;
  fields->addLayout(uidRow);
  fields->addLayout(ats);
  LayOutPage(fields);

  // As the page's template has them: the UID list and every field wait for their command.
  for (const int id : {kUid, kUidCount, kFsdi, kCid, kFsci, kDr, kDs, kFwi, kSfgi, kNadSupported,
                       kCidSupported, kHistory}) {
    EnableControl(id, false);
  }
}

void CTab14443A::DoDataExchange(DataExchange& exchange) {
  // command_ is the index of the checked radio in the group starting at Anticollision; power_ is 0
  // for Full Power and 1 for Half Power, which OnSetProtocol turns into halfPower.
  exchange.Radio(kAnticollision, command_);
  exchange.Text(kUid, uid_);
  exchange.Text(kUidCount, uidCount_);
  exchange.Text(kFsdi, fsdi_);
  exchange.Text(kCid, cid_);
  exchange.Text(kFsci, fsci_);
  exchange.Text(kDr, dr_);
  exchange.Text(kDs, ds_);
  exchange.Text(kFwi, fwi_);
  exchange.Text(kSfgi, sfgi_);
  exchange.Radio(kFullPower, power_);
  exchange.Check(kNadSupported, nadSupported_);
  exchange.Check(kCidSupported, cidSupported_);
  exchange.Text(kHistory, history_);
}

void CTab14443A::OnSetProtocol() {
  UpdateData(true);
  Params14443A().halfPower = power_ == 1 ? 1 : 0;
  // The default special functions are shown only when the protocol set-up returns 0.
  if (SetProtocol14443A() == 0) ShowDefaultSpecialFunctions();
}

void CTab14443A::ResetButtons() { ResetCommands(ResetAdvance14443A()); }

void CTab14443A::CopyPageToParams() const {
  Iso14443AParams& params = Params14443A();
  params.uid = uid_;
  params.fsdi = fsdi_;
  params.cid = cid_;
  params.dr = dr_;
  params.ds = ds_;
}

void CTab14443A::OnExecute() {
  UpdateData(true);
  if (!ExecuteAllowed(ProtocolState14443A())) return;
  CopyPageToParams();
  std::string reply;
  // A failed send or a firmware error reply stops here, so the fields and buttons keep their
  // state.
  if (Send14443ACommand(command_, reply) != 0 || IsFirmwareErrorReply(reply)) return;
  std::size_t uidsFound = 0;
  // Only Anticollision yields a UID count; for every other command 0 goes to the module's advance.
  if (command_ == module::kAnticollision) uidsFound = ShowAnticollision(reply);
  if (command_ == module::kRats && !ShowAts(reply)) return;
  // The module may return no advance, and then the buttons stay as they are.
  if (const auto advance = CommandAdvance14443A(command_, uidsFound, reply)) {
    ApplyAdvance(*advance);
  }
  UpdateData(false);
}

std::size_t CTab14443A::ShowAnticollision(const std::string& reply) {
  module::Anticollision found = module::DecodeAnticollision(reply);
  // Each invalid-length UID the decoder counted gets its own error box.
  for (int invalid = 0; invalid < found.invalidLengths; ++invalid) {
    ShowError(kInvalidUidLengthMessage);
  }
  std::vector<std::string> uids;
  // The display strings are copied out before found.uids is moved into the UID table below.
  for (const module::UidEntry& entry : found.uids) uids.push_back(entry.display);
  ShowIdentifiers(kUid, uids);
  // With no UID found the combo text becomes empty and the count "0"; three UIDs give "3" with the
  // first one chosen.
  uid_ = uids.empty() ? std::string() : uids.front();
  uidCount_ = FormatText("%d", static_cast<int>(uids.size()));
  SetUidTable14443A(std::move(found.uids));
  UpdateData(false);
  return uids.size();
}

bool CTab14443A::ShowAts(const std::string& reply) {
  const module::RatsReply rats = module::DecodeRatsReply(reply);
  switch (rats.kind) {
    // A reply without the ATS group changes nothing shown but still lets the buttons advance.
    case module::RatsReply::Kind::kNoGroup:
      return true;
    // An unreadable reply stops the advance without a message; a too short one shows a box first.
    case module::RatsReply::Kind::kUnreadable:
      return false;
    case module::RatsReply::Kind::kShort:
      ShowError(kShortRatsReplyMessage);
      return false;
    case module::RatsReply::Kind::kAts:
      break;
  }
  const module::Ats& ats = rats.ats;
  // FSCI, History and the two support flags are always overwritten, unlike the four optional bytes
  // below.
  fsci_ = ats.fsci;
  // An interface byte the ATS lacks leaves what the page showed.
  for (const auto& [shown, value] : {std::pair{&ds_, &ats.ds}, std::pair{&dr_, &ats.dr},
                                     std::pair{&fwi_, &ats.fwi}, std::pair{&sfgi_, &ats.sfgi}}) {
    if (*value) *shown = **value;
  }
  cidSupported_ = ats.cidSupported;
  nadSupported_ = ats.nadSupported;
  history_ = ats.history;
  UpdateData(false);
  return true;
}

void Reset14443APage() {
  if (g_p14443APage != nullptr) g_p14443APage->ResetButtons();
}

}  // namespace corvex::gui
