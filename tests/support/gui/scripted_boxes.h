// Message boxes for GUI tests: recorded, and answered from a script (then with the first
// button), so that no test ever waits on a box.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/gui_shell.h"

namespace corvex::testing {

struct ShownBox {
  std::string text;
  std::string caption;
  BoxButtons buttons;
  std::optional<int> closeAfter;  // of an "Info" box that closes itself
};

class ScriptedBoxes final : public gui::BoxPresenter {
 public:
  BoxAnswer Present(const std::string& text, const std::string& caption,
                    BoxButtons buttons) override {
    return Answer({text, caption, buttons, std::nullopt});
  }

  BoxAnswer PresentInfo(const std::string& text, std::optional<int> closeAfter) override {
    return Answer({text, std::string(kInfoBoxCaption), BoxButtons::kOkCancel, closeAfter});
  }

  std::string ChooseFileToOpen(std::string_view filter) override {
    fileFilters.emplace_back(filter);
    return chosenFile;
  }

  [[nodiscard]] std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    texts.reserve(shown.size());
    for (const auto& box : shown) texts.push_back(box.text);
    return texts;
  }

  std::vector<ShownBox> shown;
  std::deque<BoxAnswer> answers;
  std::string chosenFile;                // what the file chooser returns ("": cancelled)
  std::vector<std::string> fileFilters;  // of the file choosers shown
  // Runs while each box is up, before it is answered: a real box's modal loop runs the event
  // loop, timers included, until the user closes it.
  std::function<void()> whileShown;

 private:
  BoxAnswer Answer(ShownBox box) {
    const BoxButtons buttons = box.buttons;
    shown.push_back(std::move(box));
    if (whileShown) whileShown();
    if (answers.empty()) return FirstButton(buttons);
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

}  // namespace corvex::testing
