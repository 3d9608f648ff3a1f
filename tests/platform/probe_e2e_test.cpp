// The terminal front end end to end: a small program of its own in a
// pseudo-terminal, keys sent the way the terminal encodes them, the screen
// read back through libvterm.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch_dir.h"

namespace e2e {
namespace {

// Runs the probe program in a pseudo-terminal session, sends it keys, signals and size changes,
// and checks the screen, cursor and exit status that come back. Most tests share a fixture whose
// Start must come first, as it makes the session and waits for the first screen. Input and output
// are not in step, so a test waits for a text or a state with a time limit before it compares. The
// last tests make their own sessions, because they vary the terminal type. The expected texts,
// colours and exit codes are those written in term_probe.cpp, so the two change together.
constexpr int kStartMs = 10000;
constexpr int kKeyMs = 5000;
constexpr int kExitMs = 10000;

RunOptions Probe(int rows = 25, int cols = 80) {
  RunOptions o;
  o.program = PROBE_PATH;
  o.rows = rows;
  o.cols = cols;
  return o;
}

// The row that holds the text, 0 when none does.
int FindRow(const PtySession& s, std::string_view text, int rows = 25) {
  // Rows count from 1, which leaves 0 free to mean not found; callers test for a result above 0.
  // The topmost match wins.
  for (int r = 1; r <= rows; ++r)
    if (s.RowText(r).find(text) != std::string::npos) return r;
  return 0;
}

class ProbeTest : public ::testing::Test {
 protected:
  // In a test that loops, each call replaces the session with a fresh probe, so the key numbers
  // begin at 1 again. A failed assertion here leaves only Start, not the test that called it.
  void Start(RunOptions o = Probe()) {
    session = std::make_unique<PtySession>(o);
    ASSERT_TRUE(session->WaitForText(1, "probe ready", kStartMs)) << session->RowText(1);
  }
  // Waits until the probe has shown its key number n; returns "ch/scan".
  std::string KeyShown(int n) {
    // The number is the probe's own count since it started, and the colon after it keeps key 1
    // from matching key 10. Row 3 holds only the latest key, so after several keys at once only
    // the last can be waited for.
    std::string prefix = "key " + std::to_string(n) + ": ";
    if (!session->WaitForText(3, prefix, kKeyMs)) return "none (" + session->RowText(3) + ")";
    return session->RowText(3).substr(prefix.size());
  }
  std::unique_ptr<PtySession> session;
};

TEST_F(ProbeTest, ShowsGlyphsInVgaColoursOnTheAlternateScreen) {
  Start();
  EXPECT_TRUE(session->AltScreen());
  // The probe puts the code page 437 bytes DB B0 B1 B2 C4 F9; these are the same glyphs in
  // Unicode.
  EXPECT_EQ(session->RowText(2), "\u2588\u2591\u2592\u2593\u2500\u2219");
  ScreenCell p = session->At(1, 1);
  // The probe writes this word through ANSI codes 1;35: magenta is 5 and bold adds 8, which gives
  // 13.
  EXPECT_EQ(NearestVgaColour(p.fg), 13);
  // Indices 0 to 15 are the ones a terminal theme may recolour; from 16 on come the fixed colour
  // cube and the greys.
  EXPECT_GE(p.fg_index, 16) << "never a theme colour";
  ScreenCell r = session->At(1, 7);  // "ready": light grey on black
  EXPECT_EQ(NearestVgaColour(r.fg), 7);
  EXPECT_EQ(NearestVgaColour(r.bg), 0);
  EXPECT_GE(r.bg_index, 16) << "black is the cube's black, not the theme's";
  // Row 2 is drawn with MakeAttr(6, 1), brown on blue.
  ScreenCell block = session->At(2, 1);
  EXPECT_EQ(NearestVgaColour(block.fg), 6);
  EXPECT_EQ(NearestVgaColour(block.bg), 1);
  EXPECT_EQ(session->CursorRow(), 5);
  EXPECT_EQ(session->CursorCol(), 10);
}

constexpr VTermKey Fn(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION_0 + n); }

struct TerminalKey {
  const char* name;
  VTermKey key;  // VTERM_KEY_NONE: send ch instead
  char32_t ch;
  VTermModifier mod;
  const char* shown;  // "ch/scan" as the BIOS gives it
};

TEST_F(ProbeTest, KeysAsTheTerminalSendsThemBecomeBiosKeys) {
  Start();
  // The wanted values are the character code and the scan code. Keys without a character give 0
  // and are told apart by scan code alone, as Left 0/75 and Ctrl+Left 0/115. The umlaut and the
  // pound sign give their code page 437 codes, 129 and 156, with scan code 0.
  const TerminalKey keys[] = {
      {"Enter", VTERM_KEY_ENTER, 0, VTERM_MOD_NONE, "13/28"},
      {"Esc", VTERM_KEY_ESCAPE, 0, VTERM_MOD_NONE, "27/1"},
      {"Backspace", VTERM_KEY_BACKSPACE, 0, VTERM_MOD_NONE, "8/14"},
      {"Tab", VTERM_KEY_TAB, 0, VTERM_MOD_NONE, "9/15"},
      {"Shift+Tab", VTERM_KEY_TAB, 0, VTERM_MOD_SHIFT, "0/15"},
      {"Up", VTERM_KEY_UP, 0, VTERM_MOD_NONE, "0/72"},
      {"Down", VTERM_KEY_DOWN, 0, VTERM_MOD_NONE, "0/80"},
      {"Left", VTERM_KEY_LEFT, 0, VTERM_MOD_NONE, "0/75"},
      {"Right", VTERM_KEY_RIGHT, 0, VTERM_MOD_NONE, "0/77"},
      {"Home", VTERM_KEY_HOME, 0, VTERM_MOD_NONE, "0/71"},
      {"End", VTERM_KEY_END, 0, VTERM_MOD_NONE, "0/79"},
      {"PgUp", VTERM_KEY_PAGEUP, 0, VTERM_MOD_NONE, "0/73"},
      {"PgDn", VTERM_KEY_PAGEDOWN, 0, VTERM_MOD_NONE, "0/81"},
      {"Ins", VTERM_KEY_INS, 0, VTERM_MOD_NONE, "0/82"},
      {"Del", VTERM_KEY_DEL, 0, VTERM_MOD_NONE, "0/83"},
      {"Ctrl+Left", VTERM_KEY_LEFT, 0, VTERM_MOD_CTRL, "0/115"},
      {"Ctrl+Right", VTERM_KEY_RIGHT, 0, VTERM_MOD_CTRL, "0/116"},
      {"Ctrl+End", VTERM_KEY_END, 0, VTERM_MOD_CTRL, "0/117"},
      {"Ctrl+PgDn", VTERM_KEY_PAGEDOWN, 0, VTERM_MOD_CTRL, "0/118"},
      {"Ctrl+Home", VTERM_KEY_HOME, 0, VTERM_MOD_CTRL, "0/119"},
      {"Ctrl+PgUp", VTERM_KEY_PAGEUP, 0, VTERM_MOD_CTRL, "0/132"},
      {"F1", Fn(1), 0, VTERM_MOD_NONE, "0/59"},
      {"F10", Fn(10), 0, VTERM_MOD_NONE, "0/68"},
      {"F12", Fn(12), 0, VTERM_MOD_NONE, "0/134"},
      {"Shift+F1", Fn(1), 0, VTERM_MOD_SHIFT, "0/84"},
      {"Ctrl+F5", Fn(5), 0, VTERM_MOD_CTRL, "0/98"},
      {"Alt+F10", Fn(10), 0, VTERM_MOD_ALT, "0/113"},
      {"Alt+N", VTERM_KEY_NONE, U'n', VTERM_MOD_ALT, "0/49"},
      {"Alt+Q", VTERM_KEY_NONE, U'q', VTERM_MOD_ALT, "0/16"},
      {"Alt+5", VTERM_KEY_NONE, U'5', VTERM_MOD_ALT, "0/124"},
      {"Ctrl+A", VTERM_KEY_NONE, U'a', VTERM_MOD_CTRL, "1/30"},
      {"Ctrl+C", VTERM_KEY_NONE, U'c', VTERM_MOD_CTRL, "3/46"},
      {"letter", VTERM_KEY_NONE, U'x', VTERM_MOD_NONE, "120/45"},
      {"u umlaut", VTERM_KEY_NONE, U'\u00FC', VTERM_MOD_NONE, "129/0"},
      {"pound", VTERM_KEY_NONE, U'\u00A3', VTERM_MOD_NONE, "156/0"},
  };
  // Runs in step with the probe's count over one session, so every entry must give exactly one
  // BIOS key. An entry that gave none or two would put all later ones out of step.
  int n = 0;
  for (const TerminalKey& k : keys) {
    SCOPED_TRACE(k.name);
    if (k.key == VTERM_KEY_NONE)
      session->Char(k.ch, k.mod);
    else
      session->Key(k.key, k.mod);
    EXPECT_EQ(KeyShown(++n), k.shown);
  }
}

TEST_F(ProbeTest, PastedTextArrivesAsTypedKeys) {
  Start();
  // Raw UTF-8 in one piece: a, b, e acute (two bytes), the euro sign (three bytes) and the
  // exclamation mark.
  session->Send("ab\xc3\xa9\xe2\x82\xac!");
  // The euro sign is not in code page 437. With a, b and e acute as keys 1 to 3, the exclamation
  // mark is key 4 only if the euro sign was dropped whole; one stray key from its bytes would make
  // it key 5.
  EXPECT_EQ(KeyShown(4), "33/2") << "the euro sign has no key";
  EXPECT_EQ(session->RowText(6), "ab\u00e9!");
}

TEST_F(ProbeTest, CursorShapeAndVisibilityReachTheTerminal) {
  Start();
  EXPECT_TRUE(session->CursorVisible());
  EXPECT_EQ(session->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  session->Char(U'h');
  EXPECT_TRUE(session->WaitFor(
      [&] { return session->CursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK; }, kKeyMs));
  session->Char(U'v');
  EXPECT_TRUE(session->WaitFor([&] { return !session->CursorVisible(); }, kKeyMs));
  session->Char(U'v');
  session->Char(U'u');
  // Two keys were sent, one to show the cursor and one to change its shape, and the screen may be
  // seen between them, so both conditions are waited for together.
  EXPECT_TRUE(session->WaitFor(
      [&] {
        return session->CursorVisible() &&
               session->CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE;
      },
      kKeyMs));
}

TEST_F(ProbeTest, NormalEndLeavesTheLastRowsInTheirColours) {
  Start();
  session->Char(U'q');
  auto status = session->WaitExit(kExitMs);
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  EXPECT_FALSE(session->AltScreen());
  // The probe clears its screen before it writes these rows, so nothing of the first screen may
  // remain. The blank row 2 has to survive between the two texts.
  EXPECT_EQ(session->RowText(1), "bye for now");
  EXPECT_EQ(session->RowText(2), "");
  EXPECT_EQ(session->RowText(3), "see you");
  EXPECT_EQ(NearestVgaColour(session->At(1, 1).fg), 13);
  // The second text starts with a space at column 4, so column 5 is its first visible letter.
  EXPECT_EQ(NearestVgaColour(session->At(1, 5).fg), 6);
  EXPECT_EQ(NearestVgaColour(session->At(3, 1).fg), 8);
  EXPECT_EQ(session->CursorRow(), 4);
  EXPECT_EQ(session->CursorCol(), 1);
  EXPECT_TRUE(session->CursorVisible());
  EXPECT_EQ(session->CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK) << "the terminal's own shape";
  // Text typed now is the shell's again: plain, in the default colours.
  ScreenCell after = session->At(4, 1);
  // An index of -1 means no palette colour. The program's colours have indices here, so one left
  // switched on would show.
  EXPECT_EQ(after.fg_index, -1);
}

TEST_F(ProbeTest, QuitSignalsEndTheProgramAndRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(sig);
    Start();
    session->Signal(sig);
    auto status = session->WaitExit(kExitMs);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    // The probe's quit handler adds 40 to the signal number: 55 for SIGTERM, 41 for SIGHUP, 42 for
    // SIGINT.
    EXPECT_EQ(WEXITSTATUS(*status), 40 + sig);
    EXPECT_FALSE(session->AltScreen());
    EXPECT_TRUE(session->CursorVisible());
    EXPECT_EQ(session->RowText(1), "probe ready") << "the last screen stays";
    // The quit handler writes this row just before it halts, so it shows that the screen's last
    // change is still brought out to the terminal.
    EXPECT_EQ(session->RowText(4), "signal " + std::to_string(sig));
  }
}

TEST_F(ProbeTest, ClosingTheTerminalEndsTheProgram) {
  Start();
  session->CloseTerminal();
  auto status = session->WaitExit(kExitMs);
  ASSERT_TRUE(status.has_value()) << "still running after its terminal went away";
  ASSERT_TRUE(WIFEXITED(*status));
  // Losing the terminal reaches the program as SIGHUP and takes the same quit path, ending in 41.
  // There is no screen left to read, so the status is the only evidence.
  EXPECT_EQ(WEXITSTATUS(*status), 40 + SIGHUP);
}

// Whether this build has AddressSanitizer, whose SIGSEGV handler reports a
// crash before the program ends.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang answers through __has_feature, GCC through the macro above. The test is nested because a
// compiler without __has_feature could not parse the call in the same condition.
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The terminal is given back first; then the signal goes where it went
// before the front end: in the sanitizer build its SIGSEGV handler, which
// reports the crash (and ends with its exit code 1), else the default.
TEST_F(ProbeTest, CrashesStillGiveTheTerminalBack) {
  // The three keys are std::terminate, a raised SIGSEGV and a write to an unmapped address. Only
  // the two SIGSEGV cases are reported by the sanitizer; the abort ends by its signal in either
  // build.
  struct Crash {
    char32_t key;
    int signal;
    bool sanitizer_reports;
  } crashes[] = {{U't', SIGABRT, false}, {U's', SIGSEGV, true}, {U'f', SIGSEGV, true}};
  for (const Crash& c : crashes) {
    SCOPED_TRACE(static_cast<char>(c.key));
    Start();
    session->Char(c.key);
    auto status = session->WaitExit(kExitMs);
    ASSERT_TRUE(status.has_value());
    if (kAddressSanitizer && c.sanitizer_reports) {
      // The report is looked for in the session's transcript, so it need not still be on the
      // screen.
      EXPECT_NE(session->transcript().find("ERROR: AddressSanitizer: SEGV"), std::string::npos)
          << "the sanitizer's report";
      EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) != 0);
    } else {
      // The program must die of the signal itself: a handler that restored the terminal and then
      // exited normally would fail here.
      ASSERT_TRUE(WIFSIGNALED(*status));
      EXPECT_EQ(WTERMSIG(*status), c.signal);
    }
    EXPECT_FALSE(session->AltScreen());
    EXPECT_TRUE(session->CursorVisible());
  }
}

