/*
 * Ends a program by unwinding: Halt runs the exit routines, then throws ProgramEnd. RunProgram
 * catches it, releases the heap, shows the last screen and shuts the front end down. RunError
 * reports first and leaves the same way.
 */
#include "platform/exit_chain.h"

#include <cstdio>
#include <string>

#include "platform/heap.h"
#include "platform/machine.h"
#include "platform/tty.h"

namespace pc {

ExitProc ExitRoutine = nullptr;
int g_exit_code = 0;

void Halt(int code) {
  g_exit_code = code;
  while (ExitRoutine != nullptr) {
    ExitProc proc = ExitRoutine;
    // Emptied before the call, so a routine can install the next one, and a Halt inside it does
    // not run it again.
    ExitRoutine = nullptr;
    proc();
  }
  // Not the code parameter: an exit routine may have changed g_exit_code.
  throw ProgramEnd{g_exit_code};
}

void RunError(int code, uint16_t segment, uint16_t offset) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.", code & 0xFFFF, segment,
                offset);
  std::fprintf(stderr, "%s\n", line);
  std::fflush(stderr);
  Machine& m = M();
  m.run_error = true;
  size_t transcript = m.gfx_transcript.size();
  TtyWrite(std::string(line) + "\r\n", kNormalAttr);
  // Already on standard error; the terminal should not get it twice.
  m.gfx_transcript.resize(transcript);
  Present();
  Halt(code);
}

int RunProgram(std::unique_ptr<Frontend> frontend, const std::function<void()>& body) {
  Machine& m = M();
  m.frontend = frontend.get();
  int code = 0;
  try {
    try {
      body();
      // Inside the inner try, so a normal end runs the exit chain too.
      Halt(0);
    } catch (const ProgramEnd& end) {
      code = end.code;
    }
  } catch (...) {
    HeapReleaseAll();
    frontend->Shutdown();
    m.frontend = nullptr;
    throw;
  }
  HeapReleaseAll();
  Present();
  frontend->Shutdown();
  m.frontend = nullptr;
  return code;
}

}  // namespace pc
