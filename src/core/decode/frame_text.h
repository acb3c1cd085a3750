// A command frame as the log shows it, taken apart: "01", the frame's length (low byte first),
// "0304", the payload, "0000". Text written unframed has none of that.
#pragma once

#include <string>
#include <string_view>

namespace corvex::decode {

struct FrameText {
  bool framed = false;
  std::string_view payload;  // when framed; else empty
  std::string problem;       // a framed text whose length field says something else
};

FrameText UnwrapFrame(std::string_view text);

}  // namespace corvex::decode
