// A GUI test of one protocol page against corvex-board: the board on a field of the test's
// choosing, the window open on the page, and what the page's clicks sent.
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main_window_fixture.h"
#include "tabs/page_kind.h"

namespace corvex::testing {

class ProtocolPageFixture : public MainWindowFixture {
 protected:
  ProtocolPageFixture(gui::PageKind kind, int executeId) : kind_(kind), executeId_(executeId) {}

  // Starts the board with the scenario `field`, opens the window and clicks the page's tab.
  // A board given fault options is used without the start-up search (the window goes straight
  // to COM3), so that the faults fall on the page's own exchanges from the first one on.
  void OpenOn(std::string_view field, std::vector<std::string> boardFaults = {});

  [[nodiscard]] gui::Dialog& Page() const;

  // Chooses the command of radio `radio`, then Execute.
  void Execute(int radio) const;

  // The ids of the controls among `ids` that are enabled.
  [[nodiscard]] std::set<int> Enabled(std::span<const int> ids) const;

  // The payloads sent after the start-up search and the first set-up (which ends with the
  // receive channel switched to AM).
  [[nodiscard]] std::vector<std::string> Commands() const;

 private:
  gui::PageKind kind_;
  int executeId_;
};

}  // namespace corvex::testing
