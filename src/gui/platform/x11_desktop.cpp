#include "platform/x11_desktop.h"

#include <utility>

namespace corvex::platform {

std::unique_ptr<X11Desktop> X11Desktop::Open(std::string& whyNot) {
  auto input = SyntheticInput::Open({}, &whyNot);
  if (!input) return nullptr;
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(*input)));
}

std::optional<corvex::ScreenPoint> X11Desktop::FindWindow(const std::string& title) {
  const auto corner = input_.FindWindow(title);
  if (!corner) return std::nullopt;
  return corvex::ScreenPoint{corner->x, corner->y};
}

std::optional<corvex::ScreenPoint> X11Desktop::PointerPosition() {
  const auto position = input_.PointerPosition();
  if (!position) return std::nullopt;
  return corvex::ScreenPoint{position->x, position->y};
}

void X11Desktop::MovePointer(corvex::ScreenPoint position) {
  input_.MovePointer({position.x, position.y});
  input_.Flush();
}

void X11Desktop::ClickLeft() {
  input_.Click(MouseButton::kLeft);
  input_.Flush();
}

}  // namespace corvex::platform
