/*
 * Each method moves one value between a dialog member and the control with that id: into the
 * member when saving and validating, otherwise out to the control. One DoDataExchange list
 * therefore serves both directions.
 */
#include "dialog/data_exchange.h"

#include "dialog/dialog.h"

namespace corvex::gui {

void DataExchange::Text(int id, std::string& member) {
  if (saveAndValidate_) {
    member = dialog_.ItemText(id);
  } else {
    dialog_.SetItemText(id, member);
  }
}

void DataExchange::Check(int id, int& member) {
  if (saveAndValidate_) {
    member = dialog_.IsChecked(id);
  } else {
    dialog_.SetChecked(id, member);
  }
}

// `member` is the checked button's index in the group named by firstId, or -1 for none.
void DataExchange::Radio(int firstId, int& member) {
  if (saveAndValidate_) {
    member = dialog_.RadioIndex(firstId);
  } else {
    dialog_.SetRadioIndex(firstId, member);
  }
}

void DataExchange::ComboSelection(int id, int& member) {
  if (saveAndValidate_) {
    member = dialog_.ComboSelection(id);
  } else {
    dialog_.SetComboSelection(id, member);
  }
}

}  // namespace corvex::gui
