// The pages of the main window's tab host and where each one sits.
#pragma once

namespace corvex::gui {

enum class PageKind { k15693, k14443A, k14443B, kFeliCa, kFindTags, kRegisters, kNfc, kTest };

inline constexpr int kPageCount = 8;

// The page's index in the tab host; -1 until the tab host has been constructed.
int PageIndex(PageKind kind);
bool IsPage(int index, PageKind kind);

// The page shown last; -1 until the first switch.
int LastPageIndex();

namespace detail {
void AssignPageIndexes();
void SetLastPageIndex(int index);
// Back to the start state (no tab host).
void ResetPageIndexes();
}  // namespace detail

}  // namespace corvex::gui
