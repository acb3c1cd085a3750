/*
 * Moves the mouse pointer in even steps from where it is to a point in another window, then clicks
 * there.
 */
#include "runner/window_click.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace corvex {
namespace {

constexpr auto kStepPause = std::chrono::milliseconds(10);

int StepCount(double distance) {
  // Example: a 50-pixel distance takes 30 steps.
  if (distance < 100) return 30;
  if (distance < 200) return 50;
  if (distance < 400) return 70;
  return 100;
}

int Rounded(double coordinate) { return static_cast<int>(std::lround(coordinate)); }

}  // namespace

std::vector<ScreenPoint> PointerPath(ScreenPoint from, ScreenPoint to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const int steps = StepCount(std::hypot(dx, dy));
  std::vector<ScreenPoint> path;
  path.reserve(static_cast<std::size_t>(steps) + 1);
  double x = from.x;
  double y = from.y;
  // From (0,0) to (50,0): x grows by 50/30 each step, so it is 0, 1.67→2, …, 48.33→48, then to
  // (50,0) is appended. Zero distance repeats `from` 30 times.
  for (int step = 0; step < steps; ++step) {
    path.push_back({Rounded(x), Rounded(y)});
    x += dx / steps;
    y += dy / steps;
  }
  path.push_back(to);
  return path;
}

void ClickIntoSiblingWindow(Desktop& desktop, ScreenPoint offset) {
  const auto window = desktop.FindWindow(std::string(kSiblingWindowTitle));
  if (!window) return;
  const ScreenPoint target{window->x + offset.x, window->y + offset.y};
  const std::vector<ScreenPoint> path =
      PointerPath(desktop.PointerPosition().value_or(target), target);
  // The last point is skipped here and set just below before the click, so there is no pause
  // before clicking.
  for (std::size_t step = 0; step + 1 < path.size(); ++step) {
    desktop.MovePointer(path[step]);
    std::this_thread::sleep_for(kStepPause);
  }
  desktop.MovePointer(target);
  desktop.ClickLeft();
}

}  // namespace corvex
