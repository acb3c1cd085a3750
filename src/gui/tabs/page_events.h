// The notifications of a page switch, one call per page hook, so that their order can be
// observed; the defaults run the hooks.
#pragma once

namespace corvex::gui {

class PageEvents {
 public:
  PageEvents() = default;
  PageEvents(const PageEvents&) = delete;
  PageEvents& operator=(const PageEvents&) = delete;
  virtual ~PageEvents() = default;

  virtual void StopTagSearch();
  virtual void Reset14443A();
  virtual void Reset14443B();
  virtual void ResetFeliCa();
  virtual void NfcLeaveToIso();
  virtual void NfcPrepareForFeliCa();
  virtual void HideBrisaSearchGroup();
  virtual void HideEpcSearchGroup();
  virtual void HideTestPageExtras();
  virtual void NfcPageEntered();
  virtual void RefreshRegisters();
};

}  // namespace corvex::gui
