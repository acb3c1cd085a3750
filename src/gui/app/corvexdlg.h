// The main window: the tab host, the log pane, the chip status panel and Exit.
#pragma once

#include <QPoint>
#include <QSize>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "dialog/dialog.h"

namespace corvex {
class RecordingLink;
}  // namespace corvex

namespace corvex::gui {

class CMyTabCtrl;

enum MainDialogId : int {
  kTabHostId = 1000,
  kSelectPortId = 1005,
  kExitId = 1006,
  kClearLogId = 1008,
  kLogPaneId = 1012,
  kAutoDetectId = 1015,
  kUpdateId = 1077,
  kIrqParityId = 1078,
  kIrqFramingId = 1079,
  kFifoHighId = 1080,
  kFifoLowId = 1081,
  kFifoCountId = 1083,
  kIrqSofId = 1084,
  kIrqCollisionId = 1085,
  kIrqTxId = 1086,
  kIrqRxId = 1087,
  kIrqFifoId = 1088,
  kIrqCrcId = 1089,
  kResetFifoId = 1117,
  kPortListId = 1120,
  kMainChannelAmId = 1208,
  kAgcOnId = 1209,
  kEnableChipId = 1214,
  kIrqGroupId = 1262,
  kPortFieldId = 1295,
  kPictureId = 150,
};

inline constexpr int kMainDialogResource = 102;
// With the window manager's frame (a title bar of up to 40 pixels) it fits a 1280x800 screen
// that loses 32 pixels to a panel.
inline constexpr QSize kDefaultWindowSize{1180, 720};
inline constexpr const char* kMainCaption = "MXD5230 EVM Control";
// Logged once when the start-up search has found no board, with the ports it tried
// (SearchedPortsText).
inline constexpr const char* kNoBoardFoundMessage = "No board found on %s";

// The IRQ status boxes from bit 0x80 down to bit 0x01, and the FIFO boxes High, Low, # Full.
inline constexpr std::array<int, 8> kIrqBoxIds = {kIrqTxId,  kIrqRxId,       kIrqFifoId,
                                                  kIrqCrcId, kIrqParityId,   kIrqFramingId,
                                                  kIrqSofId, kIrqCollisionId};
inline constexpr std::array<int, 3> kFifoBoxIds = {kFifoHighId, kFifoLowId, kFifoCountId};

class CCorvexDlg final : public Dialog {
  Q_OBJECT

 public:
  explicit CCorvexDlg(QWidget* parent = nullptr);
  ~CCorvexDlg() override;

  [[nodiscard]] CMyTabCtrl& TabHost() const { return *tabHost_; }

  // The start-up uses this port instead of searching for the board.
  void UsePort(std::string name) { namedPort_ = std::move(name); }

  // The start-up starts `recording` once the port is chosen, after the port search's probes.
  void RecordSession(RecordingLink* recording) { recording_ = recording; }

  // The shell's hooks.
  void ShowLogText(const std::string& text);
  void ShowPortList();
  void ShowSpecialFunctions(int agcOn, int mainChannelAm);

  void ShowAboutBox();

 protected:
  void OnInitDialog() override;
  void DoDataExchange(DataExchange& exchange) override;
  // Enter that no control took for itself: a focused button is clicked, nothing else happens.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void BuildLayout();
  void WireControls();
  void DropDefaultButtons();

  void ShowLogPaneMenu(const QPoint& position);

  void OnExit();
  void OnClearLog();
  void RefreshStatusPanel();
  void OnResetFifo();
  void OnAgcOn();
  void OnMainChannelAm();
  void OnEnableChip();

  CMyTabCtrl* tabHost_ = nullptr;
  std::string logText_;
  std::array<std::string, 8> irqTexts_;
  std::array<std::string, 3> fifoTexts_;
  int agcState_ = 0;
  int amState_ = 1;
  int enableState_ = 1;
  std::optional<std::string> namedPort_;
  RecordingLink* recording_ = nullptr;
};

// The one main window, from its start-up until it is destroyed.
extern CCorvexDlg* g_pMainDlg;

}  // namespace corvex::gui
