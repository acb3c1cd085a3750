// The core's desktop (see shell/desktop.h) on an X11 display, through synthetic input.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/synthetic_input.h"
#include "shell/desktop.h"

namespace corvex::platform {

class X11Desktop final : public corvex::Desktop {
 public:
  // Connects to $DISPLAY; nullptr after `whyNot` says why it could not.
  static std::unique_ptr<X11Desktop> Open(std::string& whyNot);

  std::optional<corvex::ScreenPoint> FindWindow(const std::string& title) override;
  std::optional<corvex::ScreenPoint> PointerPosition() override;
  void MovePointer(corvex::ScreenPoint position) override;
  void ClickLeft() override;

 private:
  explicit X11Desktop(SyntheticInput input) : input_(std::move(input)) {}

  SyntheticInput input_;
};

}  // namespace corvex::platform
