// Drawing the PC's text screen in the terminal: colours by what the
// terminal can do, only the cells that changed, each placed so that the
// terminal's wrap rules never matter, the cursor and its shape, a view of
// 24 of the 25 rows that follows what happens on a terminal of 24 rows, a
// notice while the terminal is smaller (drawn by curses), and the rows left
// printed on the terminal at the end.
#pragma once
#include <termios.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/frontends/terminal/colour_map.h"
#include "platform/frontends/terminal/curses_use.h"
#include "platform/machine.h"
#include "platform/screen_damage.h"

namespace pc::term {

// The smallest terminal the screen is shown in: all 80 columns and 24 of
// its 25 rows.
inline constexpr int kMinRows = kTextRows - 1;
// Sizes past this are taken as this: nothing is drawn out there.
inline constexpr int kMaxSide = 1000;

class ScreenPainter {
 public:
  // in_fd and out_fd are the terminal curses reads and writes (curses' own
  // screen is current).
  ScreenPainter(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {}

  struct Options {
    bool cp437 = false;    // the terminal shows code page 437 bytes
    bool answers = false;  // the terminal answers queries (a terminal, not a pipe)
  };
  // Colours, cursor shapes and the terminal's size, once curses has started.
  void SetUp(const Options& options);
  // Keys typed while SetUp asked the terminal something.
  std::string TakeTypedAhead() { return std::exchange(typed_ahead_, std::string()); }

  // Draws what changed on the machine's text screen.
  void Present();
  // Shows the screen, or the notice when the terminal is too small.
  void CheckSize();
  // The terminal may have changed its size: drawn anew when it did, or
  // (changed) when it did and went back.
  void HandleResize(bool changed);
  bool TooSmall() const { return too_small_; }
  // The terminal answered a status request: it has read all written before.
  void OnReport();
  // How long a wait may last, at most, for a repaint held back (-1: any).
  int WaitLimitMs() const;
  // Time has passed: a terminal that never answers is not waited for longer.
  void Tick();

  // What gives the terminal back as it was, after curses' own way back.
  std::string LeaveSequence() const;
  // Before curses' own way back: the cursor where curses takes it to be,
  // shown, the attributes off.
  void LeaveToCurses();
  // Once curses has ended: the terminal's own cursor shape when ours was
  // set, and its own palette.
  void GiveBackModes();
  // Once curses has ended: the program's last screen as printed rows, in
  // the terminal's own modes (saved, null when unknown): below the shell's
  // last line, or without an alternate screen over the last screen, from
  // the top.
  void WriteLastRows(const termios* saved);
  // After a stop: the palette and keypad again, and everything drawn anew.
  void Resume();

  // The keypad in numeric mode and the cursor keys in normal mode, after
  // curses has asked for its application modes.
  void KeypadToNumeric();

  ColourMode colour_mode() const { return mode_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int view_top() const { return view_top_; }

 private:
  void SetUpColours();
  void SetPalette();
  std::string MoveTo(int row, int col) const;
  // The terminal's size (each side at most kMaxSide), and curses' own: no
  // larger than the screen, so that its memory stays small.
  void ReadSize();
  // The first row of the 25 that the terminal shows: where the cursor is,
  // or what was drawn last.
  int ViewTop(const Damage& damage) const;
  // The cells that changed, onto out.
  void DrawCells(const Damage& damage, std::string& out);
  // The cursor's place, visibility and shape, onto out.
  void ApplyCursor(const Damage& damage, std::string& out);
  void DrawNotice();
  // Everything anew: the screen or the notice; then, when the terminal
  // answers, a status request, and the next resize waits for its answer.
  void Repaint();
  // curses draws (only the cleared screen and the size notice) from a
  // cursor at the top left corner.
  void CursesRefresh();

  int in_fd_, out_fd_;
  Options options_;
  ColourMode mode_ = ColourMode::kMono;
  // The description's sequences the drawing writes itself, padded.
  const char* cup_ = nullptr;  // with its parameters yet to come
  std::string sgr0_, civis_, cnorm_, cvvis_, wrap_off_, wrap_on_, el_, ed_, rmkx_, smkx_;
  const char* set_shape_ = nullptr;  // DECSCUSR, if the terminal has it
  std::string reset_shape_;          // empty when the terminal has no DECSCUSR
  bool alternate_screen_ = false;

  // The palette entries set to the VGA colours, and how the terminal had them.
  std::vector<int> palette_entries_;
  std::map<int, std::string> palette_before_;
  std::string typed_ahead_;

  int rows_ = kTextRows, cols_ = kTextCols;
  int view_top_ = 1;

  DamageTracker shown_;  // what the terminal shows
  bool shape_changed_ = false;
  bool cursor_hidden_ = false;
  bool too_small_ = false;

  // A status request is out; resizes meanwhile are drawn once it is answered.
  bool awaiting_report_ = false;
  bool repaint_pending_ = false;
  std::chrono::steady_clock::time_point asked_at_;
};

}  // namespace pc::term
