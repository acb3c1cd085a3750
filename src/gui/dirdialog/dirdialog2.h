// The folder chooser: one modal choice of a folder, optionally kept inside a root folder.
#pragma once

#include <string>

namespace corvex::gui {

class CDirDialog2 {
 public:
  // Linux has no system image list, so imageIndex keeps this value.
  static constexpr int kNoImageIndex = -1;

  CDirDialog2() = default;
  CDirDialog2(const CDirDialog2&) = delete;
  CDirDialog2& operator=(const CDirDialog2&) = delete;
  virtual ~CDirDialog2() = default;

  // Shows the chooser modally. Returns 1 with the chosen folder's full path in selectedPath, 0
  // when the user cancelled or no folder could be chosen (selectedPath unchanged).
  int DoBrowse();

  std::string selectedPath;
  // When set, the chooser opens there and the user cannot leave it; a root that is not an
  // existing folder makes DoBrowse fail.
  std::string rootFolder;
  // When set (and inside the root), this folder is chosen as the chooser opens; otherwise the
  // root is, or without a root the current folder.
  std::string initialFolder;
  // The chooser's title; "Open" when empty.
  std::string title;
  int imageIndex = kNoImageIndex;
};

}  // namespace corvex::gui
