// Runs a real program in a pseudo-terminal and reads its screen back the way
// a terminal shows it: the program's output goes into libvterm, keys go in as
// a terminal would send them.
#pragma once
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

struct ScreenCell {
  char32_t ch = U' ';
  Rgb fg, bg;         // as the terminal shows them
  int fg_index = -1;  // palette index when the colour was given as one
  int bg_index = -1;
  bool bold = false;
};

// The DelayUnit the tests ask for where they only need to get past the
// pause prompts: its animation of about 1600 units then plays in a tenth of
// a second instead of two.
constexpr int kQuickDelayUnitUs = 60;

struct RunOptions {
  std::string program;
  std::vector<std::string> args;
  std::string cwd;                                       // empty: the current directory
  std::string term = "xterm-256color";                   // empty: TERM unset
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  // A shorter DelayUnit for the program (the platform's test knob), so that
  // its pause prompts play in a moment; unset: the real 1.25 ms. Only the
  // process started here takes it, not one it starts in turn.
  std::optional<int> delay_unit_us;

  int rows = 25, cols = 80;
  // The terminal shows code page 437 (a DOS font, as BBS terminals): the
  // program's bytes from 128 up are that code page's glyphs, and typed
  // characters go to it as their code page bytes.
  bool cp437_terminal = false;
};

class PtySession {
 public:
  explicit PtySession(const RunOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Raw bytes, as a paste or a terminal's own encoding would send them.
  void Send(std::string_view bytes);
  // A key or a character as the terminal encodes it in its current modes.
  void Key(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void Char(char32_t ch, VTermModifier mod = VTERM_MOD_NONE);

  // Reads what the program wrote within timeout_ms; false once it has closed the terminal.
  bool Pump(int timeout_ms);
  // Reads at most max_bytes, as a terminal that takes its input slowly; false
  // once the program has closed the terminal.
  bool PumpAtMost(size_t max_bytes, int timeout_ms);
  // Pumps until pred holds or timeout_ms has passed.
  bool WaitFor(const std::function<bool()>& pred, int timeout_ms);
  bool WaitForText(int row, std::string_view text, int timeout_ms);
  // Pumps until the program has ended; its exit status (waitpid form).
  std::optional<int> WaitExit(int timeout_ms);

  // Rows and columns count from 1.
  std::string RowText(int row) const;  // UTF-8, trailing blanks removed
  ScreenCell At(int row, int col) const;
  int CursorRow() const;
  int CursorCol() const;
  bool CursorVisible() const { return cursor_visible_; }
  // VTERM_PROP_CURSORSHAPE_BLOCK, _UNDERLINE or _BAR_LEFT, as last set.
  int CursorShape() const { return cursor_shape_; }
  bool AltScreen() const { return alt_screen_; }
  bool AltScreenWasUsed() const { return alt_screen_used_; }
  void Resize(int rows, int cols);
  // Sets the size the terminal claims (the kernel's window size, up to
  // 65535 x 65535) while the screen read back keeps its own: for sizes no
  // screen could have.
  void ClaimSize(int rows, int cols);
  // Rows that scrolled off the top into the terminal's scroll-back so far.
  int ScrolledOff() const { return scrolled_off_; }
  // The terminal's line settings (termios) as the program left them.
  termios Settings() const;
  void Signal(int sig);
  // Closes the terminal's side, as closing a terminal window does.
  void CloseTerminal();
  pid_t pid() const { return pid_; }
  const std::string& transcript() const { return transcript_; }

 private:
  static int OnTermProp(VTermProp prop, VTermValue* val, void* user);
  static int OnScrollBack(int cols, const VTermScreenCell* cells, void* user);
  static void OnOutput(const char* bytes, size_t len, void* user);
  // What the program wrote, as the terminal takes it in.
  void Show(const char* bytes, size_t len);

  pid_t pid_ = -1;
  int master_ = -1;
  bool closed_ = false;
  std::optional<int> status_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool alt_screen_ = false;
  bool alt_screen_used_ = false;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  int scrolled_off_ = 0;
  bool cp437_ = false;
  std::string transcript_;
};

// Where a colour number came from does not matter to a user: the nearest of
// the 16 VGA text colours to what the terminal shows.
int NearestVgaColour(Rgb rgb);

}  // namespace e2e