TEST_F(ProbeTest, ASmallTerminalGetsANoticeAndTheProgramWaits) {
  // Start cannot be used, as it waits for the first screen, and at 20 x 60 only the notice is
  // shown.
  session = std::make_unique<PtySession>(Probe(20, 60));
  ASSERT_TRUE(session->WaitFor(
      [&] {
        for (int r = 1; r <= 20; ++r)
          if (session->RowText(r).find("at least 80 x 24") != std::string::npos) return true;
        return false;
      },
      kStartMs));
  session->Char(U'x');  // typed while too small: kept for later
  // Gives the key time to arrive while the terminal is still too small; otherwise it might be read
  // only after the resize, and the test would show nothing about keeping it.
  session->Pump(300);
  session->Resize(25, 80);
  ASSERT_TRUE(session->WaitForText(1, "probe ready", kStartMs));
  EXPECT_EQ(KeyShown(1), "120/45");
  // Shrinking again brings the notice back; growing redraws everything.
  session->Resize(23, 80);
  // With 23 rows and 80 columns only the height is short, by one row, and that alone must bring
  // the notice.
  EXPECT_TRUE(session->WaitFor(
      [&] {
        for (int r = 1; r <= 23; ++r)
          if (session->RowText(r).find("at least 80 x 24") != std::string::npos) return true;
        return false;
      },
      kStartMs));
  session->Resize(30, 100);
  EXPECT_TRUE(session->WaitForText(1, "probe ready", kStartMs));
  EXPECT_TRUE(session->WaitForText(2, "\u2588\u2591\u2592\u2593\u2500\u2219", kStartMs))
      << session->RowText(2);
  // The old key line must return with no new key sent, so the redraw comes from the screen the
  // program holds.
  EXPECT_TRUE(session->WaitForText(3, "key 1: 120/45", kStartMs)) << session->RowText(3);
}

