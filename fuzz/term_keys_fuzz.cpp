// The terminal front end's key reading on any input bytes, the real path:
// the bytes come through a pipe into curses (one of several terminal types,
// keypad on, so their key sequences become KEY_ codes), then the front end's
// own reading (ESC before a key is Alt, UTF-8 to code page 437, unknown
// sequences dropped) and the key decoder. Every BIOS key that comes out
// must be one a PC keyboard can give; input that is plain text (without
// ESC) must come out as exactly the keys of its valid UTF-8 characters, in
// order, whatever invalid bytes stand between them.
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <ncursesw/curses.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/frontends/terminal/key_decoder.h"
#include "platform/frontends/terminal/terminal_frontend.h"

namespace {

// More than any input the target takes, so a write never blocks.
constexpr size_t kMaxInput = 1 << 16;

// Terminal types whose descriptions every Debian system has (ncurses-base).
constexpr const char* kTypes[] = {"xterm-256color",  "xterm",         "linux",
                                  "screen-256color", "tmux-256color", "rxvt-unicode-256color",
                                  "vt220",           "vt100",         "ansi"};
constexpr size_t kTypeCount = std::size(kTypes);

struct Terminal {
  int write_fd = -1;
  int read_fd = -1;
  int out_fd = -1;
  size_t type = kTypeCount;
  std::unique_ptr<pc::Frontend> frontend;
  // Bytes the terminal's description binds to a key of their own (the
  // ANSI type's cursor left is ^H): those are not plain text there.
  std::array<bool, 128> single_byte_key{};
};

// A stall after each input, for the test that libFuzzer's -timeout still
// reports one (the front end must not take its SIGALRM): the seconds in
// ZENTH_FUZZ_STALL_SECONDS, 0 when unset.
unsigned StallSeconds() {
  static const unsigned seconds = [] {
    const char* v = std::getenv("ZENTH_FUZZ_STALL_SECONDS");
    return v ? static_cast<unsigned>(std::atoi(v)) : 0u;
  }();
  return seconds;
}

// The front end on a pipe for the given type, kept while inputs ask for the
// same type: curses reads keys fast but starts slowly. The handlers it sets
// up for every signal are taken back out, so that the sanitizers and
// libFuzzer keep theirs (libFuzzer's SIGALRM is its -timeout).
Terminal& TerminalOfType(size_t type) {
  static Terminal t = [] {
    Terminal t;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    t.read_fd = fds[0];
    t.write_fd = fds[1];
    fcntl(t.write_fd, F_SETPIPE_SZ, static_cast<int>(kMaxInput * 2));
    t.out_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (t.out_fd < 0) std::abort();
    // Not a terminal, so curses takes the size from here: 80 x 25 fits.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    return t;
  }();
  if (t.type == type) return t;
  t.frontend.reset();  // gives curses back before the next one starts
  static struct sigaction saved[NSIG];
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, nullptr, &saved[sig]);
  t.frontend =
      pc::MakeTerminalFrontend(pc::TerminalEndpoints{t.read_fd, t.out_fd, kTypes[type]}).value();
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &saved[sig], nullptr);
  t.type = type;
  for (int b = 0; b < 128; ++b) {
    const char key[2] = {static_cast<char>(b), 0};
    t.single_byte_key[b] = b != 0 && key_defined(key) > 0;
  }
  // All of an input is in the pipe before it is read: no need to wait
  // for the rest of an escape sequence.
  set_escdelay(0);
  // Off a terminal curses strips the eighth bit of what it reads; on a
  // terminal line of eight bits, as every terminal has today, it does not.
  meta(stdscr, TRUE);
  return t;
}

// The code points of text without ESC, read as strict UTF-8 where a byte
// that starts no valid character is skipped (and rings the bell in the
// front end); nothing when the bytes hold ESC.
std::optional<std::vector<char32_t>> PlainText(const uint8_t* p, size_t n) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < n;) {
    uint8_t b = p[i];
    if (b == 0x1B) return std::nullopt;
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    bool valid = len != 0 && i + len <= n;
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; valid && k < len; ++k) {
      valid = (p[i + k] & 0xC0) == 0x80;
      cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && cp >= kMin[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!valid) {
      ++i;
      continue;
    }
    out.push_back(cp);
    i += len;
  }
  return out;
}

// What a PC keyboard can put into the BIOS buffer: a code of the PC key
// table (printable ones on their US layout key or on the keypad, whose keys
// the terminal's keypad forms are), or a character typed through the code
// page, which has no key of its own.
void CheckPlausible(pc::BiosKey k) {
  if (k.ch >= 0x7F) {
    FUZZ_CHECK(k.scan == 0);
    return;
  }
  bool in_table = false, on_keypad = false;
  for (const pc::PcKeyInfo& row : pc::kPcKeys)
    for (pc::BiosCode c : row.codes) {
      const bool is = c != pc::kNoCode && pc::ToBiosKey(c) == k;
      in_table = in_table || is;
      on_keypad =
          on_keypad || (is && (row.lock == pc::KeyLock::kNum || row.key == pc::PcKey::kPadStar ||
                               row.key == pc::PcKey::kPadMinus || row.key == pc::PcKey::kPadPlus ||
                               row.key == pc::PcKey::kPadSlash));
    }
  FUZZ_CHECK(in_table);
  if (k.ch >= 0x20) FUZZ_CHECK(on_keypad || k.scan == pc::term::AsciiScanCode(k.ch));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t input_size) {
  // Byte 0 chooses the terminal type, the rest is what the terminal sends.
  if (input_size < 1 || input_size > kMaxInput) return -1;
  Terminal& t = TerminalOfType(input[0] % kTypeCount);
  const uint8_t* data = input + 1;
  const size_t size = input_size - 1;
  pc::test::FreshPc();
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

  auto text = PlainText(data, size);
  for (size_t i = 0; text && i < size; ++i)
    if (data[i] < 0x80 && t.single_byte_key[data[i]]) text.reset();
  if (text) {
    pc::term::KeyDecoder decoder;
    std::vector<pc::BiosKey> want;
    for (char32_t cp : *text) {
      pc::term::Decoded d = decoder.Char(cp, false);
      if (d.kind == pc::term::Decoded::kKey) want.push_back(d.key);
    }
    FUZZ_CHECK(std::vector<pc::BiosKey>(keys.begin(), keys.end()) == want);
  }
  pc::M().keys.clear();
  // The whole stall, whatever signal cuts a sleep short.
  const auto stall_end = std::chrono::steady_clock::now() + std::chrono::seconds(StallSeconds());
  while (std::chrono::steady_clock::now() < stall_end) std::this_thread::sleep_until(stall_end);
  return 0;
}
