// A small program on the terminal front end for the pseudo-terminal tests:
// it draws a few coloured rows, shows every key it gets as "key N: ch/scan"
// with the printable ones collected on row 6, and reacts to a handful of
// command keys.
//   q  ends with two rows left on the terminal, exit code 0
//   t  calls std::terminate (a crash path)
//   s  raises SIGSEGV
//   f  writes to an address nothing is mapped at (a real fault)
//   h / u  half-block / underline cursor; v hides or shows it
//   b  rings the bell
// A quit signal (SIGTERM, SIGHUP, SIGINT) ends it with exit code 40 + signal;
// a terminal it cannot use, with a message and exit code 2.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "platform/exit_chain.h"
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/machine.h"
#include "platform/text_screen.h"

namespace {

void PutText(int row, int col, const std::string& text, uint8_t attr) {
  for (char ch : text) {
    if (col > pc::kTextCols) break;
    pc::M().text.Put(row, col++, static_cast<uint8_t>(ch), attr);
  }
}

void ClearRow(int row) {
  for (int c = 1; c <= pc::kTextCols; ++c) pc::M().text.Put(row, c, ' ', pc::kNormalAttr);
}

void Body() {
  pc::Machine& m = pc::M();
  m.ansi.Write("\x1b[2J\x1b[1;35mprobe\x1b[0m ready");
  PutText(2, 1, "\xDB\xB0\xB1\xB2\xC4\xF9", pc::MakeAttr(6, 1));
  m.text.cursor = {5, 10, true, pc::CursorShape::kUnderline};
  int typed_col = 1;
  for (int count = 1;; ++count) {
    pc::BiosKey k = pc::WaitKey();
    char line[64];
    std::snprintf(line, sizeof line, "key %d: %d/%d", count, k.ch, k.scan);
    ClearRow(3);
    PutText(3, 1, line, pc::kNormalAttr);
    // Row 6 collects the printable characters in the order they came.
    if (k.ch >= 0x20 && typed_col <= pc::kTextCols)
      m.text.Put(6, typed_col++, k.ch, pc::kNormalAttr);
    switch (k.ch) {
      case 'q':
        m.text.Fill(1, pc::kTextRows, pc::kNormalAttr);
        PutText(1, 1, "bye", pc::MakeAttr(13, 0));
        PutText(1, 4, " for now", pc::MakeAttr(6, 0));
        PutText(3, 1, "see you", pc::MakeAttr(8, 0));
        m.text.cursor = {4, 1, true, pc::CursorShape::kUnderline};
        pc::Halt(0);
      case 't': std::terminate();
      case 's': std::raise(SIGSEGV); break;
      case 'f': {
        volatile uintptr_t nowhere = 16;
        *reinterpret_cast<volatile int*>(nowhere) = 1;
        break;
      }
      case 'h': m.text.cursor.shape = pc::CursorShape::kHalfBlock; break;
      case 'u': m.text.cursor.shape = pc::CursorShape::kUnderline; break;
      case 'v': m.text.cursor.visible = !m.text.cursor.visible; break;
      case 'b': pc::Bell(); break;
      default: break;
    }
  }
}

}  // namespace

int main() {
  pc::M().on_quit = [](int sig) {
    PutText(4, 1, "signal " + std::to_string(sig), pc::kNormalAttr);
    pc::Halt(40 + sig);
  };
  pc::FrontendResult frontend = pc::MakeTerminalFrontend();
  if (!frontend) {
    std::fprintf(stderr, "term_probe: %s\n", frontend.why().c_str());
    return 2;
  }
  return pc::RunProgram(std::move(frontend).value(), Body);
}
