// Page pictures are named after their tabs; the names must be safe as file names.
#include "app/screenshot_tour.h"

#include <gtest/gtest.h>

#include <utility>

namespace corvex {
namespace {

TEST(FileSafeNameTest, KeepsLettersDigitsAndDashesAndJoinsTheRestWithOneDash) {
  const std::pair<const char*, const char*> cases[] = {
      {"15693", "15693"},
      {"Find tags", "Find-tags"},
      {"NFC-PP", "NFC-PP"},
      {"E&xit", "Exit"},
      {"a / b ? c", "a-b-c"},
      {"../x", "x"},
      {"  trailing  ", "trailing"},
      {"", "page"},
      {"&&", "page"},
  };
  for (const auto& [text, name] : cases) {
    EXPECT_EQ(gui::FileSafeName(text).toStdString(), name) << text;
  }
}

}  // namespace
}  // namespace corvex
