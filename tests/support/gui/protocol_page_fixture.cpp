/*
 * Drives one protocol page in a GUI test: OpenOn writes the scenario into the test directory,
 * starts the board on it, opens the window and selects the page, after which Execute, Enabled and
 * Commands act on that page. Commands trims the recorded payloads to those after the first set-up.
 */
#include "protocol_page_fixture.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <utility>

#include "chip/special_functions.h"

namespace corvex::testing {

void ProtocolPageFixture::OpenOn(std::string_view field, std::vector<std::string> boardFaults) {
  const auto scenario = dir.Path() / "field.json";
  std::ofstream(scenario) << field;
  // Taken before the insert below, which leaves the vector never empty.
  const bool faulty = !boardFaults.empty();
  // The scenario option goes in front of any fault options, so the board always gets the file just
  // written.
  boardFaults.insert(boardFaults.begin(), {"--scenario", scenario.string()});
  StartBoard(3, std::move(boardFaults));
  OpenMainWindow(faulty ? std::optional<std::string>("COM3") : std::nullopt);
  ClickTab(gui::PageIndex(kind_));
}

gui::Dialog& ProtocolPageFixture::Page() const { return PageAt(gui::PageIndex(kind_)); }

void ProtocolPageFixture::Execute(int radio) const {
  Click(Page(), radio);
  Click(Page(), executeId_);
}

std::set<int> ProtocolPageFixture::Enabled(std::span<const int> ids) const {
  std::set<int> enabled;
  for (const int id : ids) {
    if (Page().IsControlEnabled(id)) enabled.insert(id);
  }
  return enabled;
}

std::vector<std::string> ProtocolPageFixture::Commands() const {
  const std::vector<std::string> payloads = PayloadsAfterSearch();
  // If the AM payload never went out, every payload is returned; otherwise only those after its
  // first occurrence, e.g. [A, AM, B, C] gives [B, C].
  const auto setUpEnd = std::ranges::find(payloads, kMainChannelAmPayload);
  if (setUpEnd == payloads.end()) return payloads;
  return {setUpEnd + 1, payloads.end()};
}

}  // namespace corvex::testing
