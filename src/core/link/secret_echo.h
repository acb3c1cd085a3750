// A board that echoes what it receives sends a password back; what shows or keeps its output
// hides it there.
#pragma once

#include <string>
#include <string_view>

namespace corvex {

// `text` with every occurrence of `secret` as asterisks (the same count); as it is when `secret`
// is empty.
std::string HideEchoes(std::string text, std::string_view secret);

}  // namespace corvex
