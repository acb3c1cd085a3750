/*
 * Ties SerialLink to one SerialPort. Open closes the old port, maps the name to a device, opens
 * it, then applies the time-outs and the stored chunk observer. The link keeps the observer so
 * that ports opened later receive it too.
 */
#include "link/board_link.h"

#include "link/port_access.h"
#include "link/port_names.h"

namespace corvex {

std::optional<OpenRefusal> SerialLink::Open(const std::string& portName,
                                            const TimeoutSet& timeouts) {
  port_.Close();
  const std::string device = PortDevicePath(portName);
  int error = 0;
  port_ = SerialPort::Open(device, &error);
  // The open's error code decides whether the device counts as missing and what reason the user
  // reads.
  if (!port_.IsOpen()) return OpenRefusal{IsMissingDevice(error), OpenFailureReason(device, error)};
  port_.SetTimeouts(timeouts);
  port_.SetChunkObserver(chunkObserver_);
  return std::nullopt;
}

void SerialLink::SetChunkObserver(const std::function<void(std::string_view)>& observer) {
  chunkObserver_ = observer;
  port_.SetChunkObserver(chunkObserver_);
}

std::string SerialLink::Describe(const std::string& portName) const {
  return DescribePort(portName);
}

}  // namespace corvex
