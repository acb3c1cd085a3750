// The box that "Explain this line" opens: what the frame or reply on a log pane line, and its
// partner, meant on the wire.
#pragma once

#include <string>

#include "dialog/dialog.h"

namespace corvex::gui {

inline constexpr int kExplainLineResource = 140;

enum ExplainLineId : int {
  kExplainCloseId = 2,
  kExplanationId = 1001,
};

// Not modal: the log pane stays usable beside it, and two boxes can be read side by side.
class ExplainLineBox final : public Dialog {
  Q_OBJECT

 public:
  ExplainLineBox(std::string explanation, QWidget* parent);

 protected:
  void DoDataExchange(DataExchange& exchange) override;

 private:
  std::string explanation_;
};

// Shows `explanation` in a box of its own over `parent`; the box deletes itself once closed.
ExplainLineBox* OpenExplainLineBox(std::string explanation, QWidget* parent);

}  // namespace corvex::gui
