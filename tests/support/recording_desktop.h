// A desktop for tests: one window (or none) where the test puts it, a pointer that goes where
// it is sent, and every move and click recorded.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/desktop.h"

namespace corvex::testing {

class RecordingDesktop final : public Desktop {
 public:
  std::optional<ScreenPoint> FindWindow(const std::string& title) override {
    const auto found = windows.find(title);
    if (found == windows.end()) return std::nullopt;
    return found->second;
  }
  std::optional<ScreenPoint> PointerPosition() override { return pointer; }
  void MovePointer(ScreenPoint position) override {
    moves.push_back(position);
    pointer = position;
  }
  void ClickLeft() override {
    if (pointer) clicks.push_back(*pointer);
  }

  std::map<std::string, ScreenPoint> windows;  // title: top-left corner
  std::optional<ScreenPoint> pointer = ScreenPoint{0, 0};
  std::vector<ScreenPoint> moves;
  std::vector<ScreenPoint> clicks;
};

}  // namespace corvex::testing
