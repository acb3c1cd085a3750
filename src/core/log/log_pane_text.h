// The text the log pane shows, kept apart from any widget so that its limits can be tested.
#pragma once

#include <string>
#include <string_view>

namespace corvex {

class LogPaneTextModel {
 public:
  // The pane is trimmed once it counts more than kMaxLines lines, by its kDroppedLines oldest.
  static constexpr int kMaxLines = 100;
  static constexpr int kDroppedLines = 13;

  // Lines as a multi-line edit counts them: one more than its line feeds, so an empty text, or
  // one whose last line ends with CR LF, still has a (last, empty) line.
  static int CountLines(std::string_view text);

  // Adds one pane line (it ends with its own CR LF and may hold more CR LF pairs). The pane is
  // counted and trimmed before the line goes in, so the trim never removes the line just added.
  void Add(std::string_view line);

  // The "Clear Log" button: the pane shows a single blank until the next line replaces it.
  void Clear();

  // What the pane shows.
  [[nodiscard]] const std::string& Shown() const;

  // Back to the state at start: nothing shown, the next line is the first.
  void Reset();

 private:
  std::string text_;
  bool firstLine_ = true;
  bool cleared_ = false;
};

}  // namespace corvex
