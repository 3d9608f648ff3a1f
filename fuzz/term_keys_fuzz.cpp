// The terminal front end's key reading on any input bytes, the real path:
// the bytes come through a pipe into curses (terminal type xterm-256color,
// keypad on, so its key sequences become KEY_ codes), then the front end's
// own reading (ESC before a key is Alt, UTF-8 to code page 437, unknown
// sequences dropped) and the key decoder. Every BIOS key that comes out
// must be one a PC keyboard can give; input that is plain text (UTF-8
// without ESC) must come out as exactly its characters' keys, in order.
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/frontends/terminal/key_decoder.h"
#include "platform/frontends/terminal/terminal_frontend.h"

namespace {

// More than any input the target takes, so a write never blocks.
constexpr size_t kMaxInput = 1 << 16;

struct Terminal {
  int write_fd = -1;
  int read_fd = -1;
  std::unique_ptr<pc::Frontend> frontend;
};

// The front end on a pipe, made once: curses starts in well under a
// millisecond per key but not per input. Its crash and quit handlers are
// taken back out so that the sanitizers and libFuzzer keep theirs.
Terminal& TheTerminal() {
  static Terminal t = [] {
    Terminal t;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    t.read_fd = fds[0];
    t.write_fd = fds[1];
    fcntl(t.write_fd, F_SETPIPE_SZ, static_cast<int>(kMaxInput * 2));
    int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (out < 0) std::abort();
    // Not a terminal, so curses takes the size from here: 80 x 25 fits.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    const int signals[] = {SIGTERM, SIGHUP, SIGINT, SIGWINCH, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    struct sigaction saved[std::size(signals)];
    for (size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], nullptr, &saved[i]);
    t.frontend = pc::MakeTerminalFrontend(pc::TerminalEndpoints{t.read_fd, out, "xterm-256color"});
    for (size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &saved[i], nullptr);
    close(out);  // the front end works on its own duplicate
    // All of an input is in the pipe before it is read: no need to wait
    // for the rest of an escape sequence.
    set_escdelay(0);
    return t;
  }();
  return t;
}

// The code points of strict UTF-8 text without ESC; nothing when the bytes
// are not that.
std::optional<std::vector<char32_t>> PlainText(const uint8_t* p, size_t n) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    if (b == 0x1B) return std::nullopt;
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > n) return std::nullopt;
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
    i += len;
  }
  return out;
}

// What a PC keyboard can put into the BIOS buffer.
void CheckPlausible(pc::BiosKey k) {
  if (k.ch == 0) {
    // An extended key: never Ctrl+Break's (0, 0), nothing past the last
    // extended code (Ctrl+Del, 147).
    FUZZ_CHECK(k.scan >= 1 && k.scan <= 147);
  } else if (k.ch >= 0x80) {
    FUZZ_CHECK(k.scan == 0);  // typed through the code page, no key of its own
  } else if (k.ch == 0x7F) {
    FUZZ_CHECK(k.scan == 0);  // the house glyph, typed as a character
  } else if (k.ch >= 0x20) {
    FUZZ_CHECK(k.scan == pc::term::AsciiScanCode(k.ch));
    FUZZ_CHECK(k.scan != 0);  // every printable ASCII character has its key
  } else {
    FUZZ_CHECK(k.scan >= 1 && k.scan <= 0x35);  // control characters: main block keys
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInput) return -1;
  Terminal& t = TheTerminal();
  fuzz::FreshMachine();
  if (size > 0) {
    ssize_t put = write(t.write_fd, data, size);
    FUZZ_CHECK(put == static_cast<ssize_t>(size));
  }
  t.frontend->Pump(0);

  // One pump reads everything there is: nothing is left in the pipe, and
  // nothing held back inside curses that only the next key would bring.
  int left = -1;
  FUZZ_CHECK(ioctl(t.read_fd, FIONREAD, &left) == 0);
  FUZZ_CHECK(left == 0);
  const size_t got = pc::M().keys.size();
  t.frontend->Pump(0);
  FUZZ_CHECK(pc::M().keys.size() == got);
  flushinp();

  const auto& keys = pc::M().keys;
  FUZZ_CHECK(keys.size() <= size);  // every key takes at least one byte
  for (pc::BiosKey k : keys) CheckPlausible(k);

  if (auto text = PlainText(data, size)) {
    pc::term::KeyDecoder decoder;
    std::vector<pc::BiosKey> want;
    for (char32_t cp : *text) {
      pc::term::Decoded d = decoder.Char(cp, false);
      if (d.kind == pc::term::Decoded::kKey) want.push_back(d.key);
    }
    FUZZ_CHECK(std::vector<pc::BiosKey>(keys.begin(), keys.end()) == want);
  }
  pc::M().keys.clear();
  return 0;
}
