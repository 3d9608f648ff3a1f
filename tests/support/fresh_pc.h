// One fresh PC for every test: the machine, the heap, the exit chain and
// the state of the programs' units, all as a program finds them when it
// starts. The test main (test_main.cpp) gives every test of every test
// binary a fresh PC before it starts; a test that runs one program after
// another, or a fuzz target for each input, asks for the next one itself.
#pragma once
#include <vector>

#include "platform/exit_chain.h"
#include "platform/heap.h"
#include "platform/machine.h"

namespace pc::test {

using StateReset = void (*)();

// What the programs of this binary registered with AlsoFresh.
inline std::vector<StateReset>& ProgramStates() {
  static std::vector<StateReset> resets;
  return resets;
}

// A program's own state (its units' globals, its console) that a fresh PC
// also puts back: one inline variable in the program's test support, so
// that every test of a binary that includes it anywhere gets it.
struct AlsoFresh {
  explicit AlsoFresh(StateReset reset) { ProgramStates().push_back(reset); }
};

// A new machine (text mode, empty key buffer, no front end), the default
// heap budget with no block held, an empty exit chain with exit code 0,
// and every registered program state reset.
inline void FreshPc() {
  // The programs first: their state may hold heap blocks and open channels.
  for (StateReset reset : ProgramStates()) reset();
  ExitRoutine = nullptr;
  g_exit_code = 0;
  HeapReleaseAll();
  SetHeapBudget(kDefaultHeapBytes);
  ResetMachine();
  M().frontend = nullptr;
}

}  // namespace pc::test
