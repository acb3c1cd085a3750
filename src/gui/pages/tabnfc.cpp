/*
 * Builds the NFC page: the mode box (Target, Passive, rate), the link buttons with two flag
 * indicators, nine command radios, the parameter fields, the file send and receive controls, and
 * the antenna coupling controls, which stay hidden. Each handler reads the controls into the
 * members with UpdateData(true), copies them into the shared NfcParams block, calls the core and
 * writes the members back. Which commands and fields are open follows the CommandAdvance values
 * the core returns. In target mode a timer drives a receiver, and TransferDisplay passes the
 * core's reports back to the page.
 */
#include "pages/tabnfc.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "chip/chip_set_up.h"
#include "dialog/data_exchange.h"
#include "dirdialog/dirdialog2.h"
#include "log/log.h"
#include "pages/protocol_page.h"
#include "protocols/nfc/connect.h"
#include "protocols/nfc/requests.h"
#include "protocols/nfc/session.h"
#include "shell/shell.h"
#include "text/format_text.h"

namespace corvex::gui {

// Set by the constructor; the destructor clears it only while it still points at that page.
CTabNFC* g_pNfcPage = nullptr;

namespace {

using namespace tabnfc;

const QColor kOffColour(255, 0, 0);
const QColor kOnColour(0, 255, 0);

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The controls of the sequence's field bits.
constexpr std::array<FieldControl, 5> kFieldControls = {{{kUid, nfc::kUidField},
                                                         {kSlots, nfc::kSlotsField},
                                                         {kData, nfc::kSendFields},
                                                         {kSend, nfc::kSendFields},
                                                         {kBrowseFile, nfc::kSendFields}}};

// A static text whose background shows a flag: green while it is set, red while it is clear.
// It reads the flag whenever it paints, so a repaint is all it takes to bring it up to date.
class FlagIndicator final : public QLabel {
 public:
  // flag is called on every paint, so it has to stay callable for as long as the indicator exists;
  // the width of four M's leaves colour showing around the text.
  FlagIndicator(int (*flag)(), QWidget* parent)
      : QLabel(ToQString(kIndicatorText), parent), flag_(flag) {
    setFrameShape(QFrame::Box);
    setMinimumWidth(fontMetrics().horizontalAdvance("MMMM"));
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    {
      // The painter sits in its own scope so that it is gone before QLabel paints: Qt lets only
      // one painter be active on a widget at a time.
      QPainter painter(this);
      // The colour goes down first, so that the label's text and frame are drawn over it.
      painter.fillRect(rect(), flag_() != 0 ? kOnColour : kOffColour);
    }
    QLabel::paintEvent(event);
  }

 private:
  int (*flag_)();
};

}  // namespace

// What the core's transfer and receiver report, shown on the page at once: the program's one
// thread is busy with them, so nothing waits for the next paint.
class CTabNFC::TransferDisplay final : public NfcTransferView {
 public:
  // Holds only a reference; the page owns this object through display_, so the page outlives it.
  explicit TransferDisplay(CTabNFC& page) : page_(page) {}

  void IndicatorsChanged() override {
    // Both indicators are repainted, since the core does not say which flag changed.
    page_.RepaintIndicator(kConnectedIndicator);
    page_.RepaintIndicator(kTransmittingIndicator);
  }
  void ProgressShown(int percent) override { page_.ShowProgress(percent); }
  void ProgressHidden() override { page_.HideProgress(); }
  void MessageReceived(std::string_view text) override { page_.ShowReceivedMessage(text); }
  void FileReceived(const NfcReceivedFile& file) override { page_.ShowReceivedFile(file); }
  // Already in the log.
  void ReceiveFailed(std::string_view message) override { ShowMessage(message); }

