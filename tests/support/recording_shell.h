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
  std::optional<int> closeAfter;  // of an "Info" box that closes itself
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
    return Answer({text, caption, buttons, std::nullopt});
  }

  BoxAnswer ShowInfoBox(const std::string& text, std::optional<int> closeAfter) override {
    return Answer({text, std::string(kInfoBoxCaption), BoxButtons::kOkCancel, closeAfter});
  }

  Desktop* OpenDesktop(std::string& whyNot) override {
    if (desktop == nullptr) whyNot = "no desktop in this test";
    return desktop;
  }

  void ShowSampleNumber(int number) override { sampleNumbers.push_back(number); }

  std::string ChooseFileToOpen(std::string_view filter) override {
    fileFilters.emplace_back(filter);
    return chosenFile;
  }

  void ShowDigitestSettings(const std::string& timeout, const std::string& lines) override {
    digitestSettings = {timeout, lines};
  }

  void ShowLogPane(const std::string& text) override {
    paneText = text;
    ++paneUpdates;
  }

  void PortListChanged() override { ++portListChanges; }

  void ShowSpecialFunctions(int agcOn, int mainChannelAm) override {
    specialFunctions = {agcOn, mainChannelAm};
  }

  void PatternsCompared(std::string_view path, int compared, int total) override {
    patternsCompared.push_back(std::string(path) + ' ' + std::to_string(compared) + " of " +
                               std::to_string(total));
  }

  void ProgramLineStarted(std::string_view path, int lineNumber) override {
    linesStarted.push_back(std::string(path) + ':' + std::to_string(lineNumber));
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
  Desktop* desktop = nullptr;      // what demonstration programs click into
  std::vector<int> sampleNumbers;  // shown in the "Sample Number" field, in order
  std::string chosenFile;          // every file chooser's answer ("" cancels)
  std::vector<std::string> fileFilters;
  std::optional<std::pair<std::string, std::string>> digitestSettings;  // timeout, lines
  std::string paneText;
  int paneUpdates = 0;
  int portListChanges = 0;
  std::optional<std::pair<int, int>> specialFunctions;  // AGC on, main channel AM
  std::vector<std::string> patternsCompared;            // "PATH COMPARED of TOTAL", in order
  std::vector<std::string> linesStarted;                // "PATH:LINE", in order

 private:
  BoxAnswer Answer(RecordedBox box) {
    const BoxButtons buttons = box.buttons;
    boxes.push_back(std::move(box));
    if (!answers.empty()) {
      const BoxAnswer answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return FirstButton(buttons);
  }
};

}  // namespace corvex::testing
