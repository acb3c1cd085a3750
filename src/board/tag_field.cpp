/*
 * Decides what the reader hears when several tags answer in one window, by comparing their answer
 * texts.
 */
#include "tag_field.h"

#include <algorithm>

namespace corvex::board {

std::string HeardAnswer(const std::vector<std::string>& answers) {
  if (answers.empty()) return "[]";
  // A single answer always matches itself: {"01","01"} gives "[01]", while {"01","02"} gives
  // "[z]".
  const bool alike =
      std::ranges::all_of(answers, [&](const std::string& a) { return a == answers.front(); });
  return alike ? "[" + answers.front() + "]" : "[z]";
}

}  // namespace corvex::board
