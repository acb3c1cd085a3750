/*
 * Keeps one process-wide table from PageKind to tab index, plus the last page shown, in a
 * function-local static. The tab host fills it when built and resets it when destroyed, and while
 * it holds -1, IsPage is false for every index.
 */
#include "tabs/page_kind.h"

#include <array>

namespace corvex::gui {
namespace {

struct PageIndexes {
  std::array<int, kPageCount> byKind{-1, -1, -1, -1, -1, -1, -1, -1};
  int last = -1;
};

PageIndexes& Indexes() {
  static PageIndexes indexes;
  return indexes;
}

}  // namespace

int PageIndex(PageKind kind) { return Indexes().byKind.at(static_cast<std::size_t>(kind)); }

bool IsPage(int index, PageKind kind) { return index >= 0 && index == PageIndex(kind); }

int LastPageIndex() { return Indexes().last; }

namespace detail {

void AssignPageIndexes() {
  for (int index = 0; index < kPageCount; ++index) {
    Indexes().byKind.at(static_cast<std::size_t>(index)) = index;
  }
}

void SetLastPageIndex(int index) { Indexes().last = index; }

void ResetPageIndexes() { Indexes() = PageIndexes{}; }

}  // namespace detail

}  // namespace corvex::gui
