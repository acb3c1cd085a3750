// The "14443A" page: ISO 14443A set-up, the six Type A commands in their usual order, the UIDs
// Anticollision found and what the ATS says. The module in protocols/iso14443a/ builds, decodes
// and decides which command comes next; the page fills it and shows what it returns.
#pragma once

#include <array>
#include <string>

#include "pages/protocol_page.h"

namespace corvex::gui {

inline constexpr int k14443APageResource = 138;

namespace tab14443a {

enum Id : int {
  kAnticollision = 1191,
  kSelect = 1192,
  kHlta = 1193,
  kDeselect = 1194,
  kRats = 1195,
  kPps = 1196,
  kFullPower = 1197,
  kHalfPower = 1198,
  kSetProtocol = 1199,
  kUid = 1200,
  kUidCount = 1201,
  kFsdi = 1202,
  kCid = 1203,
  kFsci = 1204,
  kFwi = 1205,
  kSfgi = 1206,
  kDs = 1210,
  kDr = 1211,
  kExecute = 1212,
  kCidSupported = 1215,
  kNadSupported = 1216,
  kHistory = 1217,
};

// In command index order.
inline constexpr std::array<int, 6> kCommandRadioIds = {kAnticollision, kSelect, kHlta,
                                                        kDeselect,      kRats,   kPps};

}  // namespace tab14443a

class CTab14443A final : public ProtocolPage {
  Q_OBJECT

 public:
  explicit CTab14443A(QWidget* parent);
  ~CTab14443A() override;

  // When the tab is shown: the usual first commands offered, Anticollision chosen.
  void ResetButtons();

 protected:
  void DoDataExchange(DataExchange& exchange) override;

 private:
  void BuildLayout();

  void OnSetProtocol() override;
  void OnExecute() override;

  void CopyPageToParams() const;
  // Each returns the number of UIDs found, or whether the buttons may move on.
  std::size_t ShowAnticollision(const std::string& reply);
  bool ShowAts(const std::string& reply);

  std::string uid_;  // the combo's text: the UID Select sends
  std::string uidCount_;
  std::string fsdi_ = "1";
  std::string cid_ = "0";
  std::string fsci_;
  std::string dr_ = "0";
  std::string ds_ = "0";
  std::string fwi_;
  std::string sfgi_;
  int power_ = 0;
  int nadSupported_ = 0;
  int cidSupported_ = 0;
  std::string history_;
};

// The one 14443A page while it exists, else nullptr.
extern CTab14443A* g_p14443APage;

// Called by the tab host each time the page is shown; does nothing without the page.
void Reset14443APage();

}  // namespace corvex::gui
