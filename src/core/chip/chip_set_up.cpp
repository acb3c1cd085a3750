#include "chip/chip_set_up.h"

namespace corvex {
namespace {

int& Changes() {
  static int changes = 0;
  return changes;
}

}  // namespace

int ChipSetUpChanges() { return Changes(); }

void NoteChipSetUpChanged() { ++Changes(); }

}  // namespace corvex
