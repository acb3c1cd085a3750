/*
 * Reads one line of a protocol module and dispatches it. The first word, looked up in
 * `module.keywords`, chooses the branch. Checking (execute 0) and running (execute 1) take the
 * same path, but only running calls setProtocol, an action or send.
 */
#include "script/protocol_lines.h"

#include <algorithm>

namespace corvex {

int HandleProtocolLine(const ProtocolLines& module, int execute, std::string_view line,
                       std::string_view fileName, int lineNumber, std::string& reply) {
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.Command(module.keywords);
  if (keyword == kCommentWord) return 0;
  if (keyword < 0) return 1;
  const std::string_view word = module.keywords[static_cast<std::size_t>(keyword)];
  // Named keywords are compared first; only a keyword matching none of them is taken as a command
  // index.
  if (word == kSetProtocolKeyword) {
    if (execute != 0) module.setProtocol();
    return 0;
  }
  if (word == kSetKeyword) return module.set(execute, reader);
  if (word == kFlagKeyword && module.flag != nullptr) return module.flag(execute, reader);
  const auto action = std::ranges::find(module.actions, word, &ModuleAction::keyword);
  if (action != module.actions.end()) {
    if (execute != 0) action->run(reply);
    return 0;
  }
  // chooseCommand is told in both passes, so parameters follow the command while the line is being
  // checked as well.
  if (module.chooseCommand != nullptr) module.chooseCommand(keyword);
  if (execute != 0) module.send(keyword, reply);
  // The result of send is not returned: a line that parses gives 0.
  return 0;
}

}  // namespace corvex
