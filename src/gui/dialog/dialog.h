// Dialogs and pages whose controls are addressed by numeric ids, with data exchange between a
// dialog's members and its controls, and timers by id, all on the GUI thread.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QComboBox;

namespace corvex::gui {

class DataExchange;

class Dialog : public QDialog {
  Q_OBJECT

 public:
  // `resourceId` names the dialog's layout (kept for tests and diagnostics).
  Dialog(int resourceId, QWidget* parent);
  ~Dialog() override;

  [[nodiscard]] int ResourceId() const { return resourceId_; }

  // Transfers the members to the controls and runs OnInitDialog, once: pages call it when their
  // window is created, modal dialogs when they are about to be shown.
  void Create();
  // Create, then run modally; returns the QDialog result.
  int DoModal();
  // Create, then show as an ordinary window, one the window manager is not told is modal, and
  // return the QDialog result once it has closed. For a program's main window, which has no
  // other window to be modal to.
  int RunUntilClosed();

  // The control registered under `id`, or nullptr.
  [[nodiscard]] QWidget* Control(int id) const;
  template <class Widget>
  [[nodiscard]] Widget* ControlAs(int id) const {
    return qobject_cast<Widget*>(Control(id));
  }

  void EnableControl(int id, bool enable = true);
  [[nodiscard]] bool IsControlEnabled(int id) const;
  void ShowControl(int id, bool show = true);
  // Whether the control itself is shown (not whether its page is).
  [[nodiscard]] bool IsControlShown(int id) const;

  // The text of an edit, the caption of a button, label or group box, the text of a combo box.
  [[nodiscard]] std::string ItemText(int id) const;
  void SetItemText(int id, std::string_view text);

  [[nodiscard]] int IsChecked(int id) const;
  void SetChecked(int id, int checked);

  // Radio groups, named by their first button: the index of the checked button, -1 for none.
  [[nodiscard]] int RadioIndex(int firstId) const;
  void SetRadioIndex(int firstId, int index);

  // Combo boxes: items with an integer datum each; selection -1 for none.
  void ClearCombo(int id);
  void AddComboItem(int id, std::string_view text, int data = 0);
  [[nodiscard]] int ComboCount(int id) const;
  [[nodiscard]] std::string ComboItemText(int id, int index) const;
  [[nodiscard]] int ComboItemData(int id, int index) const;
  [[nodiscard]] int ComboSelection(int id) const;
  void SetComboSelection(int id, int index);

  // List views in report form: rows of cells under the columns given when the list was built.
  void ClearList(int id);
  int AddListRow(int id, const std::vector<std::string>& cells);
  [[nodiscard]] int ListRowCount(int id) const;
  [[nodiscard]] std::vector<std::string> ListRow(int id, int row) const;

  void SetProgressRange(int id, int low, int high);
  void SetProgressPosition(int id, int position);
  [[nodiscard]] int ProgressPosition(int id) const;

  // saveAndValidate true: controls into members; false: members into controls.
  void UpdateData(bool saveAndValidate = true);

  // Repeating timers by id; starting a running timer restarts it with the new interval.
  void SetTimer(int id, int milliseconds);
  void KillTimer(int id);
  [[nodiscard]] bool IsTimerRunning(int id) const;

  // Escape and the close box come here; they end windows, never pages embedded in a window.
  void reject() override;

 protected:
  template <class Widget>
  Widget* Register(int id, Widget* widget) {
    RegisterControl(id, widget);
    return widget;
  }
  // Makes the buttons (already registered, in order) one exclusive group named by the first.
  void RegisterRadioGroup(const std::vector<int>& ids);

  // Wires a button's click to a handler of the dialog.
  template <class Derived>
  void OnClicked(int id, void (Derived::*handler)()) {
    ConnectClick(id, [this, handler] { (static_cast<Derived*>(this)->*handler)(); });
  }

  // A page inside another window leaves Enter to that window; a window takes it as dialogs do.
  void keyPressEvent(QKeyEvent* event) override;

  virtual void OnInitDialog() {}
  virtual void DoDataExchange(DataExchange& /*exchange*/) {}
  virtual void OnTimer(int /*id*/) {}
  // Default: ends the dialog with the Cancel result.
  virtual void OnCancel();

 private:
  void RegisterControl(int id, QWidget* widget);
  void ConnectClick(int id, std::function<void()> handler);
  [[nodiscard]] QWidget* RequireControl(int id) const;
  [[nodiscard]] QButtonGroup* RadioGroup(int firstId) const;

  int resourceId_;
  bool created_ = false;
  std::unordered_map<int, QWidget*> controls_;
  std::unordered_map<int, QButtonGroup*> radioGroups_;
  std::unordered_map<int, std::unique_ptr<QTimer>> timers_;
};

// A combo box the user can also type into, whose list only the program fills: Return takes the
// typed text as the box's text and adds no item.
QComboBox* NewDropDownCombo(QWidget* parent);

}  // namespace corvex::gui
