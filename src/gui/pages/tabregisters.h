// The "Registers" page: the reader chip's registers as hexadecimal fields, read from the chip,
// written back where changed, or reset to their defaults.
#pragma once

#include "dialog/dialog.h"
#include "registers/registers.h"

namespace corvex::gui {

inline constexpr int kRegistersPageResource = 136;

enum RegistersPageId : int {
  kChipStatusControlId = 1133,
  kIsoControlId = 1134,
  kIsoModeOption1Id = 1135,
  kIsoModeOption2Id = 1136,
  kTxTimerHighId = 1137,
  kTxTimerLowId = 1138,
  kTxPulseLengthControlId = 1139,
  kRxNoResponseWaitTimeId = 1140,
  kRxWaitTimeId = 1141,
  kModulatorControlId = 1142,
  kRxSpecialSettingsId = 1143,
  kRegulatorControlId = 1144,
  kIrqStatusId = 1145,
  kTestSettings1Id = 1147,
  kTestSettings2Id = 1148,
  kFifoStatusId = 1149,
  kTxLengthByte1Id = 1150,
  kTxLengthByte2Id = 1151,
  kOscillatorStatusId = 1152,
  kReadRegistersId = 1154,
  kFifoWaterLevelId = 1159,
  kLowFieldDetLevelId = 1160,
  kChipIdId = 1161,
  kTargetDetLevelId = 1162,
  kTargetProtocolId = 1163,
  kCollisionPositionId = 1166,
  kRssiLevelId = 1167,
  kWriteRegistersId = 1168,
  kSetRegisterDefaultsId = 1169,
  kChipIdLabelId = 2001,
};

// The edit of the register at `address`; 0 for an address without a field.
int RegisterEditId(unsigned address);

class CTabRegisters final : public Dialog {
  Q_OBJECT

 public:
  explicit CTabRegisters(QWidget* parent);
  ~CTabRegisters() override;

  // Read: the chip's registers into the fields.
  void ReadRegisters();

 protected:
  void DoDataExchange(DataExchange& exchange) override;
  void OnInitDialog() override;

 private:
  void BuildLayout();
  void WriteRegisters();
  void SetRegisterDefaults();

  // The field texts by register address.
  RegisterTable fields_;
};

// The one Registers page while it exists, else nullptr.
extern CTabRegisters* g_pRegistersPage;

// Called by the tab host each time the page is brought to the front, and by the status panel's
// switches while it is shown; does nothing while there is no Registers page.
void RefreshRegistersPage();

}  // namespace corvex::gui
