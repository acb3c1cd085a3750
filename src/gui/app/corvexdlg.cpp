/*
 * Builds and runs the main window. The constructor calls BuildLayout, which creates each control
 * and registers it under its numeric id, and then WireControls, which connects buttons and menus
 * to handlers by those ids. OnInitDialog fills the tab host, picks the port (the named one, or by
 * searching) and starts any recording. Handlers call UpdateData(true) before they use the fields
 * that DoDataExchange pairs with controls, and UpdateData(false) after changing them, so the
 * controls and fields stay in step. The shell hooks ShowLogText, ShowPortList and
 * ShowSpecialFunctions push outside changes in the same way.
 */
#include "app/corvexdlg.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>
#include <memory>

#include "app/about_dialog.h"
#include "app/app_icons.h"
#include "app/explain_line_box.h"
#include "app/readable_palette.h"
#include "chip/chip_status.h"
#include "chip/special_functions.h"
#include "decode/trace_decoder.h"
#include "dialog/data_exchange.h"
#include "link/link.h"
#include "link/port_search.h"
#include "link/recording_link.h"
#include "log/log.h"
#include "tabs/mytabctrl.h"
#include "text/format_text.h"

namespace corvex::gui {

// Set in OnInitDialog and cleared by the destructor.
CCorvexDlg* g_pMainDlg = nullptr;

namespace {

// Tab captions in page order; OnInitDialog inserts them at indexes 0 to kPageCount - 1.
constexpr std::array<const char*, kPageCount> kTabTexts = {
    "15693", "14443A", "14443B", "FeliCa", "Find tags", "Registers", "NFC-PP", "Test"};
// Index-aligned with kIrqBoxIds, so the labels run from bit 0x80 (Tx) down to bit 0x01 (Coll.).
constexpr std::array<const char*, 8> kIrqLabels = {"Tx",     "Rx",      "FIFO",  "CRC",
                                                   "Parity", "Framing", "S/EOF", "Coll."};
// The ids under which each label is registered, index-aligned with kIrqLabels.
constexpr std::array<int, 8> kIrqLabelIds = {1263, 1264, 1265, 1266, 1267, 1268, 1269, 1270};
constexpr const char* kAboutMenuText = "&About Corvex...";
constexpr const char* kExplainLineMenuText = "Explain this line";
// OnExit sends this unframed before the window closes.
constexpr std::string_view kExitPayload = "00F";

// A status box: the program writes it, the user cannot.
QLineEdit* NewStatusBox(QWidget* parent) {
  // Disabled so that only the program fills it; the readable palette keeps its text legible.
  auto* box = new QLineEdit(parent);
  box->setEnabled(false);
  box->setAlignment(Qt::AlignCenter);
  // Wide enough for two characters plus 14 pixels of padding.
  box->setFixedWidth(box->fontMetrics().horizontalAdvance("00") + 14);
  return box;
}

}  // namespace

// Layout comes first because WireControls finds its controls by the ids that BuildLayout
// registers.
CCorvexDlg::CCorvexDlg(QWidget* parent) : Dialog(kMainDialogResource, parent) {
  BuildLayout();
  WireControls();
}

CCorvexDlg::~CCorvexDlg() {
  // Cleared only while it still names this window, so the global is never left pointing at a
  // destroyed dialog.
  if (g_pMainDlg == this) g_pMainDlg = nullptr;
}

void CCorvexDlg::BuildLayout() {
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  // Every page and panel below inherits it.
  setPalette(WithReadableDisabledText(palette()));

  // Kept as a typed pointer as well, because TabHost and the handlers need CMyTabCtrl members.
  tabHost_ = Register(kTabHostId, new CMyTabCtrl(this));

  auto* logPane = Register(kLogPaneId, new QPlainTextEdit(this));
  logPane->setLineWrapMode(QPlainTextEdit::NoWrap);
  logPane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab stops fall one timestamp plus two spaces apart, so text after a tab in a log line lines up
  // behind the time column.
  logPane->setTabStopDistance(logPane->fontMetrics().horizontalAdvance("00:00:00.000  "));

  auto* bottomRow = new QHBoxLayout;
  bottomRow->addWidget(Register(kClearLogId, new QPushButton("Clear Log", this)));
  bottomRow->addStretch(1);
  bottomRow->addWidget(Register(kExitId, new QPushButton("E&xit", this)));

  auto* left = new QVBoxLayout;
  // The stretch factors 3 and 2 give the tabs three fifths of the spare height and the log pane
  // two fifths.
  left->addWidget(tabHost_, 3);
  left->addWidget(logPane, 2);
  left->addLayout(bottomRow);

  auto* irqGroup = Register(kIrqGroupId, new QGroupBox("IRQ status", this));
  auto* irqGrid = new QGridLayout(irqGroup);
  // Eight boxes in two columns of four pairs. For example, bit 5 (Framing) goes to row 5 % 4 = 1
  // and column (5 / 4) * 2 = 2, with its box in column 3.
  for (std::size_t bit = 0; bit < kIrqBoxIds.size(); ++bit) {
    const int row = static_cast<int>(bit % 4);
    const int column = static_cast<int>(bit / 4) * 2;
    irqGrid->addWidget(Register(kIrqLabelIds.at(bit), new QLabel(kIrqLabels.at(bit), irqGroup)),
                       row, column);
    irqGrid->addWidget(Register(kIrqBoxIds.at(bit), NewStatusBox(irqGroup)), row, column + 1);
  }

  auto* fifoGroup = new QGroupBox("FIFO status", this);
  auto* fifoGrid = new QGridLayout(fifoGroup);
  fifoGrid->addWidget(new QLabel("Level", fifoGroup), 0, 0, 1, 2);
  fifoGrid->addWidget(new QLabel("High", fifoGroup), 1, 0);
  fifoGrid->addWidget(Register(kFifoHighId, NewStatusBox(fifoGroup)), 1, 1);
  fifoGrid->addWidget(new QLabel("Low", fifoGroup), 1, 2);
  fifoGrid->addWidget(Register(kFifoLowId, NewStatusBox(fifoGroup)), 1, 3);
  fifoGrid->addWidget(new QLabel(" # Full", fifoGroup), 2, 0, 1, 3);
  fifoGrid->addWidget(Register(kFifoCountId, NewStatusBox(fifoGroup)), 2, 3);

  auto* statusButtons = new QHBoxLayout;
  statusButtons->addWidget(Register(kUpdateId, new QPushButton("Update", this)));
  statusButtons->addWidget(Register(kResetFifoId, new QPushButton("Reset FIFO", this)));

  auto* specialGroup = new QGroupBox("Special functions", this);
  auto* specialColumn = new QVBoxLayout(specialGroup);
  specialColumn->addWidget(Register(kAgcOnId, new QCheckBox("AGC on", specialGroup)));
  specialColumn->addWidget(
      Register(kMainChannelAmId, new QCheckBox("Main channel AM", specialGroup)));
  // Created hidden; OnInitDialog sets its text and shows it.
  auto* enableBox = Register(kEnableChipId, new QCheckBox("Enable MXD5216", specialGroup));
  enableBox->hide();
  specialColumn->addWidget(enableBox);

  // Neither the port field nor Select Port accepts input here. The auto-detect button and the port
  // list stay registered but hidden, so ShowPortList can still fill the list.
  auto* portField = Register(kPortFieldId, new QLineEdit(this));
  portField->setEnabled(false);
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(portField, 1);
  portRow->addWidget(Register(kSelectPortId, new QPushButton("Select Port", this)));
  Control(kSelectPortId)->setEnabled(false);
  Register(kAutoDetectId, new QPushButton("ComPort Auto Detect (Silabs)", this))->hide();
  auto* portList = Register(kPortListId, new QComboBox(this));
  portList->hide();

  auto* picture = Register(kPictureId, new QLabel(this));
  picture->setPixmap(DecorationPicture().pixmap(96, 96));
  picture->setAlignment(Qt::AlignRight | Qt::AlignBottom);

  auto* right = new QVBoxLayout;
  right->addWidget(irqGroup);
  right->addWidget(fifoGroup);
  right->addLayout(statusButtons);
  right->addWidget(specialGroup);
  right->addLayout(portRow);
  right->addStretch(1);
  right->addWidget(picture);

  // The right column has stretch 0, so it keeps its natural width and the left column takes any
  // extra width.
  auto* columns = new QHBoxLayout(this);
  columns->addLayout(left, 1);
  columns->addLayout(right, 0);

  resize(kDefaultWindowSize);
}

void CCorvexDlg::WireControls() {
  // Each button id is tied to a member handler that runs on a click.
  OnClicked(kExitId, &CCorvexDlg::OnExit);
  OnClicked(kClearLogId, &CCorvexDlg::OnClearLog);
  OnClicked(kUpdateId, &CCorvexDlg::RefreshStatusPanel);
  OnClicked(kResetFifoId, &CCorvexDlg::OnResetFifo);
  OnClicked(kAgcOnId, &CCorvexDlg::OnAgcOn);
  OnClicked(kMainChannelAmId, &CCorvexDlg::OnMainChannelAm);
  OnClicked(kEnableChipId, &CCorvexDlg::OnEnableChip);

  // A custom menu policy lets ShowLogPaneMenu add its explain entry to the standard menu.
  auto* pane = ControlAs<QPlainTextEdit>(kLogPaneId);
  pane->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(pane, &QWidget::customContextMenuRequested, this, &CCorvexDlg::ShowLogPaneMenu);

  // Window managers own the title bar's menu; the About entry sits in the window's own menu.
  setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  addAction(separator);
  auto* about = new QAction(kAboutMenuText, this);
  connect(about, &QAction::triggered, this, &CCorvexDlg::ShowAboutBox);
  addAction(about);
}

void CCorvexDlg::DoDataExchange(DataExchange& exchange) {
  // The eight IRQ texts and the three FIFO texts pair with their boxes by index; the check states
  // are ints.
  exchange.Text(kLogPaneId, logText_);
  for (std::size_t bit = 0; bit < kIrqBoxIds.size(); ++bit) {
    exchange.Text(kIrqBoxIds.at(bit), irqTexts_.at(bit));
  }
  for (std::size_t box = 0; box < kFifoBoxIds.size(); ++box) {
    exchange.Text(kFifoBoxIds.at(box), fifoTexts_.at(box));
  }
  exchange.Check(kAgcOnId, agcState_);
  exchange.Check(kMainChannelAmId, amState_);
  exchange.Check(kEnableChipId, enableState_);
}

void CCorvexDlg::OnInitDialog() {
  setWindowIcon(ApplicationIcon());
  setWindowTitle(kMainCaption);
  // Tabs are inserted before Init so that Init finds all of them.
  for (int index = 0; index < kPageCount; ++index) {
    tabHost_->InsertItem(index, kTabTexts.at(static_cast<std::size_t>(index)));
  }
  tabHost_->Init();
  // Runs after the tab host's Init, so buttons on the tab pages are covered as well.
  DropDefaultButtons();
  // From here until destruction, other code can reach the window through the global.
  g_pMainDlg = this;
  ShowPortList();
  SetItemText(kEnableChipId, kEnableChipMessage);
  ShowControl(kEnableChipId);
  // A port named on the command line skips the search. A failed search is only logged with the
  // ports it tried, and the window still opens.
  if (namedPort_) {
    SetPortName(*namedPort_);
  } else if (AutoDetectPort() != kPortFound) {
    LogNotice(FormatText(kNoBoardFoundMessage, SearchedPortsText().c_str()));
  }
  // The recording starts only now, after the search's probes. An empty board identification is
  // passed as nullopt.
  if (recording_ != nullptr) {
    const std::string& board = FoundBoardIdentification();
    recording_->Start(board.empty() ? std::nullopt : std::optional<std::string>(board));
  }
  // Pushes every field, including the check states, into the controls.
  UpdateData(false);
}

// A dialog clicks its default button on Enter wherever the focus is, and it makes its first
// button, and each button that has had the focus, that default: Enter on the tab bar cleared the
// log pane. So no button of the window is ever a default button; keyPressEvent gives Enter to the
// focused button alone.
void CCorvexDlg::DropDefaultButtons() {
  for (QPushButton* button : findChildren<QPushButton*>()) {
    // The search is recursive, so this skips buttons whose top-level window differs, such as those
    // of an open explanation box parented here.
    if (button->window() == this) button->setAutoDefault(false);
  }
}

void CCorvexDlg::keyPressEvent(QKeyEvent* event) {
  // Keys other than Enter go to the base class. Enter clicks a focused push button and is
  // otherwise swallowed.
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
    Dialog::keyPressEvent(event);
    return;
  }
  if (auto* button = qobject_cast<QPushButton*>(focusWidget())) button->click();
}