 private:
  CTabNFC& page_;
};

CTabNFC::CTabNFC(QWidget* parent)
    : Dialog(kNfcPageResource, parent), display_(std::make_unique<TransferDisplay>(*this)) {
  BuildLayout();
  WireControls();
  g_pNfcPage = this;
}

CTabNFC::~CTabNFC() {
  // A file still arriving is closed as it stands while the page can still show it.
  StopReceiving();
  // A pointer that already names another page is left as it is.
  if (g_pNfcPage == this) g_pNfcPage = nullptr;
}

void CTabNFC::BuildLayout() {
  auto* options = new QGroupBox("Mode", this);
  auto* optionGrid = new QGridLayout(options);
  optionGrid->addWidget(Register(kTarget, new QCheckBox("Target", options)), 0, 0);
  optionGrid->addWidget(Register(kPassive, new QCheckBox("Passive", options)), 1, 0);
  optionGrid->addWidget(Register(kRate106, new QRadioButton("106 kbs", options)), 0, 1);
  optionGrid->addWidget(Register(kRate212, new QRadioButton("212 kbs", options)), 1, 1);
  optionGrid->addWidget(Register(kRate424, new QRadioButton("424 kbs", options)), 2, 1);
  // The three rate radios form one group, so rate_ reads 0 for 106, 1 for 212 and 2 for 424 kbs.
  RegisterRadioGroup({kRateRadioIds.begin(), kRateRadioIds.end()});

  auto* link = new QGridLayout;
  link->addWidget(Register(kSetProtocol, new QPushButton("Set Protocol", this)), 0, 0);
  link->addWidget(Register(kConnect, new QPushButton(ToQString(kConnectCaption), this)), 1, 0);
  link->addWidget(new QLabel("Connected", this), 0, 1, Qt::AlignRight);
  link->addWidget(Register(kConnectedIndicator, new FlagIndicator(&NfcConnectedFlag, this)), 0, 2);
  link->addWidget(new QLabel("Transmitting", this), 1, 1, Qt::AlignRight);
  link->addWidget(Register(kTransmittingIndicator, new FlagIndicator(&NfcTransmittingFlag, this)),
                  1, 2);

  auto* commands = new QGroupBox("Commands", this);
  auto* commandColumn = new QVBoxLayout(commands);
  commandColumn->setSpacing(2);
  // One caption for each entry of kCommandRadioIds, in the same order; the loop below reads them
  // by the same index, so both have to hold nine entries.
  constexpr std::array<const char*, 9> kCommandCaptions = {"SDD",
                                                           "Select",
                                                           "Polling",
                                                           "Attribute",
                                                           "Wake up",
                                                           "Parameter Selection",
                                                           "Data Exch. Protocol",
                                                           "Deselect",
                                                           "Release"};
  for (std::size_t index = 0; index < kCommandRadioIds.size(); ++index) {
    commandColumn->addWidget(
        Register(kCommandRadioIds[index], new QRadioButton(kCommandCaptions[index], commands)));
  }
  RegisterRadioGroup({kCommandRadioIds.begin(), kCommandRadioIds.end()});

  auto* execute = new QHBoxLayout;
  execute->addWidget(Register(kExecute, new QPushButton("Execute", this)));
  execute->addWidget(Register(kAdvanced, new QCheckBox("Advanced", this)));
  execute->addStretch(1);

  auto* left = new QVBoxLayout;
  left->addWidget(options);
  left->addLayout(link);
  left->addWidget(commands);
  left->addLayout(execute);
  left->addStretch(1);

  auto* fields = new QGridLayout;
  // Puts the label in the given column and a short field of the given width in digits in the next
  // one.
  auto addField = [&](int row, int column, const char* label, int id, int digits) {
    fields->addWidget(new QLabel(label, this), row, column);
    fields->addWidget(Register(id, NewShortField(this, digits)), row, column + 1);
  };
  fields->addWidget(new QLabel("CID", this), 0, 0);
  fields->addWidget(Register(kCid, NewShortField(this, 20)), 0, 1, 1, 3);
  fields->addWidget(Register(kGenerate, new QPushButton("Generate", this)), 0, 4);
  addField(1, 0, "DID", kDid, 2);
  addField(1, 2, "NAD", kNad, 2);
  addField(2, 0, "Transmit Bit Rate", kTransmitBitRate, 6);
  addField(2, 2, "Receive Bit Rate", kReceiveBitRate, 6);
  addField(3, 0, "Buffer Length", kBufferLength, 2);
  addField(3, 2, "General Byte", kGeneralByte, 2);
  addField(4, 0, "Number of slots", kSlots, 2);
  fields->addWidget(new QLabel("UID", this), 5, 0);
  fields->addWidget(Register(kUid, NewIdentifierCombo(this, 26)), 5, 1, 1, 3);
  fields->addWidget(Register(kUidCount, NewShortField(this, 2)), 5, 4);
  fields->addWidget(new QLabel("Data", this), 6, 0);
  fields->addWidget(Register(kData, new QLineEdit(this)), 6, 1, 1, 4);
  // Column 5 takes the spare width, so the fields keep their sizes when the page grows.
  fields->setColumnStretch(5, 1);

  auto* transfer = new QGridLayout;
  transfer->addWidget(Register(kFileToSendLabel, new QLabel("File to Send", this)), 0, 0);
  transfer->addWidget(Register(kFileToSend, new QLineEdit(this)), 0, 1);
  transfer->addWidget(Register(kBrowseFile, new QPushButton("Browse", this)), 0, 2);
  transfer->addWidget(Register(kSend, new QPushButton("Send", this)), 0, 3);
  transfer->addWidget(Register(kSaveInLabel, new QLabel("Save in", this)), 1, 0);
  transfer->addWidget(Register(kSaveIn, new QLineEdit(this)), 1, 1);
  transfer->addWidget(Register(kBrowseFolder, new QPushButton("Browse", this)), 1, 2);
  transfer->addWidget(Register(kReceiveStatusLabel, new QLabel("Status", this)), 2, 0);
  auto* status = new QLineEdit(this);
  status->setReadOnly(true);
  transfer->addWidget(Register(kReceiveStatus, status), 2, 1, 1, 3);
  auto* progress = Register(kTransferProgress, new QProgressBar(this));
  // A range of 0 to 100 lets ShowProgress pass a percentage straight through.
  progress->setRange(0, 100);
  transfer->addWidget(progress, 3, 0, 1, 4);
  transfer->setColumnStretch(1, 1);

  auto* coupling = new QHBoxLayout;
  coupling->addWidget(
      Register(kTestAntennaCoupling, new QPushButton("Test antenna coupling", this)));
  coupling->addWidget(Register(kRetriesLabel, new QLabel("Retries", this)));
  coupling->addWidget(Register(kRetries, NewShortField(this, 3)));
  coupling->addWidget(Register(kSizeLabel, new QLabel("Size", this)));
  coupling->addWidget(Register(kSize, NewShortField(this, 5)));
  coupling->addWidget(Register(kCouplingProgress, new QProgressBar(this)));

  auto* right = new QVBoxLayout;
  right->addLayout(fields);
  right->addLayout(transfer);
  right->addLayout(coupling);
  right->addStretch(1);

  auto* page = new QHBoxLayout(this);
  page->addLayout(left);
  page->addLayout(right, 1);

  // As the page's template has them.
  for (const int id : kCommandRadioIds) EnableControl(id, false);
  // OnTarget opens Data, Send, File to Send and Browse once the page is an initiator;
  // CommandAdvance values open the rest as commands allow.
  for (const int id : {kDid, kTransmitBitRate, kReceiveBitRate, kBufferLength, kGeneralByte, kNad,
                       kData, kUid, kUidCount, kSlots, kFileToSend, kBrowseFile, kSend}) {
    EnableControl(id, false);
  }
  // The receive controls appear only in target mode (OnTarget), and the progress bar only while
  // ShowProgress shows a transfer.
  for (const int id : {kSaveInLabel, kSaveIn, kBrowseFolder, kReceiveStatusLabel, kReceiveStatus,
                       kTransferProgress}) {
    ShowControl(id, false);
  }
  // Nothing on the page shows these controls again; PrepareForFeliCa hides them once more.
  for (const int id : kAntennaCouplingIds) ShowControl(id, false);
}

void CTabNFC::WireControls() {
  OnClicked(kSetProtocol, &CTabNFC::OnSetNfcProtocol);
  OnClicked(kConnect, &CTabNFC::OnNfcConnect);
  OnClicked(kExecute, &CTabNFC::OnNfcExecute);
  OnClicked(kGenerate, &CTabNFC::OnGenerate);
  OnClicked(kTarget, &CTabNFC::OnTarget);
  OnClicked(kPassive, &CTabNFC::OnPassive);
  // All three rate radios share one handler, which looks at the whole group.
  for (const int id : kRateRadioIds) OnClicked(id, &CTabNFC::OnRate);
  OnClicked(kAdvanced, &CTabNFC::OnAdvanced);
  OnClicked(kBrowseFile, &CTabNFC::OnBrowseFile);
  OnClicked(kBrowseFolder, &CTabNFC::OnBrowseFolder);
  OnClicked(kSend, &CTabNFC::OnSendFile);
  // activated fires only on the user's own choice, not when FillNfcUidCombo refills the list.
  connect(ControlAs<QComboBox>(kUid), &QComboBox::activated, this, &CTabNFC::OnUidChosen);
  // The parameters and a running receiver follow what is typed.
  connect(ControlAs<QLineEdit>(kSaveIn), &QLineEdit::textEdited, this, [this](const QString& text) {
    NfcParams().folderName = text.toStdString();
    // saveIn_ is not changed here; it takes the typed text at the next UpdateData(true).
    if (receiver_) receiver_->SetFolder(NfcParams().folderName);
  });
}

void CTabNFC::DoDataExchange(DataExchange& exchange) {
  exchange.Check(kTarget, target_);
  exchange.Check(kPassive, passive_);
  exchange.Radio(kRate106, rate_);
  // command_ is the chosen radio's index in kCommandRadioIds, counted from SDD; OnTarget sets it
  // to -1 so that no command is chosen.
  exchange.Radio(kSdd, command_);
  exchange.Text(kCid, cid_);
  exchange.Text(kDid, did_);
  exchange.Text(kTransmitBitRate, transmitBitRate_);
  exchange.Text(kReceiveBitRate, receiveBitRate_);
  exchange.Text(kBufferLength, bufferLength_);
  exchange.Text(kGeneralByte, generalByte_);
  exchange.Text(kNad, nad_);
  exchange.Text(kSlots, slots_);
  exchange.Check(kAdvanced, advanced_);
  exchange.Text(kData, data_);
  exchange.Text(kFileToSend, fileToSend_);
  exchange.Text(kSaveIn, saveIn_);
  exchange.Text(kUidCount, uidCount_);
  exchange.Text(kUid, uid_);
}

// Reads the controls, stops any receiver and resumes the log pane before the set-up, and copies
// only the mode, the rate and the CID into the parameters.
void CTabNFC::OnSetNfcProtocol() {
  UpdateData(true);
  StopReceiving();
  ResumeLogPane();
  UpdateData(false);
  NfcParameterBlock& params = NfcParams();
  params.target = target_;
  params.passive = passive_;
  params.speed = rate_;
  params.cid = cid_;
  const int result = SetNfcProtocol();
  // Leaving NFC first, the set-up has ended any link the page showed.
  ShowLinkEnded();
  // A receiver is started only in target mode and only after a set-up that returned 0.
  if (result == 0 && target_ != 0) StartReceiving();
}

// Refills the UID combo from the core's table and picks the first entry: with two targets the
// combo shows both, uid_ becomes the first one's text and the count becomes "2".
void CTabNFC::FillNfcUidCombo() {
  const auto& uids = NfcUidTable();
  ClearCombo(kUid);
  for (const auto& entry : uids) AddComboItem(kUid, entry.display);
  SetComboSelection(kUid, 0);
  // With an empty table, uid_ is cleared and the count becomes "0".
  uid_ = uids.empty() ? std::string() : uids.front().display;
  uidCount_ = FormatText("%d", static_cast<int>(uids.size()));
}

void CTabNFC::OnNfcConnect() {
  UpdateData(true);
  // While a link is up, the button disconnects and does nothing more.
  if (NfcConnectedFlag() != 0) {
    DisconnectNfcTarget();
    ShowLinkEnded();
    return;
  }

  if (!NfcProtocolReady()) {
    // A protocol not set up yet is set up first, with the mode and rate now on the page.
    OnSetNfcProtocol();
    // A set-up that failed has said why.
    if (!NfcProtocolReady()) return;
  }
  // Only DID and the two bit rates are copied here; the other parameters keep what the set-up or
  // an earlier Execute left in them.
  NfcParameterBlock& params = NfcParams();
  params.did = did_;
  params.sendBitRate = transmitBitRate_;
  params.receiveBitRate = receiveBitRate_;
  // Failures have been shown, or are in the log.
  if (ConnectNfcTarget() != NfcConnectResult::kConnected) return;
  FillNfcUidCombo();
  RepaintIndicator(kConnectedIndicator);
  SetItemText(kConnect, kDisconnectCaption);
  // The advance the core returns for an active link decides which commands open next.
  ApplyAdvance(NfcLinkActivated());
  UpdateData(false);
}

// The indicator is always repainted; the rest runs only while the button offers Disconnect, so a
// call with no link shown changes nothing else.
void CTabNFC::ShowLinkEnded() {
  RepaintIndicator(kConnectedIndicator);
  if (ItemText(kConnect) != kDisconnectCaption) return;
  UpdateData(true);
  SetItemText(kConnect, kConnectCaption);
  ApplyAdvance(NfcLinkEnded());
  UpdateData(false);
}

// Copies every parameter field before an Execute; the file and folder names are set by their own
// handlers instead.
void CTabNFC::CopyIntoParams() const {
  NfcParameterBlock& params = NfcParams();
  params.target = target_;
  params.passive = passive_;
  params.speed = rate_;
  params.cid = cid_;
  params.did = did_;
  params.nad = nad_;
  params.sendBitRate = transmitBitRate_;
  params.receiveBitRate = receiveBitRate_;
  params.bufferLength = bufferLength_;
  params.generalByte = generalByte_;
  params.data = data_;
  params.uid = uid_;
  params.numberOfSlots = slots_;
}

void CTabNFC::OnNfcExecute() {
  UpdateData(true);
  if (!ExecuteAllowed(NfcProtocolState(), command_)) return;
  const bool advanced = advanced_ != 0;
  // A command the core will not run with this Advanced setting is neither copied nor sent.
  if (!NfcCommandExecutes(command_, advanced)) return;
  CopyIntoParams();
  const auto step = ExecuteNfcCommand(command_, advanced);
  // An empty result means nothing changed that the page has to show.
  if (!step) return;
  // The combo is refilled before the advance is applied, so a step that lists targets shows them
  // at once.
  if (step->targetsListed) FillNfcUidCombo();
  ShowStep(*step);
  UpdateData(false);
}

void CTabNFC::ShowStep(const nfc::SequenceStep& step) {
  ApplyAdvance(step.advance);
  if (step.link == nfc::LinkChange::kNone) return;
  RepaintIndicator(kConnectedIndicator);
  // The button offers what pressing it would do.
  SetItemText(kConnect,
              step.link == nfc::LinkChange::kActivated ? kDisconnectCaption : kConnectCaption);
}

void CTabNFC::ApplyAdvance(const CommandAdvance& advance) {
  // Every advance is applied to the same radios and field map, so a CommandAdvance opens and
  // closes the same controls each time.
  ApplyCommandAdvance(*this, advance, kCommandRadioIds, kFieldControls, command_);
}

void CTabNFC::OnTarget() {
  UpdateData(true);
  // Every command is closed first; only an initiator then gets its first command back.
  ApplyAdvance(ClosedNfcCommands());
  const bool target = target_ != 0;
  if (target) {
    EnableControl(kData, false);
    for (const int id : {kFileToSendLabel, kFileToSend, kBrowseFile, kSend}) ShowControl(id, false);
    for (const int id :
         {kSaveInLabel, kSaveIn, kBrowseFolder, kReceiveStatusLabel, kReceiveStatus}) {
      ShowControl(id);
      EnableControl(id);
    }
    // A target sends no commands of its own, so none is left chosen.
    command_ = -1;
  } else {
    for (const int id : {kData, kSend, kFileToSend, kBrowseFile}) {
      EnableControl(id);
      ShowControl(id);
    }
    ShowControl(kFileToSendLabel);
    for (const int id :
         {kSaveInLabel, kSaveIn, kBrowseFolder, kReceiveStatusLabel, kReceiveStatus}) {
      ShowControl(id, false);
    }
  }
  HideProgress();
  // In target mode the passive box, the rates and Connect are closed, so the set-up's mode cannot
  // change while the page waits as a target.
  EnableControl(kPassive, !target);
  for (const int id : kRateRadioIds) EnableControl(id, !target);
  EnableControl(kConnect, !target);
  if (!target) ApplyAdvance(FirstNfcCommand(passive_, rate_));
  UpdateData(false);
}

void CTabNFC::OnPassive() {
  UpdateData(true);
  // Closing every command first leaves only the first command open for the new mode and rate.
  ApplyAdvance(ClosedNfcCommands());
  ApplyAdvance(FirstNfcCommand(passive_, rate_));
  UpdateData(false);
}

void CTabNFC::OnRate() {
  UpdateData(true);
  // The rate decides the first command only in passive mode.
  if (passive_ != 0) OnPassive();
}

void CTabNFC::OnAdvanced() {
  UpdateData(true);
  // The advance depends on the box's new state and on the command now chosen.
  ApplyAdvance(NfcAdvancedToggled(advanced_ != 0, command_));
  UpdateData(false);
}

void CTabNFC::OnGenerate() {
  UpdateData(true);
  // GenerateCid writes the new CID into NfcParams, and the field is filled from there.
  GenerateCid();
  cid_ = NfcParams().cid;
  UpdateData(false);
}

void CTabNFC::OnUidChosen() {
  UpdateData(true);
  const int chosen = ComboSelection(kUid);
  // An index below 0 means nothing is chosen; a text that matches no entry in the UID table leaves
  // uid_ as it was.
  if (chosen >= 0) {
    const std::string text = ComboItemText(kUid, chosen);
    if (std::ranges::any_of(NfcUidTable(),
                            [&](const auto& entry) { return entry.display == text; })) {
      uid_ = text;
    }
  }
  UpdateData(false);
}

void CTabNFC::OnBrowseFile() {
  // The file dialog runs before the controls are read; an empty path means it was cancelled, and
  // nothing changes.
  const std::string path = CurrentShell().ChooseFileToOpen(kSendFileFilter);
  UpdateData(true);
  if (!path.empty()) {
    fileToSend_ = path;
    NfcParams().fileName = path;
  }
  UpdateData(false);
}

void CTabNFC::OnBrowseFolder() {
  CDirDialog2 chooser;
  const int chosen = chooser.DoBrowse();
  UpdateData(true);
  // Only a result of 1 takes the chosen folder; otherwise the typed text is kept, but it is still
  // passed to the parameters and to a running receiver.
  if (chosen == 1) saveIn_ = chooser.selectedPath;
  NfcParams().folderName = saveIn_;
  if (receiver_) receiver_->SetFolder(saveIn_);
  UpdateData(false);
}

void CTabNFC::OnSendFile() {
  UpdateData(true);
  if (fileToSend_.empty()) {
    ShowError(kSelectFileMessage);
    return;
  }
  NfcParams().fileName = fileToSend_;
  // The summary lines in the log say how the transfer went.
  std::string status;
  // Only a file that could not be opened gets a box of its own.
  if (SendNfcFile(NfcParams().fileName, *display_, status) == kNfcFileNotOpened) {
    ShowMessage(std::string(nfc::kCanNotOpenMessage) + fileToSend_);
  }
}

void CTabNFC::StartReceiving() {
  // Received files would only be refused one by one: say so while the user can still choose.
  if (const auto problem = ReceiveFolderProblem(NfcParams().folderName)) ShowError(*problem);
  receiver_ = std::make_unique<NfcReceiver>(*display_, link_, NfcParams().folderName);
  // OnTimer compares later counts with this one to find out whether the chip has been set up again
  // since.
  receiverChipSetUp_ = ChipSetUpChanges();
  SetTimer(kReceiveTimer, kReceivePeriodMs);
}

void CTabNFC::StopReceiving() {
  // The timer is killed before the receiver goes, so no tick arrives between the two steps.
  KillTimer(kReceiveTimer);
  receiver_.reset();
}

void CTabNFC::OnTimer(int id) {
  // Other timers, and ticks after the receiver is gone, are ignored.
  if (id != kReceiveTimer || !receiver_) return;
  // A box shown during a tick (a refused answer) runs the event loop, and with it this timer:
  // one tick at a time.
  if (ticking_) return;
  // Another page, a program or the register editor has set the chip up for something else
  // since; the board no longer listens as a target. Only showing another page leaves it be.
  if (ChipSetUpChanges() != receiverChipSetUp_) {
    StopReceiving();
    return;
  }
  ticking_ = true;
  receiver_->Tick();
  ticking_ = false;
}

void CTabNFC::RepaintIndicator(int id) {
  // The text is set again and the label is repainted at once, because FlagIndicator reads its flag
  // only while it paints.
  SetItemText(id, kIndicatorText);
  Control(id)->repaint();
}

void CTabNFC::ShowProgress(int percent) {
  ShowControl(kTransferProgress);
  // repaint() paints before returning, so the bar moves while the core keeps the thread busy.
  SetProgressPosition(kTransferProgress, percent);
  Control(kTransferProgress)->repaint();
}

void CTabNFC::HideProgress() { ShowControl(kTransferProgress, false); }

void CTabNFC::ShowReceivedMessage(std::string_view text) {
  // Only the Data control is set, without UpdateData(false), so edits not yet read from the other
  // controls stay as they are.
  data_ = text;
  SetItemText(kData, data_);
}

void CTabNFC::ShowReceivedFile(const NfcReceivedFile& file) {
  SetItemText(kReceiveStatus, NfcReceivedFileText(file));
}

void CTabNFC::PageEntered() {
  RepaintIndicator(kConnectedIndicator);
  // The indicator is repainted first, since its flag may have changed while another page was
  // shown.
  UpdateData(true);
  // A test program's "dir_name" may have chosen another folder since.
  saveIn_ = NfcParams().folderName;
  UpdateData(false);
}

void CTabNFC::LeaveToIsoPage() {
  // The core leaves NFC first; the page then shows the link as ended.
  LeaveNfcForIsoPage();
  ShowLinkEnded();
}

void CTabNFC::PrepareForFeliCa() {
  // Data, Send and Browse are closed and the coupling controls and progress bar hidden before the
  // core leaves NFC.
  for (const int id : {kData, kSend, kBrowseFile}) EnableControl(id, false);
  for (const int id : kAntennaCouplingIds) ShowControl(id, false);
  HideProgress();
  LeaveNfcForFeliCa();
  ShowLinkEnded();
}

void NfcPageEntered() {
  // Each of these hooks does nothing while there is no NFC page.
  if (g_pNfcPage != nullptr) g_pNfcPage->PageEntered();
}

void NfcLeaveToIsoPage() {
  if (g_pNfcPage != nullptr) g_pNfcPage->LeaveToIsoPage();
}

void NfcPrepareForFeliCa() {
  if (g_pNfcPage != nullptr) g_pNfcPage->PrepareForFeliCa();
}

}  // namespace corvex::gui