TEST(ProbeTerminalTypes, UnknownTypesFallBackAndDumbOnesAreRefused) {
  struct Case {
    const char* term;
    bool runs;
  } cases[] = {{"no-such-terminal-type", true}, {"", true}, {"dumb", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    RunOptions o = Probe();
    o.term = c.term;
    PtySession s(o);
    if (c.runs) {
      ASSERT_TRUE(s.WaitForText(1, "probe ready", kStartMs)) << s.RowText(1);
      // Only a probe that runs needs the key to end; one that refuses the terminal exits by itself
      // with code 2.
      s.Char(U'q');
    }
    auto status = s.WaitExit(kExitMs);
    ASSERT_TRUE(status && WIFEXITED(*status));
    if (c.runs) {
      EXPECT_EQ(WEXITSTATUS(*status), 0);
      EXPECT_GT(FindRow(s, "bye for now"), 0);
    } else {
      EXPECT_EQ(WEXITSTATUS(*status), 2);
      EXPECT_GT(FindRow(s, "cannot show a screen on this terminal (type \"dumb\")"), 0);
    }
  }
}

// A terminal description of our own for 24-bit colour, compiled into a
// temporary terminfo folder: xterm-256color plus direct RGB colours.
std::string DirectColourTerminfo() {
  // Both statics are made on the first call and kept until the program ends, so the description is
  // compiled once. The folder comes first because the initializer of the path uses it. An empty
  // path tells the caller that tic failed.
  static const pc::test::ScratchDir scratch{"probe-terminfo"};
  static const std::string dir = [] {
    const std::string d = scratch.PathOf("terminfo");
    const std::string src = scratch.PathOf("probe-direct.src");
    FILE* f = std::fopen(src.c_str(), "w");
    // The colour number is the RGB value itself, split by division and masking: 0xFF55FF is sent
    // as 255;85;255. The entries marked @ cancel what xterm-256color would add for changing the
    // palette, and they must stand before use= to win over it.
    std::fputs(
        "probe-direct|xterm with direct colour for tests,\n"
        "\tRGB, colors#0x1000000, pairs#0x10000,\n"
        "\tsetaf=\\E[38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
        "\tsetab=\\E[48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%dm,\n"
        "\toc@, initc@, ccc@, use=xterm-256color,\n",
        f);
    std::fclose(f);
    // The -x option makes tic keep RGB, which is not one of the standard capabilities.
    std::string cmd = "mkdir -p '" + d + "' && tic -x -o '" + d + "' '" + src + "' 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return std::string();
    return d;
  }();
  return dir;
}

struct ColourCase {
  const char* term;
  bool direct;    // use the terminfo above
  bool indexed;   // colours come as palette indices (else as RGB)
  int min_index;  // lowest index a colour may have
  int magenta;    // what light magenta comes out as: an index, or -1 for RGB
  bool bold;      // whether the bright half is made with bold
  bool standard;  // the 16 standard colours: how they look is the theme's
};

TEST(ProbeColours, EachKindOfTerminalGetsItsBestColours) {
  // Index 207 is 16 + 36 * 5 + 6 * 1 + 5, the cube colour FF 5F FF, the nearest to VGA's FF 55 FF.
  // With 8 colours the same magenta is index 5 and bold.
  const ColourCase cases[] = {
      {"xterm-256color", false, true, 16, 207, false, false},
      {"tmux-256color", false, true, 16, 207, false, false},
      {"xterm", false, true, 0, 5, true, true},  // 8 colours: bold makes light
      {"linux", false, true, 0, 5, true, true},  // the Linux console: no alternate screen
      {"probe-direct", true, false, 0, -1, false, false},
  };
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(c.term);
    RunOptions o = Probe();
    o.term = c.term;
    if (c.direct) {
      std::string dir = DirectColourTerminfo();
      ASSERT_FALSE(dir.empty()) << "tic could not build the test terminfo";
      o.env.push_back({"TERMINFO", dir});
    }
    PtySession s(o);
    ASSERT_TRUE(s.WaitForText(1, "probe ready", kStartMs)) << s.RowText(1);
    ScreenCell p = s.At(1, 1), block = s.At(2, 1);
    if (c.indexed) {
      EXPECT_EQ(p.fg_index, c.magenta);
      EXPECT_GE(block.fg_index, c.min_index);
      EXPECT_GE(block.bg_index, c.min_index);
    } else {
      EXPECT_EQ(p.fg, (Rgb{0xFF, 0x55, 0xFF})) << "exact VGA light magenta";
      EXPECT_EQ(block.fg, (Rgb{0xAA, 0x55, 0x00})) << "exact VGA brown";
      EXPECT_EQ(block.bg, (Rgb{0x00, 0x00, 0xAA})) << "exact VGA blue";
    }
    EXPECT_EQ(p.bold, c.bold);
    if (c.standard) {
      // VGA and ANSI number the colours with the red and blue bits swapped: brown 6 (110) becomes
      // 3 (011), and blue 1 (001) becomes 4 (100).
      EXPECT_EQ(block.fg_index, 3) << "brown is the standard yellow";
      EXPECT_EQ(block.bg_index, 4) << "blue";
    } else {
      // What shows is nearest to the VGA colours.
      EXPECT_EQ(NearestVgaColour(block.fg), 6);
      EXPECT_EQ(NearestVgaColour(block.bg), 1);
    }
    s.Char(U'q');
    auto status = s.WaitExit(kExitMs);
    ASSERT_TRUE(status && WIFEXITED(*status));
    // A terminal without an alternate screen may leave these rows lower down, so the row is
    // searched for and the others are counted from it.
    int row = FindRow(s, "bye for now");
    ASSERT_GT(row, 0) << "the last rows are left on the terminal";
    EXPECT_EQ(s.RowText(row + 2), "see you");
    ScreenCell left = s.At(row, 1);
    EXPECT_EQ(left.bold, c.bold);
    if (c.indexed)
      EXPECT_EQ(left.fg_index, c.magenta) << "the rows left behind use the same colours";
    else
      EXPECT_EQ(left.fg, (Rgb{0xFF, 0x55, 0xFF}));
  }
}

}  // namespace
}  // namespace e2e
