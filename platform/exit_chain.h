// Program end as the DOS run-time library does it: one ExitRoutine slot,
// emptied and called until it stays empty, then the process ends. On this
// platform "the process ends" is the ProgramEnd exception, caught by
// RunProgram, so the front end can give the terminal back first.
//
// Errors: a failure the program does not handle itself never returns. It
// ends the program with the run-time error report, whose number is also the
// exit code: a DOS error code from a file step (platform/dos_file.h), or
// one of the run-time library's own numbers below.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

namespace pc {

class Frontend;

using ExitProc = void (*)();
extern ExitProc ExitRoutine;
// The code the program ends with (set by Halt and RunError before the chain runs).
extern int g_exit_code;

// The run-time library's own error numbers.
constexpr int kDiskReadError = 100;   // a read of a fixed size got fewer bytes than asked
constexpr int kHeapOverflow = 203;    // not enough heap for a block
constexpr int kInvalidPointer = 204;  // a block released that the heap did not hand out

struct ProgramEnd {
  int code;
};

// Ends the program with the code: runs the exit chain, then unwinds.
[[noreturn]] void Halt(int code);

// The run-time error report: "Runtime error NNN at SSSS:OOOO." on the screen
// (whatever the video mode) and on standard error, then Halt(code).
[[noreturn]] void RunError(int code, uint16_t segment, uint16_t offset);

// Runs a program body on the given front end and returns its exit code.
// The body's normal end is Halt(0).
int RunProgram(std::unique_ptr<Frontend> frontend, const std::function<void()>& body);

}  // namespace pc