void CCorvexDlg::ShowLogText(const std::string& text) {
  // Reading first keeps edits on screen from being overwritten by stale fields when
  // UpdateData(false) writes every field back.
  UpdateData(true);
  logText_ = text;
  UpdateData(false);
  // The scroll range of a text just set is not laid out yet; the cursor at its end is.
  auto* pane = ControlAs<QPlainTextEdit>(kLogPaneId);
  pane->moveCursor(QTextCursor::End);
  pane->ensureCursorVisible();
}

// The pane's own menu, and below it the entry that explains the line under the mouse (which
// need not be the line of the text cursor). `position` is in the pane's viewport.
void CCorvexDlg::ShowLogPaneMenu(const QPoint& position) {
  auto* pane = ControlAs<QPlainTextEdit>(kLogPaneId);
  // With NoWrap each block is one line, so the block number is the line index passed to
  // ExplainLogLine.
  const auto line = static_cast<std::size_t>(pane->cursorForPosition(position).blockNumber());
  std::optional<std::string> explanation =
      decode::ExplainLogLine(pane->toPlainText().toStdString(), line);
  // The standard menu belongs to the caller; the unique_ptr deletes it on return, together with
  // the entry and its connection.
  const std::unique_ptr<QMenu> menu(pane->createStandardContextMenu());
  menu->addSeparator();
  QAction* explain = menu->addAction(kExplainLineMenuText);
  explain->setEnabled(explanation.has_value());
  // Capturing explanation by reference is valid because exec blocks until the menu closes, before
  // the function returns.
  connect(explain, &QAction::triggered, this, [this, &explanation] {
    if (explanation) OpenExplainLineBox(std::move(*explanation), this);
  });
  menu->exec(pane->viewport()->mapToGlobal(position));
}

