// The "FeliCa" page: FeliCa set-up at 212 or 424 kbit/s and Polling with a chosen number of time
// slots; each card that answers is listed by its IDm, with its PMm. Check and Update are kept
// hidden. The module in protocols/felica/ builds and decodes; the page fills it and shows what
// it returns.
#pragma once

#include <array>
#include <string>

#include "pages/protocol_page.h"

namespace corvex::gui {

inline constexpr int kFeliCaPageResource = 139;

namespace tabfelica {

enum Id : int {
  kPolling = 1228,
  kCheck = 1229,
  kUpdate = 1230,
  kFullPower = 1231,
  kHalfPower = 1232,
  kCardCount = 1233,
  kIdm = 1234,
  kRequestedData = 1235,
  kSetProtocol = 1236,
  kSpeed = 1237,
  kSlots = 1239,
  kPmm = 1240,
  kExecute = 1241,
};

// In command index order.
inline constexpr std::array<int, 3> kCommandRadioIds = {kPolling, kCheck, kUpdate};

// The speed list, as the page's template fills it.
inline constexpr std::array<std::string_view, 2> kSpeeds = {"212 kb/s", "424 kb/s"};

}  // namespace tabfelica

class CTabFeliCa final : public ProtocolPage {
  Q_OBJECT

 public:
  explicit CTabFeliCa(QWidget* parent);
  ~CTabFeliCa() override;

  // When the tab is shown: Polling alone, Check and Update hidden.
  void ResetButtons();

 protected:
  void DoDataExchange(DataExchange& exchange) override;

 private:
  void BuildLayout();

  void OnSetProtocol() override;
  void OnExecute() override;
  void OnIdmChosen();

  void ShowPolling(const std::string& reply);
  void ShowCard(std::size_t index);

  std::string cardCount_;
  std::string idm_;  // the combo's text: the card Check and Update address
  std::string pmm_;
  std::string requestedData_;
  std::string slots_ = "00";
  std::string speed_{tabfelica::kSpeeds[0]};
  int power_ = 0;
};

// The one FeliCa page while it exists, else nullptr.
extern CTabFeliCa* g_pFeliCaPage;

// Called by the tab host each time the page is shown; does nothing without the page.
void ResetFeliCaPage();

}  // namespace corvex::gui
