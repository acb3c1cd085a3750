// The way characters reach the board and come back. The link above it frames commands, logs,
// masks secrets and reopens lost ports; a BoardLink only opens one port at a time and moves
// characters under the time-outs it is given. One is installed at a time (see link.h): the
// serial link, unless a test installs a scripted one.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "link/serial_port.h"

namespace corvex {

// Why a port did not open.
struct OpenRefusal {
  bool missing = false;  // there is no such device at all
  std::string reason;    // in words a user can act on
};

class BoardLink {
 public:
  BoardLink() = default;
  BoardLink(const BoardLink&) = delete;
  BoardLink& operator=(const BoardLink&) = delete;
  virtual ~BoardLink() = default;

  // Opens the port `portName` (a COM name, or a device path) under `timeouts`, closing the one
  // open before; nullopt when it opened.
  virtual std::optional<OpenRefusal> Open(const std::string& portName,
                                          const TimeoutSet& timeouts) = 0;
  [[nodiscard]] virtual bool IsOpen() const = 0;
  virtual void Close() = 0;

  // The port as messages name it: "COM3 (/dev/ttyUSB3)".
  [[nodiscard]] virtual std::string Describe(const std::string& portName) const = 0;

  // As SerialPort's namesakes, on the open port.
  virtual void SetTimeouts(const TimeoutSet& timeouts) = 0;
  [[nodiscard]] virtual const TimeoutSet& Timeouts() const = 0;
  virtual void SetReplyWaitLimit(std::optional<int> ms) = 0;
  virtual void SetWaitTick(std::function<void()> tick) = 0;
  virtual bool Write(std::string_view text, std::size_t* written) = 0;
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  virtual std::string Drain(int quietMs) = 0;
  [[nodiscard]] virtual bool Failed() const = 0;
  [[nodiscard]] virtual int FailureError() const = 0;

  // Calls `observer` with each piece of a read or drain as the line delivers it, on every port
  // this link opens from now on (an empty function: none). A link that cannot tell the pieces
  // apart ignores it.
  virtual void SetChunkObserver(const std::function<void(std::string_view)>& /*observer*/) {}

  // Write, where `shown` is `text` as log lines show it: secret characters (a password) as
  // asterisks. Only a link that keeps what it moves needs the difference.
  virtual bool WriteShownAs(std::string_view text, std::string_view /*shown*/,
                            std::size_t* written) {
    return Write(text, written);
  }
  // Until called again (with ""), the reads come from a board that may echo `secret`: a link
  // that keeps what it moves hides it there as log lines do.
  virtual void HideInReads(std::string_view /*secret*/) {}
};

// The serial port behind a COM name (see port_names.h).
class SerialLink final : public BoardLink {
 public:
  std::optional<OpenRefusal> Open(const std::string& portName, const TimeoutSet& timeouts) override;
  [[nodiscard]] bool IsOpen() const override { return port_.IsOpen(); }
  void Close() override { port_.Close(); }
  [[nodiscard]] std::string Describe(const std::string& portName) const override;
  void SetTimeouts(const TimeoutSet& timeouts) override { port_.SetTimeouts(timeouts); }
  [[nodiscard]] const TimeoutSet& Timeouts() const override { return port_.Timeouts(); }
  void SetReplyWaitLimit(std::optional<int> ms) override { port_.SetReplyWaitLimit(ms); }
  void SetWaitTick(std::function<void()> tick) override { port_.SetWaitTick(std::move(tick)); }
  bool Write(std::string_view text, std::size_t* written) override {
    return port_.Write(text, written);
  }
  std::size_t Read(char* buffer, std::size_t size) override { return port_.Read(buffer, size); }
  std::string Drain(int quietMs) override { return port_.Drain(quietMs); }
  [[nodiscard]] bool Failed() const override { return port_.Failed(); }
  [[nodiscard]] int FailureError() const override { return port_.FailureError(); }
  void SetChunkObserver(const std::function<void(std::string_view)>& observer) override;

 private:
  SerialPort port_;
  std::function<void(std::string_view)> chunkObserver_;
};

}  // namespace corvex
