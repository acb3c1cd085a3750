/*
 * Checks a logged frame's fixed parts, splits out its payload, and reports a length field that
 * disagrees with the frame's size.
 */
#include "decode/frame_text.h"

#include "decode/payload_text.h"

namespace corvex::decode {
namespace {

constexpr std::string_view kFrameStart = "01";
constexpr std::string_view kFixedBytes = "0304";
constexpr std::string_view kFrameEnd = "0000";
constexpr std::size_t kHeaderDigits = 10;

}  // namespace

FrameText UnwrapFrame(std::string_view text) {
  FrameText frame;
  if (text.size() < kHeaderDigits + kFrameEnd.size() || !text.starts_with(kFrameStart) ||
      text.substr(6, kFixedBytes.size()) != kFixedBytes || !text.ends_with(kFrameEnd)) {
    return frame;
  }
  const auto length = PayloadText(text.substr(2, 4)).LittleEndian(0, 2);
  if (!length) return frame;
  frame.framed = true;
  // The header is 10 digits: "01", four length digits, then "0304". For "0108000304AB0000", 16
  // digits make 8 bytes, the length "0800" reads 8, and the payload is "AB".
  frame.payload = text.substr(kHeaderDigits, text.size() - kHeaderDigits - kFrameEnd.size());
  const std::size_t bytes = text.size() / 2;
  if (*length != bytes) {
    frame.problem = "the frame's length field says " + std::to_string(*length) +
                    " bytes, the frame has " + std::to_string(bytes);
  }
  return frame;
}

}  // namespace corvex::decode
