// The Test page: test programs, a command typed by the user, the board's firmware version and
// echo, the program-wide expert mode, and the Digitest controls (kept hidden).
#pragma once

#include <string>
#include <string_view>

#include "dialog/dialog.h"

namespace corvex::gui {

inline constexpr int kTestPageResource = 131;
inline constexpr std::string_view kLoadProgramFirstMessage = "Load a test program first";

enum TestPageId : int {
  kGetFirmwareVersionId = 1011,
  kNewTestProgramId = 1501,
  kProgramPathId = 1502,
  kRunTestProgramId = 1503,
  kSampleNumberLabelId = 1504,
  kSampleNumberId = 1505,
  kSelfPaceDemoId = 1506,
  kStringToSendId = 1507,
  kSendId = 1508,
  kSendRawId = 1509,
  kEchoId = 1510,
  kExpertId = 1511,
  kDigitestGroupId = 1520,
  kSelectPatternId = 1521,
  kDigitestCancelId = 1522,
  kErrorCountId = 1523,
  kErrorCountLabelId = 1524,
  kLinesPerSendId = 1525,
  kLinesPerSendLabelId = 1526,
  kTimeoutId = 1527,
  kTimeoutLabelId = 1528,
};

class CTabTest final : public Dialog {
  Q_OBJECT

 public:
  explicit CTabTest(QWidget* parent);
  ~CTabTest() override;

  // Hides the Digitest group, "Echo" and "Sample Number", keeping what they hold.
  void HideExtras();

  // The "Sample Number" field shows this number (test programs set it as they load and run).
  void ShowSampleNumber(int number);

  // The Digitest "Timeout" and "Send lines" fields show these texts ("digiset" sets them).
  void ShowDigitestSettings(const std::string& timeout, const std::string& lines);

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  void OnInitDialog() override;

 private:
  void BuildLayout();
  void WireControls();

  void LoadTestProgram();
  void RunTestProgram();
  void RunDigitestPattern();
  void CancelDigitest();
  void OnSend();
  void OnSendRaw();
  void OnExpert();
  void OnEcho();
  void OnGetFirmwareVersion();

  int selfPaceDemo_ = 0;
  std::string programPath_;
  std::string stringToSend_;
  std::string sampleNumber_;
  std::string timeout_ = "1";
  std::string linesPerSend_ = "4";
  std::string errorCount_;
  int expert_ = 0;
  int echo_ = 0;
};

// The one Test page while it exists, else nullptr.
extern CTabTest* g_pTestPage;

// Called by the tab host each time the Test page is brought to the front; does nothing while
// there is no Test page.
void HideTestPageExtras();

}  // namespace corvex::gui
