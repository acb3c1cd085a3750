#include "script/protocol_lines.h"

namespace corvex {

int HandleProtocolLine(const ProtocolLines& module, int execute, std::string_view line,
                       std::string_view fileName, int lineNumber, std::string& reply) {
  LineReader reader(line, fileName, lineNumber);
  const int keyword = reader.ReadCommand(module.keywords);
  if (keyword == LineReader::kCommentLine) return 0;
  if (keyword < 0) return 1;
  const int commandCount = static_cast<int>(module.keywords.size()) - 2;
  if (keyword < commandCount) {
    if (execute != 0) module.send(keyword, reply);
    return 0;
  }
  if (keyword == commandCount) {
    if (execute != 0) module.setProtocol();
    return 0;
  }
  return module.set(execute, reader);
}

}  // namespace corvex
