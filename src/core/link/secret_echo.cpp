/*
 * Each match is overwritten with as many asterisks and the search resumes after it, so the text
 * keeps its length.
 */
#include "link/secret_echo.h"

namespace corvex {

std::string HideEchoes(std::string text, std::string_view secret) {
  if (secret.empty()) return text;
  for (std::size_t at = text.find(secret); at != std::string::npos;
       at = text.find(secret, at + secret.size())) {
    text.replace(at, secret.size(), secret.size(), '*');
  }
  return text;
}

}  // namespace corvex
