// The wait cursor, over the whole program, while an exchange with the board lasts longer than
// kBusyCursorDelay. The core's exchange hooks drive it: the program's thread is blocked in the
// exchange, so the cursor changes from inside the exchange's wait ticks.
#pragma once

#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

namespace corvex::gui {

inline constexpr std::chrono::milliseconds kBusyCursorDelay{200};

class BusyCursor final : public QObject {
  Q_OBJECT

 public:
  using Clock = std::chrono::steady_clock;

  explicit BusyCursor(std::function<Clock::time_point()> now = &Clock::now)
      : now_(std::move(now)) {}
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
  ~BusyCursor() override { End(); }

  void Start();
  void Wait();
  void End();

  [[nodiscard]] bool IsShown() const { return shown_; }

 signals:
  // The wait cursor has just appeared.
  void shown();  // NOLINT(readability-identifier-naming): a Qt signal, named as Qt names them

 private:
  std::function<Clock::time_point()> now_;
  std::optional<Clock::time_point> started_;
  bool shown_ = false;
};

}  // namespace corvex::gui
