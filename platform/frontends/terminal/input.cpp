#include "platform/frontends/terminal/input.h"

#include <poll.h>

#include <cstdlib>
#include <utility>

namespace pc::term {
namespace {

// More than any description in ncurses-base has key names of its own.
constexpr int kLearnedCodes = 1024;

}  // namespace

InputReader::InputReader(int in_fd, Events events)
    : in_fd_(in_fd), stream_(decoder_, [events = std::move(events)](const Decoded& d) {
        if (d.kind == Decoded::kKey && events.key) events.key(d.key);
        if (d.kind == Decoded::kBell && events.bell) events.bell();
        if (d.kind == Decoded::kReport && events.report) events.report();
      }) {}

void InputReader::SetUpKeys(bool cp437, bool putty) {
  stream_.SetCp437(cp437);
  decoder_.SetCtrlArrowsAsSs3(putty);
  // Every code curses may hand out, its own (KEY_A1 for ka1, KEY_EOL for
  // kel) and those above KEY_MAX that it gave the description's own key
  // names (xterm's kLFT5 for Ctrl+Left, the Linux console's kcbt2, ...):
  // each is the key its string is.
  for (int code = KEY_MIN; code <= KEY_MAX + kLearnedCodes; ++code) {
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
  bool any = !typed_ahead_.empty();
  for (char b : std::exchange(typed_ahead_, std::string())) stream_.Byte(static_cast<uint8_t>(b));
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
