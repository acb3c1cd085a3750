/*
 * Builds and runs the Test page: loading and running a test program, sending a typed command
 * string as is or raw, board echo and firmware version, an expert-mode switch and a Digitest
 * group. Most handlers first take the controls into the members with UpdateData(true), then pass
 * those values to the runner, shell or board functions, and show any result with
 * UpdateData(false). The Digitest controls and the sample number are hidden at construction and
 * again by HideExtras. Self Pace Demo stays hidden until a loaded program asks for self pace.
 * g_pTestPage lets HideTestPageExtras reach the live page.
 */
#include "pages/tabtest.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <array>
#include <optional>
#include <variant>

#include "dialog/data_exchange.h"
#include "digitest/digitest.h"
#include "program/program_loader.h"
#include "protocols/protocol_gate.h"
#include "reports/reports.h"
#include "runner/program_runner.h"
#include "runner/typed_command.h"
#include "script/program_store.h"
#include "shell/shell.h"

namespace corvex::gui {

// Set by the constructor and cleared by the destructor, but only while it still points to the page
// being destroyed.
CTabTest* g_pTestPage = nullptr;

namespace {

// What entering the page hides again; "Self Pace Demo" is left to the test program loader.
constexpr std::array kExtraIds = {
    kDigitestGroupId,   kSelectPatternId, kDigitestCancelId,    kErrorCountId,
    kErrorCountLabelId, kLinesPerSendId,  kLinesPerSendLabelId, kTimeoutId,
    kTimeoutLabelId,    kEchoId,          kSampleNumberLabelId, kSampleNumberId};

// Wide enough for a few digits, as the Digitest and sample fields hold.
QLineEdit* NewNumberField(QWidget* parent) {
  // The width of six zeros plus 14 pixels of margin.
  auto* field = new QLineEdit(parent);
  field->setFixedWidth(field->fontMetrics().horizontalAdvance("000000") + 14);
  return field;
}

}  // namespace

CTabTest::CTabTest(QWidget* parent) : Dialog(kTestPageResource, parent) {
  BuildLayout();
  WireControls();
  g_pTestPage = this;
}

CTabTest::~CTabTest() {
  if (g_pTestPage == this) g_pTestPage = nullptr;
}

void CTabTest::BuildLayout() {
  auto* programPath = Register(kProgramPathId, new QLineEdit(this));
  programPath->setReadOnly(true);
  auto* programRow = new QHBoxLayout;
  programRow->addWidget(new QLabel("Current Test Program ", this));
  programRow->addWidget(programPath, 1);

  auto* runRow = new QHBoxLayout;
  runRow->addWidget(Register(kNewTestProgramId, new QPushButton("New Test Program", this)));
  runRow->addWidget(Register(kRunTestProgramId, new QPushButton("Run TP", this)));
  runRow->addSpacing(16);
  runRow->addWidget(Register(kSampleNumberLabelId, new QLabel("Sample Number", this)));
  runRow->addWidget(Register(kSampleNumberId, NewNumberField(this)));
  runRow->addWidget(Register(kSelfPaceDemoId, new QCheckBox("Self Pace Demo", this)));
  runRow->addStretch(1);

  auto* sendRow = new QHBoxLayout;
  sendRow->addWidget(new QLabel("String to send:", this));
  sendRow->addWidget(Register(kStringToSendId, new QLineEdit(this)), 1);
  sendRow->addWidget(Register(kSendId, new QPushButton("Send", this)));
  sendRow->addWidget(Register(kSendRawId, new QPushButton("Send Raw", this)));

  auto* boardRow = new QHBoxLayout;
  boardRow->addWidget(
      Register(kGetFirmwareVersionId, new QPushButton("Get Firmware Version", this)));
  boardRow->addWidget(Register(kEchoId, new QCheckBox("Echo", this)));
  boardRow->addStretch(1);

  auto* digitest = Register(kDigitestGroupId, new QGroupBox("Digitest", this));
  auto* digitestGrid = new QGridLayout(digitest);
  digitestGrid->addWidget(Register(kSelectPatternId, new QPushButton("Select pattern", digitest)),
                          0, 0);
  digitestGrid->addWidget(Register(kDigitestCancelId, new QPushButton("Cancel", digitest)), 1, 0);
  digitestGrid->addWidget(Register(kErrorCountLabelId, new QLabel("Error count", digitest)), 0, 1);
  digitestGrid->addWidget(Register(kErrorCountId, NewNumberField(digitest)), 0, 2);
  digitestGrid->addWidget(Register(kTimeoutLabelId, new QLabel("Timeout", digitest)), 1, 1);
  digitestGrid->addWidget(Register(kTimeoutId, NewNumberField(digitest)), 1, 2);
  digitestGrid->addWidget(Register(kLinesPerSendLabelId, new QLabel("Send lines", digitest)), 2, 1);
  digitestGrid->addWidget(Register(kLinesPerSendId, NewNumberField(digitest)), 2, 2);
  digitestGrid->setColumnStretch(3, 1);

  auto* page = new QVBoxLayout(this);
  page->addLayout(programRow);
  page->addLayout(runRow);
  page->addSpacing(12);
  page->addLayout(sendRow);
  page->addWidget(
      Register(kExpertId, new QCheckBox("Expert - keep settings when switching protocols", this)));
  page->addLayout(boardRow);
  page->addWidget(digitest);
  page->addStretch(1);

  // The template creates these invisible.
  for (const int id : kExtraIds) ShowControl(id, false);
}

void CTabTest::WireControls() {
  OnClicked(kNewTestProgramId, &CTabTest::LoadTestProgram);
  OnClicked(kRunTestProgramId, &CTabTest::RunTestProgram);
  OnClicked(kSendId, &CTabTest::OnSend);
  OnClicked(kSendRawId, &CTabTest::OnSendRaw);
  OnClicked(kExpertId, &CTabTest::OnExpert);
  OnClicked(kEchoId, &CTabTest::OnEcho);
  OnClicked(kSelectPatternId, &CTabTest::RunDigitestPattern);
  OnClicked(kDigitestCancelId, &CTabTest::CancelDigitest);
  OnClicked(kGetFirmwareVersionId, &CTabTest::OnGetFirmwareVersion);
}

void CTabTest::DoDataExchange(DataExchange& exchange) {
  exchange.Check(kSelfPaceDemoId, selfPaceDemo_);
  exchange.Text(kProgramPathId, programPath_);
  exchange.Text(kStringToSendId, stringToSend_);
  exchange.Text(kSampleNumberId, sampleNumber_);
  exchange.Text(kTimeoutId, timeout_);
  exchange.Text(kLinesPerSendId, linesPerSend_);
  exchange.Text(kErrorCountId, errorCount_);
  exchange.Check(kExpertId, expert_);
  exchange.Check(kEchoId, echo_);
}

// Self Pace Demo appears only after LoadTestProgram finds a program that asks for self pace.
void CTabTest::OnInitDialog() { ShowControl(kSelfPaceDemoId, false); }

void CTabTest::HideExtras() {
  // Entries are taken into the members before the hiding and written back after it, so the members
  // and the controls agree.
  UpdateData(true);
  for (const int id : kExtraIds) ShowControl(id, false);
  UpdateData(false);
}

void CTabTest::ShowSampleNumber(int number) {
  // The member is updated along with the field, so a later UpdateData(false) shows this number and
  // not an older one.
  sampleNumber_ = std::to_string(number);
  SetItemText(kSampleNumberId, sampleNumber_);
}

void CTabTest::LoadTestProgram() {
  const std::string path = CurrentShell().ChooseFileToOpen(kProgramFileFilter);
  // An empty path from the chooser leaves the page and the loaded program as they were.
  if (path.empty()) return;
  UpdateData(true);
  programPath_ = path;
  // Self pace is cleared and its box hidden before loading, so no tick carries over from an
  // earlier program.
  selfPaceDemo_ = 0;
  UpdateData(false);
  ShowControl(kSelfPaceDemoId, false);
  corvex::LoadTestProgram(path);
  // Shown and ticked only when the program just loaded asks for self pace.
  if (Program().selfPace) {
    ShowControl(kSelfPaceDemoId);
    selfPaceDemo_ = 1;
    UpdateData(false);
  }
}

void CTabTest::RunTestProgram() {
  // A load that failed keeps no line either.
  if (Program().lines.empty()) {
    ShowMessage(kLoadProgramFirstMessage);
    return;
  }
  UpdateData(true);
  // Before anything is sent: a second station in this folder is told who holds the files.
  {
    // The braces bound the lifetime of reports, which lasts until the run call below has returned.
    const auto reports = ReportFilesHold::Take(Program());
    // A FileProblem in the returned variant stops the run before anything is sent, and its message
    // is shown.
    if (const auto* problem = std::get_if<FileProblem>(&reports)) {
      ShowMessage(problem->Message());
      return;
    }
    // The sample number goes as typed text, and the self-pace tick as a bool.
    corvex::RunTestProgram({sampleNumber_, selfPaceDemo_ != 0});
  }
  // The last box of the run hands the focus back to "Run TP", where Enter would start the run
  // again.
  setFocus();
}

void CTabTest::ShowDigitestSettings(const std::string& timeout, const std::string& lines) {
  UpdateData(true);
  timeout_ = timeout;
  linesPerSend_ = lines;
  UpdateData(false);
}

void CTabTest::RunDigitestPattern() {
  UpdateData(true);
  // An empty result means no pattern ran, and the error count keeps its earlier text.
  const std::optional<int> failures = SelectAndRunDigitest({timeout_, linesPerSend_});
  if (!failures) return;
  // A run that returns a count shows it as a decimal number.
  errorCount_ = std::to_string(*failures);
  UpdateData(false);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): OnClicked takes a member
void CTabTest::CancelDigitest() { corvex::CancelDigitest(); }

void CTabTest::OnSend() {
  UpdateData(true);
  // The string is passed exactly as typed; this page does no checking of its own.
  SendTypedCommand(stringToSend_);
}

void CTabTest::OnSendRaw() {
  UpdateData(true);
  SendTypedRawCommand(stringToSend_);
}

void CTabTest::OnExpert() {
  UpdateData(true);
  // The expert flag is passed as read from the check box.
  SetExpertModeFlag(expert_);
}

void CTabTest::OnEcho() {
  UpdateData(true);
  SwitchBoardEcho(echo_);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): OnClicked takes a member
void CTabTest::OnGetFirmwareVersion() { RequestFirmwareVersion(); }

void HideTestPageExtras() {
  if (g_pTestPage != nullptr) g_pTestPage->HideExtras();
}

}  // namespace corvex::gui
