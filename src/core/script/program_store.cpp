/*
 * Holds the one loaded program and the sample state in a single function-local static created on
 * first use. Program() and Sample() return references into it. ResetProgramStore assigns fresh
 * values over both, so references taken earlier stay valid but see the reset contents. The name
 * lookups are linear searches limited to one file's entries.
 */
#include "script/program_store.h"

#include <algorithm>

namespace corvex {
namespace {

// The first entry of `entries` (const or not) whose `field` is `name` within the file.
template <class Entries, class Field>
auto FindIn(Entries& entries, Field field, std::string_view name, int fileIndex)
    -> decltype(entries.data()) {
  // Only the first match counts, so a later entry with the same name in the same file is never
  // found.
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) {
    return entry.fileIndex == fileIndex && entry.*field == name;
  });
  // The return type follows `entries.data()`, so the const FindLabel gives a const pointer.
  return found == entries.end() ? nullptr : &*found;
}

struct ProgramStoreState {
  ProgramStore program;
  SampleState sample;
};

ProgramStoreState& State() {
  static ProgramStoreState state;
  return state;
}

}  // namespace

const ProgramLabel* ProgramStore::FindLabel(std::string_view name, int fileIndex) const {
  return FindIn(labels, &ProgramLabel::name, name, fileIndex);
}

ErrorCounter* ProgramStore::FindCounter(std::string_view name, int fileIndex) {
  return FindIn(counters, &ErrorCounter::name, name, fileIndex);
}

RepeatEntry* ProgramStore::FindRepeat(std::string_view label, int fileIndex) {
  return FindIn(repeats, &RepeatEntry::label, label, fileIndex);
}

ProgramStore& Program() { return State().program; }

SampleState& Sample() { return State().sample; }

// This also sets the sample number back to -2 and its failures to 0.
void ResetProgramStore() { State() = ProgramStoreState{}; }

}  // namespace corvex