void CCorvexDlg::ShowPortList() {
  const PortList& ports = HiddenPortList();
  ClearCombo(kPortListId);
  // The hidden combo is refilled from scratch and then given the list's selection.
  for (const auto& name : ports.items) AddComboItem(kPortListId, name);
  SetComboSelection(kPortListId, ports.selected);
  // The port field cannot be edited, but it tells the user which port is in use.
  SetItemText(kPortFieldId, PortName());
}

// Both values are check states written through DoDataExchange.
void CCorvexDlg::ShowSpecialFunctions(int agcOn, int mainChannelAm) {
  agcState_ = agcOn;
  amState_ = mainChannelAm;
  UpdateData(false);
}

void CCorvexDlg::ShowAboutBox() {
  // Modal: returns once the About box is closed.
  CAboutDlg about(this);
  about.DoModal();
}

void CCorvexDlg::OnExit() {
  // The board is told first, then the close marker is logged and the controls are read, and only
  // then does accept close the window.
  SendCommand(kExitPayload, kUnframedMode);
  WriteLog(kLogCloseMarker, 0);
  UpdateData(true);
  accept();
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): OnClicked takes a member
void CCorvexDlg::OnClearLog() { ClearLog(); }

void CCorvexDlg::RefreshStatusPanel() {
  UpdateData(true);
  // Either part of the reading may be missing. Each box set is replaced only when read, and the
  // controls are rewritten only if something changed.
  const ChipStatusReading reading = ReadChipStatus();
  if (reading.irq) irqTexts_ = *reading.irq;
  if (reading.fifo) fifoTexts_ = *reading.fifo;
  if (reading.irq || reading.fifo) UpdateData(false);
}

// NOLINTNEXTLINE(readability-convert-member-functions-to-static): OnClicked takes a member
void CCorvexDlg::OnResetFifo() { ResetFifo(); }

void CCorvexDlg::OnAgcOn() {
  UpdateData(true);
  // The Registers page, if shown, is refreshed so that it reflects the switched function.
  SwitchAgc(agcState_);
  tabHost_->RefreshRegistersIfShown();
}

void CCorvexDlg::OnMainChannelAm() {
  UpdateData(true);
  SwitchMainChannelAm(amState_);
  tabHost_->RefreshRegistersIfShown();
}

void CCorvexDlg::OnEnableChip() {
  UpdateData(true);
  // Unlike the other switches, this one does not refresh the Registers page.
  SwitchChip(enableState_);
}

}  // namespace corvex::gui
