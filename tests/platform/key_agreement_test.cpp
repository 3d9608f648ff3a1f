// The terminal and the window front end hold to the one PC key table: every
// press both can produce gives the same BIOS key. The window side is its
// keymap for the press's SDL scancode; the terminal side is what xterm sends
// for that press (and rxvt's and PuTTY's own forms, and the keypad's), read
// by the real terminal front end (curses on a pipe).
#define NCURSES_WIDECHAR 1
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ncursesw/curses.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/bios_keys.h"
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/frontends/window/keymap.h"
#include "platform/machine.h"

namespace pc {
namespace {

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
int XtermParam(KeyMods m) { return 1 + (m.shift ? 1 : 0) + (m.alt ? 2 : 0) + (m.ctrl ? 4 : 0); }
bool Plain(KeyMods m) { return !m.shift && !m.alt && !m.ctrl; }

// A key xterm sends as a control sequence: the final byte of ESC O x / ESC [
// 1;m x, or the number of ESC [ n ~ / ESC [ n;m ~.
struct SequenceKey {
  PcKey key;
  char final;
  int number;
};
constexpr SequenceKey kSequenceKeys[] = {
    {PcKey::kUp, 'A', 0},   {PcKey::kDown, 'B', 0}, {PcKey::kRight, 'C', 0}, {PcKey::kLeft, 'D', 0},
    {PcKey::kHome, 'H', 0}, {PcKey::kEnd, 'F', 0},  {PcKey::kIns, 0, 2},     {PcKey::kDel, 0, 3},
    {PcKey::kPgUp, 0, 5},   {PcKey::kPgDn, 0, 6},   {PcKey::kF1, 'P', 0},    {PcKey::kF2, 'Q', 0},
    {PcKey::kF3, 'R', 0},   {PcKey::kF4, 'S', 0},   {PcKey::kF5, 0, 15},     {PcKey::kF6, 0, 17},
    {PcKey::kF7, 0, 18},    {PcKey::kF8, 0, 19},    {PcKey::kF9, 0, 20},     {PcKey::kF10, 0, 21},
    {PcKey::kF11, 0, 23},   {PcKey::kF12, 0, 24},
};

// What xterm sends for a press (US layout, Alt as ESC first), with the cursor
// keys in application mode (ESC O A, as curses asks for them) or not (ESC [ A,
// as terminals that ignore the mode send them). nullopt where its bytes are
// those of another press (Ctrl+H is Backspace's ^H, Ctrl+I Tab, Ctrl+M Enter,
// Ctrl+[ Esc, Ctrl+Space Ctrl+2's NUL, Alt+Esc two Escs) or it cannot tell the
// key (keypad, Print Screen, the shift keys), or sends nothing of its own.
std::optional<std::string> XtermSends(PcKey key, KeyMods m, bool application) {
  for (const SequenceKey& k : kSequenceKeys) {
    if (k.key != key) continue;
    const std::string param = std::to_string(XtermParam(m));
    const bool function_key = k.final >= 'P';  // F1-F4 come as ESC O P-S either way
    if (k.number == 0 && Plain(m))
      return std::string(application || function_key ? "\x1bO" : "\x1b[") + k.final;
    if (k.number == 0) return "\x1b[1;" + param + k.final;
    return "\x1b[" + std::to_string(k.number) + (Plain(m) ? "" : ";" + param) + "~";
  }
  const std::string esc = m.alt ? "\x1b" : "";
  switch (key) {
    case PcKey::kEsc: return m.alt ? std::nullopt : std::optional<std::string>("\x1b");
    case PcKey::kBackspace: return m.ctrl ? std::nullopt : std::optional<std::string>(esc + "\x7f");
    case PcKey::kEnter: return m.ctrl ? std::nullopt : std::optional<std::string>(esc + "\r");
    case PcKey::kTab:
      if (m.ctrl || (m.alt && m.shift)) return std::nullopt;
      return m.shift ? "\x1b[Z" : esc + "\t";
    default: break;
  }
  const PcKeyInfo& info = Info(key);
  const BiosCode normal = info.codes[0];
  const char plain = static_cast<char>(normal & 0xFF);
  const bool keypad = info.lock == KeyLock::kNum || key == PcKey::kPadStar ||
                      key == PcKey::kPadMinus || key == PcKey::kPadPlus || key == PcKey::kPadSlash;
  if (normal == kNoCode || keypad || key == PcKey::kIntlBackslash || plain < 0x20 || plain >= 0x7F)
    return std::nullopt;
  if (m.ctrl) {
    if (key == PcKey::kH || key == PcKey::kI || key == PcKey::kM || key == PcKey::kLeftBracket ||
        key == PcKey::kSpace)
      return std::nullopt;
    const BiosCode ctrl = CodeAt(key, KeyColumn::kCtrl);
    if (key == PcKey::k2) return esc + std::string(1, '\0');
    if (ctrl == kNoCode) return std::nullopt;  // xterm's own codes for Ctrl+3 and the like
    return esc + std::string(1, static_cast<char>(ctrl & 0xFF));
  }
  const BiosCode typed = CodeAt(key, m.shift ? KeyColumn::kShift : KeyColumn::kNormal);
  return esc + std::string(1, static_cast<char>(typed & 0xFF));
}

// What rxvt-unicode sends where it differs from xterm: the cursor keys
// always in normal mode, Shift with them ESC [ a-d and Ctrl ESC O a-d; the
// editing and function keys as ESC [ n ~, with Ctrl ^, Shift $ and both @
// (Ctrl+End is ESC [ 8 ^, the description's kel). Its Shift+F1 is F11's
// bytes: no key of its own. nullopt for keys it sends as xterm does.
std::optional<std::string> RxvtSends(PcKey key, KeyMods m) {
  const std::string esc = m.alt ? "\x1b" : "";
  const char* arrows = "ABCD";
  const PcKey arrow_keys[] = {PcKey::kUp, PcKey::kDown, PcKey::kRight, PcKey::kLeft};
  for (int i = 0; i < 4; ++i) {
    if (key != arrow_keys[i]) continue;
    if (m.ctrl && m.shift) return std::nullopt;
    const char lower = static_cast<char>(arrows[i] - 'A' + 'a');
    if (m.ctrl) return esc + "\x1bO" + lower;
    if (m.shift) return esc + "\x1b[" + lower;
    return esc + "\x1b[" + arrows[i];
  }
  struct Numbered {
    PcKey key;
    int number;
  };
  const Numbered numbered[] = {
      {PcKey::kHome, 7}, {PcKey::kEnd, 8},  {PcKey::kIns, 2}, {PcKey::kDel, 3}, {PcKey::kPgUp, 5},
      {PcKey::kPgDn, 6}, {PcKey::kF1, 11},  {PcKey::kF2, 12}, {PcKey::kF3, 13}, {PcKey::kF4, 14},
      {PcKey::kF5, 15},  {PcKey::kF6, 17},  {PcKey::kF7, 18}, {PcKey::kF8, 19}, {PcKey::kF9, 20},
      {PcKey::kF10, 21}, {PcKey::kF11, 23}, {PcKey::kF12, 24}};
  for (const Numbered& n : numbered) {
    if (n.key != key) continue;
    const bool function_key = n.number >= 11;
    if (function_key && m.shift) return std::nullopt;
    const char* suffix = m.ctrl && m.shift ? "@" : m.ctrl ? "^" : m.shift ? "$" : "~";
    return esc + "\x1b[" + std::to_string(n.number) + suffix;
  }
  return std::nullopt;
}

// What PuTTY sends where it differs from xterm, with its defaults: the
// cursor keys in normal mode (the front end asks for it) and Ctrl with
// them in the other mode's form, ESC O A-D; Home and End as ESC [ 1 ~ and
// ESC [ 4 ~, F1-F12 as ESC [ n ~; no modifier with the editing and
// function keys but Alt (ESC first).
std::optional<std::string> PuttySends(PcKey key, KeyMods m) {
  const std::string esc = m.alt ? "\x1b" : "";
  const char* arrows = "ABCD";
  const PcKey arrow_keys[] = {PcKey::kUp, PcKey::kDown, PcKey::kRight, PcKey::kLeft};
  for (int i = 0; i < 4; ++i) {
    if (key != arrow_keys[i]) continue;
    if (m.shift) return std::nullopt;
    return esc + (m.ctrl ? "\x1bO" : "\x1b[") + arrows[i];
  }
  struct Numbered {
    PcKey key;
    int number;
  };
  const Numbered numbered[] = {
      {PcKey::kHome, 1}, {PcKey::kEnd, 4},  {PcKey::kIns, 2}, {PcKey::kDel, 3}, {PcKey::kPgUp, 5},
      {PcKey::kPgDn, 6}, {PcKey::kF1, 11},  {PcKey::kF2, 12}, {PcKey::kF3, 13}, {PcKey::kF4, 14},
      {PcKey::kF5, 15},  {PcKey::kF6, 17},  {PcKey::kF7, 18}, {PcKey::kF8, 19}, {PcKey::kF9, 20},
      {PcKey::kF10, 21}, {PcKey::kF11, 23}, {PcKey::kF12, 24}};
  for (const Numbered& n : numbered) {
    if (n.key != key) continue;
    if (m.ctrl || m.shift) return std::nullopt;
    return esc + "\x1b[" + std::to_string(n.number) + "~";
  }
  return std::nullopt;
}

// The keypad in application mode with Num Lock on, as xterm, rxvt, tmux
// and screen send it (ESC O p-y the digits, ESC O M Enter, ESC O j k m n o
// for * + - . /), and PuTTY (the digits, '.' and Enter the same, its +
// where the VT100 has its comma, ESC O l; its / * - are the VT100's PF
// keys, F2-F4 here).
std::optional<std::string> KeypadSends(PcKey key, bool putty) {
  const PcKey digits[] = {PcKey::kPad0, PcKey::kPad1, PcKey::kPad2, PcKey::kPad3, PcKey::kPad4,
                          PcKey::kPad5, PcKey::kPad6, PcKey::kPad7, PcKey::kPad8, PcKey::kPad9};
  for (int d = 0; d < 10; ++d)
    if (key == digits[d]) return std::string("\x1bO") + static_cast<char>('p' + d);
  switch (key) {
    case PcKey::kPadEnter: return "\x1bOM";
    case PcKey::kPadPeriod: return "\x1bOn";
    case PcKey::kPadPlus: return putty ? "\x1bOl" : "\x1bOk";
    case PcKey::kPadStar: return putty ? std::nullopt : std::optional<std::string>("\x1bOj");
    case PcKey::kPadMinus: return putty ? std::nullopt : std::optional<std::string>("\x1bOm");
    case PcKey::kPadSlash: return putty ? std::nullopt : std::optional<std::string>("\x1bOo");
    default: return std::nullopt;
  }
}

// The terminal front end reading from a pipe, as the given terminal type.
class PipeTerminal {
 public:
  explicit PipeTerminal(const char* type) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    out_fd_ = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Not a terminal, so curses takes the size from here.
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    frontend_ = MakeTerminalFrontend(TerminalEndpoints{read_fd_, out_fd_, type}).value();
  }
  ~PipeTerminal() {
    frontend_->Shutdown();
    frontend_.reset();
    close(read_fd_);
    close(write_fd_);
    close(out_fd_);
  }
  std::vector<BiosKey> KeysOf(const std::string& bytes) {
    M().keys.clear();
    if (write(write_fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      std::abort();
    frontend_->Pump(0);
    std::vector<BiosKey> keys(M().keys.begin(), M().keys.end());
    M().keys.clear();
    return keys;
  }

 private:
  int read_fd_ = -1, write_fd_ = -1, out_fd_ = -1;
  std::unique_ptr<Frontend> frontend_;
};

std::string Describe(PcKey key, KeyMods m) {
  return std::string(m.ctrl ? "Ctrl+" : "") + (m.alt ? "Alt+" : "") + (m.shift ? "Shift+" : "") +
         Info(key).name;
}

// Every terminal type of ncurses-base, so that the keys hold whatever the
// description lists: what it lists comes as curses' KEY_ codes, the rest as
// the raw sequences the key decoder reads.
class KeyAgreement : public testing::TestWithParam<const char*> {};

TEST_P(KeyAgreement, TerminalAndWindowGiveTheSameBiosKeys) {
  PipeTerminal terminal(GetParam());
  for (bool application : {true, false}) {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
      const auto code = static_cast<SDL_Scancode>(sc);
      const PcKey key = keymap::KeyOf(code);
      if (key == PcKey::kNone) continue;
      for (int bits = 0; bits < 8; ++bits) {
        const KeyMods m{.shift = (bits & 1) != 0, .ctrl = (bits & 2) != 0, .alt = (bits & 4) != 0};
        const std::optional<std::string> bytes = XtermSends(key, m, application);
        if (!bytes) continue;
        // Alt+key as ESC and the key's byte, where the description makes
        // those two bytes a key of its own (the Linux console's ESC Tab is
        // its Shift+Tab): what the terminal says holds.
        if (bytes->size() == 2 && (*bytes)[0] == 27 && key_defined(bytes->c_str()) > 0) continue;
        std::vector<BiosKey> want;
        if (auto k = BiosKeyFor(key, m)) want.push_back(*k);
        EXPECT_EQ(terminal.KeysOf(*bytes), want)
            << Describe(key, m) << (application ? " (application mode)" : "");
      }
    }
  }
}

// A terminal's own forms, read as its own description: rxvt-unicode's and
// PuTTY's keys where they are not xterm's, and every terminal's keypad in
// application mode, each the BIOS key the window gives for the press
// (the keypad's with Num Lock on).
struct OwnForms {
  const char* type;
  std::optional<std::string> (*sends)(PcKey, KeyMods);  // null: the keypad only
  bool putty;
};

void PrintTo(const OwnForms& f, std::ostream* os) { *os << f.type; }

class TerminalsOwnForms : public testing::TestWithParam<OwnForms> {};

TEST_P(TerminalsOwnForms, GiveTheWindowsBiosKeys) {
  const OwnForms& t = GetParam();
  ResetMachine();
  PipeTerminal terminal(t.type);
  int checked = 0;
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const PcKey key = keymap::KeyOf(static_cast<SDL_Scancode>(sc));
    if (key == PcKey::kNone) continue;
    if (const std::optional<std::string> bytes = KeypadSends(key, t.putty)) {
      const KeyMods num{.num = true};
      std::vector<BiosKey> want;
      if (auto k = BiosKeyFor(key, num)) want.push_back(*k);
      EXPECT_EQ(terminal.KeysOf(*bytes), want) << t.type << " " << Describe(key, num);
      ++checked;
    }
    if (!t.sends) continue;
    for (int bits = 0; bits < 8; ++bits) {
      const KeyMods m{.shift = (bits & 1) != 0, .ctrl = (bits & 2) != 0, .alt = (bits & 4) != 0};
      const std::optional<std::string> bytes = t.sends(key, m);
      if (!bytes) continue;
      std::vector<BiosKey> want;
      if (auto k = BiosKeyFor(key, m)) want.push_back(*k);
      EXPECT_EQ(terminal.KeysOf(*bytes), want) << t.type << " " << Describe(key, m);
      ++checked;
    }
  }
  EXPECT_GT(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, TerminalsOwnForms,
    testing::Values(OwnForms{"rxvt-unicode-256color", RxvtSends, false},
                    OwnForms{"rxvt-unicode", RxvtSends, false}, OwnForms{"putty", PuttySends, true},
                    OwnForms{"putty-256color", PuttySends, true},
                    OwnForms{"xterm-256color", nullptr, false}, OwnForms{"xterm", nullptr, false},
                    OwnForms{"tmux-256color", nullptr, false},
                    OwnForms{"screen-256color", nullptr, false}, OwnForms{"vt100", nullptr, false},
                    OwnForms{"vt220", nullptr, false}),
    [](const testing::TestParamInfo<OwnForms>& p) {
      std::string n;
      for (const char* c = p.param.type; *c; ++c) n += std::isalnum(*c) ? *c : '_';
      return n;
    });

INSTANTIATE_TEST_SUITE_P(Types, KeyAgreement,
                         testing::Values("xterm-256color", "xterm", "linux", "screen-256color",
                                         "tmux-256color", "rxvt-unicode-256color", "vt220", "vt100",
                                         "ansi"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           std::string n;
                           for (const char* c = p.param; *c; ++c) n += std::isalnum(*c) ? *c : '_';
                           return n;
                         });

}  // namespace

void PrintTo(const BiosKey& k, std::ostream* os) { *os << int(k.ch) << "/" << int(k.scan); }

}  // namespace pc
