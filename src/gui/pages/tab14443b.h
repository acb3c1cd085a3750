// The "14443B" page: ISO 14443B set-up, Request, Wake up, Attrib and Halt, and what the ATQB of
// the card chosen in the PUPI list says. The module in protocols/iso14443b/ builds and decodes;
// the page fills it and shows what it returns.
#pragma once

#include <array>
#include <string>

#include "pages/protocol_page.h"

namespace corvex::gui {

inline constexpr int k14443BPageResource = 130;

namespace tab14443b {

enum Id : int {
  kRequest = 1170,
  kWakeUp = 1171,
  kHalt = 1172,
  kPupi = 1174,
  kAfi = 1175,
  kApplications = 1176,
  kBitRate = 1177,
  kMaxFrame = 1178,
  kProtocolType = 1179,
  kFwi = 1180,
  kAdc = 1181,
  kFo = 1182,
  kCardCount = 1183,
  kSetProtocol = 1184,
  kExecute = 1185,
  kAttrib = 1218,
  kTr0 = 1219,
  kTr1 = 1220,
  kEof = 1221,
  kFullPower = 1222,
  kHalfPower = 1223,
  kSof = 1224,
  kPcdToPicc = 1225,
  kPiccToPcd = 1226,
  kCid = 1228,
};

// In command index order.
inline constexpr std::array<int, 4> kCommandRadioIds = {kRequest, kWakeUp, kAttrib, kHalt};

}  // namespace tab14443b

class CTab14443B final : public ProtocolPage {
  Q_OBJECT

 public:
  explicit CTab14443B(QWidget* parent);
  ~CTab14443B() override;

  // When the tab is shown: only Request is offered, and chosen.
  void ResetButtons();

 protected:
  void DoDataExchange(DataExchange& exchange) override;

 private:
  void BuildLayout();

  void OnSetProtocol() override;
  void OnExecute() override;
  void OnPupiChosen();

  void CopyPageToParams() const;
  void ShowRequest(const std::string& reply);
  // The ATQB of table entry `index` in the fields.
  void ShowATQB(std::size_t index);

  std::string pupi_;  // the combo's text: the card Attrib and Halt address
  std::string cardCount_;
  std::string afi_;
  std::string applications_;
  std::string bitRate_;
  std::string maxFrame_ = "8";
  std::string protocolType_ = "1";
  std::string fwi_;
  std::string adc_;
  std::string fo_;
  int power_ = 0;
  std::string tr0_ = "0";
  std::string tr1_ = "0";
  int sof_ = 0;
  int eof_ = 0;
  std::string cid_ = "0";
  std::string pcdToPicc_ = "1";
  std::string piccToPcd_ = "1";
};

// The one 14443B page while it exists, else nullptr.
extern CTab14443B* g_p14443BPage;

// Called by the tab host each time the page is shown; does nothing without the page.
void Reset14443BPage();

}  // namespace corvex::gui
