#include "script/protocol_lines.h"

namespace corvex {

int HandleProtocolLine(const ProtocolLines& module, int execute, std::string_view line,
                       std::string_view fileName, int lineNumber, std::string& reply) {
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.Command(module.keywords);
  if (keyword == kCommentWord) return 0;
  if (keyword < 0) return 1;
  const int flagKeywords = module.flag != nullptr ? 1 : 0;
  const int actionCount = static_cast<int>(module.actions.size());
  const int commandCount =
      static_cast<int>(module.keywords.size()) - 2 - actionCount - flagKeywords;
  if (keyword < commandCount) {
    if (module.chooseCommand != nullptr) module.chooseCommand(keyword);
    if (execute != 0) module.send(keyword, reply);
    return 0;
  }
  if (keyword == commandCount) {
    if (execute != 0) module.setProtocol();
    return 0;
  }
  if (keyword <= commandCount + actionCount) {
    if (execute != 0) module.actions[static_cast<std::size_t>(keyword - commandCount - 1)](reply);
    return 0;
  }
  if (flagKeywords != 0 && keyword == commandCount + actionCount + 1) {
    return module.flag(execute, reader);
  }
  return module.set(execute, reader);
}

}  // namespace corvex
