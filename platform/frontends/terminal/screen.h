// Drawing the PC's text screen in the terminal: colours by what the
// terminal can do, only the cells that changed, each placed so that the
// terminal's wrap rules never matter, the cursor and its shape, a notice
// while the terminal is too small (drawn by curses), and the rows left
// printed on the terminal at the end.
#pragma once
#include <termios.h>

#include <string>

#include "platform/frontends/terminal/colour_map.h"
#include "platform/frontends/terminal/curses_use.h"
#include "platform/machine.h"
#include "platform/screen_damage.h"

namespace pc::term {

class ScreenPainter {
 public:
  // out_fd is the terminal curses writes to (curses' own screen is current).
  explicit ScreenPainter(int out_fd) : out_fd_(out_fd) {}

  // Colours and cursor shapes, once curses has started.
  void SetUp();
  // Draws what changed on the machine's text screen.
  void Present();
  // Shows the screen, or the notice when the terminal is too small.
  void CheckSize();
  // The terminal changed its size: everything is drawn anew.
  void HandleResize();
  bool TooSmall() const { return too_small_; }

  // What gives the terminal back as it was, after curses' own way back.
  std::string LeaveSequence() const;
  // Before curses' own way back: the cursor where curses takes it to be,
  // shown, the attributes off.
  void LeaveToCurses();
  // Once curses has ended: the terminal's own cursor shape when ours was set.
  void ResetShape();
  // Once curses has ended: the program's last screen as printed rows, in
  // the terminal's own modes (saved, null when unknown).
  void WriteLastRows(const termios* saved);

 private:
  void SetUpColours();
  std::string MoveTo(int row, int col) const;
  // The cells that changed, onto out.
  void DrawCells(const Damage& damage, std::string& out);
  // The cursor's place, visibility and shape, onto out.
  void ApplyCursor(const Damage& damage, std::string& out);
  void DrawNotice();
  // curses draws (only the cleared screen and the size notice) from a
  // cursor at the top left corner.
  void CursesRefresh();

  int out_fd_;
  ColourMode mode_ = ColourMode::kMono;
  // The description's sequences the drawing writes itself.
  const char* cup_ = nullptr;
  std::string sgr0_, civis_, cnorm_, cvvis_, wrap_off_, wrap_on_;
  const char* set_shape_ = nullptr;  // DECSCUSR, if the terminal has it
  std::string reset_shape_;          // empty when the terminal has no DECSCUSR

  DamageTracker shown_;  // what the terminal shows
  bool shape_changed_ = false;
  bool cursor_hidden_ = false;
  bool too_small_ = false;
};

}  // namespace pc::term
