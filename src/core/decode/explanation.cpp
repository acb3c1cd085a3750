/*
 * FieldValue returns a view of the first field with that name, valid while the fields stay
 * unchanged; UnknownExplanation keeps non-empty raw text as a "raw" field.
 */
#include "decode/explanation.h"

#include <algorithm>

namespace corvex::decode {

std::string_view Explanation::FieldValue(std::string_view name) const {
  const auto found = std::ranges::find(fields, name, &Field::name);
  return found == fields.end() ? std::string_view() : std::string_view(found->value);
}

Explanation UnknownExplanation(std::string_view raw) {
  Explanation unknown{std::string(kUnknownName), {}, {}, false};
  if (!raw.empty()) unknown.Add("raw", std::string(raw));
  return unknown;
}

}  // namespace corvex::decode
