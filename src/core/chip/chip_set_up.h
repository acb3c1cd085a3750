// How often the reader chip has been set up anew. Whatever listens to the board in the
// background (the NFC target's receiver) holds on only while nothing else has changed how the
// chip listens: a Set Protocol on any page, a register write, a test program.
#pragma once

namespace corvex {

// Counts every change; only a difference between two readings means anything.
int ChipSetUpChanges();
void NoteChipSetUpChanged();

// Back to the start state: no change counted.
void ResetChipSetUpState();

}  // namespace corvex
