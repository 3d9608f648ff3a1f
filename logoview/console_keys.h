// Key reading the way the DOS console hands keys to logoview: one byte per
// read. An extended key (arrow, function key) is one BIOS entry (0, scan)
// but two reads, 0 first and the scan code next, so its second byte stays
// waiting after the first read.
#pragma once
#include <cstdint>

namespace logo {

// Waits for a key and reads one byte. A break key (Ctrl+Break, Ctrl+C)
// writes "^C" and a line end and ends the program with exit code 255.
uint8_t ReadKey();
// True while a byte is waiting (the second half of an extended key, or a
// key in the BIOS buffer); reads nothing.
bool KeyPressed();
// True when a break key has been typed and not yet read.
bool BreakPending();
// DOS's answer to a pending break at console output: "^C", a line end, the
// keyboard buffer emptied, exit code 255.
[[noreturn]] void BreakProgram();
// Forgets the pending second byte (a fresh program start).
void ResetKeys();

}  // namespace logo
