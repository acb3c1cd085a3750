// The "15693" page: ISO 15693 set-up, one command of the command table with its fields, and what
// the board answered to Inventory, the block reads and Get System Info. The module in
// protocols/iso15693/ builds and decodes; the page only fills it and shows what it returns.
#pragma once

#include <array>
#include <string>

#include "pages/protocol_page.h"

namespace corvex::gui {

inline constexpr int k15693PageResource = 129;

enum Page15693Id : int {
  kCustomCommandsId = 1012,
  kLockTwoBlocksId = 1013,
  kInventoryId = 1031,
  kDataCodingId = 1049,
  kDoubleSubCarrierId = 1056,
  kHighDataRateId = 1057,
  kSelectFlagId = 1059,
  kAddressedFlagId = 1060,
  kOptionFlagId = 1061,
  kDsfidId = 1062,
  kAfiId = 1063,
  kDataId = 1065,
  kNumberOfBlocksId = 1066,
  kFirstBlockId = 1067,
  kUidId = 1068,
  kSetProtocolId = 1071,
  kExecuteId = 1072,
  kUidCountId = 1106,
  kTagBlockCountId = 1126,
  kTagBlockSizeId = 1127,
  kInventoryListId = 1207,
  kFullPowerId = 1220,
  kHalfPowerId = 1221,
  kWriteTwoBlocksId = 1227,
};

// The command radios in command index order; the last two are the custom commands.
inline constexpr std::array<int, 17> kCommandRadioIds = {kInventoryId,
                                                         1032,
                                                         1033,
                                                         1034,
                                                         1035,
                                                         1037,
                                                         1038,
                                                         1039,
                                                         1040,
                                                         1041,
                                                         1042,
                                                         1043,
                                                         1044,
                                                         1046,
                                                         1047,
                                                         kWriteTwoBlocksId,
                                                         kLockTwoBlocksId};

// The page's own text.
inline constexpr std::string_view kSelectProtocolMessage = "Please, select Protocol";

class CTab15693 final : public ProtocolPage {
  Q_OBJECT

 public:
  explicit CTab15693(QWidget* parent);

 protected:
  void OnInitDialog() override;
  void DoDataExchange(DataExchange& exchange) override;

 private:
  void BuildLayout();
  void WireControls();

  void OnSetProtocol() override;
  // Inventory gives two flags other names, and takes its AFI only while it is present.
  void OnCommand() override;
  void OnSelectFlag();
  void OnCustomCommands();
  void OnExecute() override;
  void OnUidSelected();

  // Only the fields the selected command takes are open for entry.
  void EnableCommandFields();
  void CopyPageToParams() const;
  void ShowReply(const std::string& reply);
  void ShowInventory(const std::string& reply);
  void ShowBlocks(const std::string& reply);
  void ShowSystemInfo(const std::string& reply);

  int customCommandsShown_ = 0;
  std::string dataCoding_;
  int doubleSubCarrier_ = 0;
  int highDataRate_ = 0;
  int selectFlag_ = 0;
  int addressedFlag_ = 0;
  int optionFlag_ = 0;
  int power_ = 0;
  std::string uid_;
  std::string firstBlock_;
  std::string numberOfBlocks_;
  std::string data_;
  std::string dsfid_;
  std::string afi_;
  std::string uidCount_;
  std::string tagBlockCount_;
  std::string tagBlockSize_;
};

}  // namespace corvex::gui
