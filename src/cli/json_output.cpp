/*
 * Prints one object as compact single-line JSON, flushed at once by endl.
 */
#include "json_output.h"

#include <iostream>

namespace corvex::cli {

void PrintJson(const JsonObject& object) {
  std::cout << object.dump(-1, ' ', false, JsonObject::error_handler_t::replace) << std::endl;
}

}  // namespace corvex::cli
