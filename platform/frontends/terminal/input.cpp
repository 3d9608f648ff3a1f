#include "platform/frontends/terminal/input.h"

#include <poll.h>

#include <cstdlib>

#include "platform/machine.h"

namespace pc::term {
namespace {

// More than any description in ncurses-base has key names of its own.
constexpr int kLearnedCodes = 1024;

}  // namespace

InputReader::InputReader(int in_fd)
    : in_fd_(in_fd), stream_(decoder_, [](const Decoded& d) {
        if (d.kind == Decoded::kKey) PushKey(d.key);
        if (d.kind == Decoded::kBell) beep();
      }) {}

void InputReader::SetUpKeys() {
  // Codes above KEY_MAX are those curses gave the description's own key
  // names (xterm's kLFT5 for Ctrl+Left, the Linux console's kcbt2, ...).
  for (int code = KEY_MAX + 1; code <= KEY_MAX + kLearnedCodes; ++code) {
    char* bound = keybound(code, 0);
    if (!bound) continue;
    decoder_.LearnKeyCode(code, bound);
    std::free(bound);
  }
}

bool InputReader::MoreWithin() const {
  pollfd p{in_fd_, POLLIN, 0};
  return poll(&p, 1, get_escdelay()) > 0 && (p.revents & POLLIN);
}

bool InputReader::ReadKeys() {
  bool any = false;
  for (;;) {
    // Bytes one by one (not wget_wch, which drops the rest of a read after a
    // byte that makes no UTF-8), and the KEY_ codes of the sequences that
    // the terminal's description lists.
    const int c = wgetch(stdscr);
    if (c == ERR) {
      // The rest of a control sequence or a character may be on its way,
      // as curses waits for the rest of a key after ESC.
      if (stream_.Unfinished() && MoreWithin()) continue;
      break;
    }
    any = true;
    if (c == KEY_RESIZE) continue;
    if (c >= KEY_MIN)
      stream_.KeyCode(c);
    else
      stream_.Byte(static_cast<uint8_t>(c));
  }
  stream_.Finish();
  return any;
}

}  // namespace pc::term
