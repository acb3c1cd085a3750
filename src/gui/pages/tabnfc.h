// The "NFC-PP" page: NFC peer-to-peer as initiator or target, passive or active, at 106, 212 or
// 424 kbit/s. As initiator it finds, selects and activates a target (in one press with Connect,
// or step by step with Advanced) and sends messages and files; as target it polls its board on
// timer 1 and takes the messages and files that arrive, until something sets the chip up anew. The
// requests, the command sequence, the file transfer and the receiver are the core's
// (protocols/nfc/); the page fills them and shows what they report.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "dialog/dialog.h"
#include "protocols/command_table.h"
#include "protocols/nfc/session.h"
#include "protocols/nfc/transfer.h"

namespace corvex::gui {

inline constexpr int kNfcPageResource = 137;

namespace tabnfc {

enum Id : int {
  kSend = 1165,
  kSaveInLabel = 1164,
  kTestAntennaCoupling = 1173,
  kRetriesLabel = 1174,
  kRetries = 1175,
  kSizeLabel = 1176,
  kSize = 1177,
  kCouplingProgress = 1178,
  kTransferProgress = 1179,
  kAttribute = 1191,
  kWakeUp = 1192,
  kParameterSelection = 1193,
  kDataExchange = 1194,
  kDeselect = 1195,
  kRelease = 1196,
  kTarget = 1197,
  kPassive = 1198,
  kCid = 1200,
  kDid = 1202,
  kTransmitBitRate = 1203,
  kReceiveBitRate = 1204,
  kBufferLength = 1205,
  kGeneralByte = 1206,
  kNad = 1207,
  kData = 1208,
  kSetProtocol = 1209,
  kExecute = 1210,
  kBrowseFile = 1211,
  kFileToSend = 1212,
  kFileToSendLabel = 1213,
  kBrowseFolder = 1214,
  kSaveIn = 1215,
  kRate106 = 1216,
  kRate212 = 1217,
  kRate424 = 1218,
  kGenerate = 1219,
  kUid = 1223,
  kPolling = 1227,
  kSelect = 1273,
  kSdd = 1274,
  kUidCount = 1275,
  kSlots = 1276,
  kConnect = 1661,
  kConnectedIndicator = 1662,
  kTransmittingIndicator = 1663,
  kAdvanced = 1665,
  // The target's status field: the last file received, as written.
  kReceiveStatusLabel = 1666,
  kReceiveStatus = 1667,
};

// In command index order (nfc::Command).
inline constexpr std::array<int, 9> kCommandRadioIds = {
    kSdd,          kSelect,   kPolling, kAttribute, kWakeUp, kParameterSelection,
    kDataExchange, kDeselect, kRelease};
inline constexpr std::array<int, 3> kRateRadioIds = {kRate106, kRate212, kRate424};

// Kept hidden whatever the page does.
inline constexpr std::array<int, 6> kAntennaCouplingIds = {
    kTestAntennaCoupling, kRetriesLabel, kRetries, kSizeLabel, kSize, kCouplingProgress};

// The target's receive tick.
inline constexpr int kReceiveTimer = 1;
inline constexpr int kReceivePeriodMs = 20;

inline constexpr std::string_view kConnectCaption = "Connect";
inline constexpr std::string_view kDisconnectCaption = "Disconnect";
// What the indicators show; their colour is what they tell.
inline constexpr std::string_view kIndicatorText = "     ";

inline constexpr std::string_view kSelectFileMessage = "Select a file";

// The file chooser of "Browse" beside "File to Send".
inline constexpr std::string_view kSendFileFilter = "All Files (*.*)|*.*||";

}  // namespace tabnfc

class CTabNFC final : public Dialog {
  Q_OBJECT

 public:
  explicit CTabNFC(QWidget* parent);
  ~CTabNFC() override;

  // "Set Protocol".
  void OnSetNfcProtocol();
  // "Connect" and "Disconnect".
  void OnNfcConnect();
  // "Execute".
  void OnNfcExecute();

  // The tab host's notifications (see the free functions below).
  void PageEntered();
  void LeaveToIsoPage();
  void PrepareForFeliCa();

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  void OnTimer(int id) override;

 private:
  class TransferDisplay;

  void BuildLayout();
  void WireControls();

  void OnTarget();
  void OnPassive();
  void OnRate();
  void OnAdvanced();
  void OnGenerate();
  void OnUidChosen();
  void OnBrowseFile();
  void OnBrowseFolder();
  void OnSendFile();

  void FillNfcUidCombo();
  // Opens and closes the command radios and entries as the core's sequence says, and moves the
  // chosen command on.
  void ApplyAdvance(const CommandAdvance& advance);
  // A step of the command sequence, with the link state it leaves.
  void ShowStep(const nfc::SequenceStep& step);
  void CopyIntoParams() const;

  void StartReceiving();
  void StopReceiving();

  // The link is over (Disconnect, or the chip left NFC): the controls that need it close.
  void ShowLinkEnded();

  void RepaintIndicator(int id);
  void ShowProgress(int percent);
  void HideProgress();
  void ShowReceivedMessage(std::string_view text);
  void ShowReceivedFile(const NfcReceivedFile& file);

  int target_ = 0;
  int passive_ = 1;
  int rate_ = 0;
  int command_ = 0;
  std::string cid_ = "0123456789ABCDEF0123";
  std::string did_ = "01";
  std::string transmitBitRate_ = "00";
  std::string receiveBitRate_ = "00";
  std::string bufferLength_ = "FF";
  std::string generalByte_ = "0";
  std::string nad_ = "0";
  std::string slots_ = "00";
  int advanced_ = 0;
  std::string data_;
  std::string fileToSend_;
  std::string saveIn_;
  std::string uidCount_;
  std::string uid_;  // the selected UID: the drop-down's text

  std::unique_ptr<TransferDisplay> display_;
  NfcPortLink link_;
  // While the receive timer runs.
  std::unique_ptr<NfcReceiver> receiver_;
  int receiverChipSetUp_ = 0;  // ChipSetUpChanges when the receiver started
  bool ticking_ = false;
};

// The one NFC-PP page while it exists, else nullptr.
extern CTabNFC* g_pNfcPage;

// The tab host's hooks; each does nothing while there is no NFC-PP page.
// The page has become the current page.
void NfcPageEntered();
// An ISO 15693 or 14443 page is entered while the chip is set up for NFC.
void NfcLeaveToIsoPage();
// The FeliCa page is entered.
void NfcPrepareForFeliCa();

}  // namespace corvex::gui
