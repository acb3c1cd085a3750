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
#include "protocols/command_advance.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;

namespace corvex::gui {

inline constexpr std::string_view kSelectCommandMessage = "Pleasse, select Command";

// An entry field and the module's field bit that opens it.
struct FieldControl {
  int id;
  unsigned field;
};

// An edit as wide as `digits` hexadecimal digits need; it takes longer texts all the same, so
// that the module's checks can name them.
QLineEdit* NewShortField(QWidget* parent, int digits);
// An editable combo for identifiers of `digits` digits; what the user types adds no item.
QComboBox* NewIdentifierCombo(QWidget* parent, int digits);

class ProtocolPage : public Dialog {
  Q_OBJECT

 public:
  // `commandRadioIds`: the command radios in command index order; `fields`: the entry fields
  // that the commands open. Both outlive the page.
  ProtocolPage(int resourceId, QWidget* parent, std::span<const int> commandRadioIds,
               std::span<const FieldControl> fields);

 protected:
  // A box with an OK button, as the page's own refusals are shown (not logged).
  static void ShowPageBox(std::string_view text);

  // Whether Execute may go on: false after a box saying that the protocol wants setting up, or
  // that no command is chosen.
  [[nodiscard]] bool ExecuteAllowed(int protocolState, int command) const;

  // Opens the entry fields of `fields` (the module's field bits) and closes the others.
  void EnableFields(unsigned fields);
  // Opens the fields that `command` takes by the module's command table (rows with `fields`),
  // none when no command is chosen.
  template <class Table>
  void EnableFieldsOf(const Table& table, int command) {
    EnableFields(command >= 0 ? table.at(static_cast<std::size_t>(command)).fields : 0U);
  }

  // Enables and disables what `advance` names, and moves `command` (the radios' member) on.
  void ApplyAdvance(const CommandAdvance& advance, int& command);

  // A group box of radios, one per command of the module's table (each row has a `name`),
  // registered under the command radio ids in order.
  template <class Table>
  QGroupBox* NewCommandGroup(const Table& table) {
    std::vector<std::string_view> names;
    for (const auto& row : table) names.push_back(row.name);
    return NewCommandGroup(std::span<const std::string_view>(names));
  }
  QGroupBox* NewCommandGroup(std::span<const std::string_view> names);
  // A label and, right of it, a short field registered under `id`.
  void AddField(QGridLayout& grid, int row, int column, const char* label, int id, int digits);
  // The "Set Protocol" and "Execute" buttons in a row.
  QHBoxLayout* NewSetUpButtons(int setProtocolId, int executeId);
  // The "Full Power" and "Half Power" radios, registered as one group.
  QHBoxLayout* NewPowerRadios(int fullPowerId, int halfPowerId);

  // The combo lists `ids` (each with its index as item data) and shows the first.
  void ShowIdentifiers(int comboId, const std::vector<std::string>& ids);
  // The index in `ids` of the text chosen in the combo; nothing when it is none of them.
  [[nodiscard]] std::optional<std::size_t> ChosenIdentifier(
      int comboId, const std::vector<std::string>& ids) const;

 private:
  std::span<const int> commandRadioIds_;
  std::span<const FieldControl> fields_;
};

}  // namespace corvex::gui
