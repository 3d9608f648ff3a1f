// The smallest curses program, the start benchmark's yardstick: a line on
// the screen, then it waits for a key.
#include <curses.h>

int main() {
  initscr();
  mvaddstr(0, 0, "hello from curses");
  refresh();
  getch();
  endwin();
  return 0;
}
