// One transfer between a dialog's members and its controls, in the direction the dialog asked
// for. A dialog's DoDataExchange lists its members once; the same list serves both directions.
#pragma once

#include <string>

namespace corvex::gui {

class Dialog;

class DataExchange {
 public:
  DataExchange(Dialog& dialog, bool saveAndValidate)
      : dialog_(dialog), saveAndValidate_(saveAndValidate) {}

  [[nodiscard]] bool SaveAndValidate() const { return saveAndValidate_; }

  void Text(int id, std::string& member);
  void Check(int id, int& member);
  void Radio(int firstId, int& member);
  void ComboSelection(int id, int& member);

 private:
  Dialog& dialog_;
  bool saveAndValidate_;
};

}  // namespace corvex::gui
