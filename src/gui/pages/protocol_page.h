// What every protocol page shares. Its command radios follow its module's command table, each
// command opens the entry fields the table gives it, Execute first checks the protocol gate and
// the chosen command, and after a command the buttons move on as the module decides. The page
// itself only reads its controls, calls the module and shows what it returns.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dialog/dialog.h"
#include "protocols/command_table.h"

class QComboBox;
class QGridLayout;
class QLayout;
class QLineEdit;

namespace corvex::gui {

inline constexpr std::string_view kSelectCommandMessage = "Pleasse, select Command";

// An entry field and the module's field bit that opens it.
struct FieldControl {
  int id;
  unsigned field;
};

// Whether Execute may go on with `command` (-1: none chosen): false after a box (logged nowhere)
// saying that the protocol wants setting up, or that no command is chosen.
bool ExecuteAllowed(int protocolState, int command);

// Opens and closes the command radios (in command index order) and the entry fields of `page`
// as `advance` says, and moves `command` on when it names the next one.
void ApplyCommandAdvance(Dialog& page, const CommandAdvance& advance,
                         std::span<const int> commandRadioIds, std::span<const FieldControl> fields,
                         int& command);

// An edit as wide as `digits` hexadecimal digits need; it takes longer texts all the same, so
// that the module's checks can name them.
QLineEdit* NewShortField(QWidget* parent, int digits);
// An editable combo for identifiers of `digits` digits; what the user types adds no item.
QComboBox* NewIdentifierCombo(QWidget* parent, int digits);

// The controls every protocol page has besides its commands and fields.
struct SetUpControls {
  int fullPower;
  int halfPower;
  int setProtocol;
  int execute;
};

class ProtocolPage : public Dialog {
  Q_OBJECT

 public:
  // `commands`: the module's command table, rows with a `name` and the `fields` it takes;
  // `commandRadioIds`: the command radios in command index order; `fields`: the entry fields
  // that the commands open. The spans outlive the page.
  template <class CommandTable>
  ProtocolPage(int resourceId, QWidget* parent, const CommandTable& commands,
               std::span<const int> commandRadioIds, std::span<const FieldControl> fields,
               const SetUpControls& setUp)
      : Dialog(resourceId, parent),
        commandRadioIds_(commandRadioIds),
        fields_(fields),
        setUp_(setUp) {
    for (const auto& row : commands) {
      commandNames_.push_back(row.name);
      commandFields_.push_back(row.fields);
    }
  }

 protected:
  virtual void OnSetProtocol() = 0;
  virtual void OnExecute() = 0;
  // A command radio clicked: the chosen command's fields open, the others close.
  virtual void OnCommand();

  // The command radios, "Set Protocol" and "Execute" call the handlers above.
  void WireCommands();

  // gui::ExecuteAllowed for the chosen command.
  [[nodiscard]] bool ExecuteAllowed(int protocolState) const;

  // Opens the entry fields of `fields` (the module's field bits) and closes the others.
  void EnableFields(unsigned fields);

  // Enables and disables what `advance` names, and moves the chosen command on.
  void ApplyAdvance(const CommandAdvance& advance);
  // When the page is shown: the module's `reset` advance, then the chosen command's fields.
  void ResetCommands(const CommandAdvance& reset);

  // The page: the command radios in their group box on the left; on the right `fields`, the
  // power radios and the set-up buttons.
  void LayOutPage(QLayout* fields);
  // A label and, right of it, a short field registered under `id`.
  void AddField(QGridLayout& grid, int row, int column, const char* label, int id, int digits);

  // The combo lists `ids` (each with its index as item data) and shows the first.
  void ShowIdentifiers(int comboId, const std::vector<std::string>& ids);
  // The index in `ids` of the text chosen in the combo; nothing when it is none of them.
  [[nodiscard]] std::optional<std::size_t> ChosenIdentifier(
      int comboId, const std::vector<std::string>& ids) const;

  int command_ = -1;  // the chosen command's index, the radios' member; -1 for none

 private:
  std::span<const int> commandRadioIds_;
  std::span<const FieldControl> fields_;
  SetUpControls setUp_;
  std::vector<std::string_view> commandNames_;
  std::vector<unsigned> commandFields_;
};

}  // namespace corvex::gui
