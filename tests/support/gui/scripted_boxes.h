// Message boxes for GUI tests: recorded, and answered from a script (then with the first
// button), so that no test ever waits on a box.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "shell/gui_shell.h"

namespace corvex::testing {

struct ShownBox {
  std::string text;
  std::string caption;
  BoxButtons buttons;
};

class ScriptedBoxes final : public gui::BoxPresenter {
 public:
  BoxAnswer Present(const std::string& text, const std::string& caption,
                    BoxButtons buttons) override {
    shown.push_back({text, caption, buttons});
    if (answers.empty()) return FirstButton(buttons);
    const BoxAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }

  [[nodiscard]] std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    texts.reserve(shown.size());
    for (const auto& box : shown) texts.push_back(box.text);
    return texts;
  }

  std::vector<ShownBox> shown;
  std::deque<BoxAnswer> answers;
};

}  // namespace corvex::testing
