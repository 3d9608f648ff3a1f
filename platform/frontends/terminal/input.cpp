#include "platform/frontends/terminal/input.h"

#include <sys/ioctl.h>

namespace pc::term {

void InputReader::SetUpKeys() {
  for (int i = 0; i < KeyDecoder::kExtendedNameCount; ++i) {
    const auto& named = KeyDecoder::kExtendedNames[i];
    const char* seq = Cap(named.name);
    if (!seq) continue;
    int code = key_defined(seq);
    if (code > 0) decoder_.AddExtended(code, named.key);
  }
}

void InputReader::Deliver(const Decoded& d) {
  if (d.kind == Decoded::kKey) PushKey(d.key);
  if (d.kind == Decoded::kBell) beep();
}

bool InputReader::SwallowSequence(wint_t introducer) {
  wint_t wch = 0;
  int r = wget_wch(stdscr, &wch);
  if (r == ERR) return false;  // nothing follows at once: Alt+[ or Alt+O
  // SS3 takes one more character; CSI runs to its final byte.
  if (introducer == 'O') return true;
  for (int n = 0; n < 64; ++n) {
    if (r != OK || wch < 0x20 || wch >= 0x40) return true;
    if (wget_wch(stdscr, &wch) == ERR) return true;
  }
  return true;
}

int InputReader::NextInput(wint_t* wch) {
  int r = wget_wch(stdscr, wch);
  // curses answers ERR not only when nothing is there: bytes that make no
  // UTF-8 character are dropped with an ERR, and a key sequence that cuts
  // a character short is kept back for the next read (no poll sees it).
  // So: read on while the terminal has bytes, then once more.
  for (int n = 0; r == ERR && n < 4096; ++n) {
    int waiting = 0;
    if (ioctl(in_fd_, FIONREAD, &waiting) != 0 || waiting <= 0) return wget_wch(stdscr, wch);
    r = wget_wch(stdscr, wch);
  }
  return r;
}

bool InputReader::ReadKeys() {
  bool any = false;
  bool after_esc = false;
  for (;;) {
    wint_t wch = 0;
    int r = NextInput(&wch);
    if (r == ERR) break;
    any = true;
    if (r == KEY_CODE_YES) {
      if (wch == KEY_RESIZE) continue;
      Deliver(decoder_.KeyCode(static_cast<int>(wch), after_esc));
    } else if (after_esc && (wch == '[' || wch == 'O') && SwallowSequence(wch)) {
      // A control sequence the terminal description does not list: a key
      // no table covers, dropped whole rather than typed as characters.
    } else if (wch == 27) {
      // ESC starts Alt+key when the key follows at once; a second ESC means
      // the first one was the Esc key.
      if (after_esc) Deliver(decoder_.Char(27, false));
      after_esc = true;
      continue;
    } else {
      Deliver(decoder_.Char(static_cast<char32_t>(wch), after_esc));
    }
    after_esc = false;
  }
  if (after_esc) Deliver(decoder_.Char(27, false));
  return any;
}

}  // namespace pc::term
