/*
 * Keeps one change counter in file-local state: NoteChipSetUpChanged adds one, ChipSetUpChanges
 * reads it, and ResetChipSetUpState sets it back to zero.
 */
#include "chip/chip_set_up.h"

namespace corvex {
namespace {

struct ChipSetUpState {
  int changes = 0;
};

ChipSetUpState chipSetUp;

}  // namespace

int ChipSetUpChanges() { return chipSetUp.changes; }

void NoteChipSetUpChanged() { ++chipSetUp.changes; }

void ResetChipSetUpState() { chipSetUp = ChipSetUpState{}; }

}  // namespace corvex
