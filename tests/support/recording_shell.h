// A shell for tests: records every message box and pane update, and answers boxes from a
// script (OK, or Yes, once the script is used up).
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/shell.h"

namespace corvex::testing {

struct RecordedBox {
  std::string text;
  std::string caption;
  BoxButtons buttons;
};

class RecordingShell final : public Shell {
 public:
  RecordingShell() { InstallShell(this); }
  RecordingShell(const RecordingShell&) = delete;
  RecordingShell& operator=(const RecordingShell&) = delete;
  ~RecordingShell() override { InstallShell(nullptr); }

  [[nodiscard]] std::string ApplicationName() const override { return "corvex"; }

  BoxAnswer ShowMessageBox(const std::string& text, const std::string& caption,
                           BoxButtons buttons) override {
    boxes.push_back({text, caption, buttons});
    if (!answers.empty()) {
      const BoxAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return FirstButton(buttons);
  }

  void ShowLogPane(const std::string& text) override {
    paneText = text;
    ++paneUpdates;
  }

  void PortListChanged() override { ++portListChanges; }

  void ShowSpecialFunctions(int agcOn, int mainChannelAm) override {
    specialFunctions = {agcOn, mainChannelAm};
  }

  // The texts of the boxes shown so far, in order.
  [[nodiscard]] std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    texts.reserve(boxes.size());
    for (const auto& box : boxes) texts.push_back(box.text);
    return texts;
  }

  std::vector<RecordedBox> boxes;
  std::deque<BoxAnswer> answers;
  std::string paneText;
  int paneUpdates = 0;
  int portListChanges = 0;
  std::optional<std::pair<int, int>> specialFunctions;  // AGC on, main channel AM
};

}  // namespace corvex::testing
