// ZENTHAPP's start in a pseudo-terminal beside the terminal programs it
// stands beside: `dialog --msgbox` (Debian's dialog) and a curses hello
// (ncurses_hello). Each is started 15 times, in turn with the others, on
// an 80 x 25 xterm-256color pseudo-terminal read back through libvterm (which also answers the
// program's queries, as a terminal would): from fork to the moment its
// picture shows (ZENTHAPP's title whole, dialog's OK button, the hello
// line), median and spread, and its peak RSS then. Run from the pack folder
// (make bench does), with ncurses_hello in tools/ beside this benchmark.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/cp437.h"
#include "platform/machine.h"
#include "platform/text_screen.h"
#include "zenthapp/screens/screens.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 15;

struct Terminal {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int master = -1;

  // Row row (from 1) as UTF-8, trailing blanks cut.
  std::string Row(int row) const {
    std::string out;
    for (int c = 0; c < pc::kTextCols; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen, VTermPos{row - 1, c}, &cell);
      const char32_t ch = cell.chars[0] ? static_cast<char32_t>(cell.chars[0]) : U' ';
      pc::AppendUtf8(out, ch);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  }
  bool Shows(const std::string& text) const {
    for (int r = 1; r <= pc::kTextRows; ++r)
      if (Row(r).find(text) != std::string::npos) return true;
    return false;
  }
};

void Answer(const char* s, size_t len, void* user) {
  auto* t = static_cast<Terminal*>(user);
  [[maybe_unused]] const ssize_t n = write(t->master, s, len);
}

struct Start {
  double ms = -1;   // fork to the picture, -1 when it never showed
  double rss = -1;  // VmHWM then, MB
};

double HwmMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
  return -1;
}

Start RunOnce(const std::vector<std::string>& argv,
              const std::function<bool(const Terminal&)>& shown) {
  Terminal t;
  t.vt = vterm_new(pc::kTextRows, pc::kTextCols);
  vterm_set_utf8(t.vt, 1);
  t.screen = vterm_obtain_screen(t.vt);
  vterm_screen_reset(t.screen, 1);
  vterm_output_set_callback(t.vt, Answer, &t);
  winsize ws{};
  ws.ws_row = pc::kTextRows;
  ws.ws_col = pc::kTextCols;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto t0 = Clock::now();
  const pid_t pid = forkpty(&t.master, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("DISPLAY");
    execvp(args[0], args.data());
    _exit(127);
  }
  Start start;
  if (pid < 0) return start;
  const auto deadline = t0 + std::chrono::seconds(10);
  char buf[65536];
  while (Clock::now() < deadline) {
    pollfd p{t.master, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = read(t.master, buf, sizeof buf);
    if (n <= 0) break;
    vterm_input_write(t.vt, buf, static_cast<size_t>(n));
    if (shown(t)) {
      start.ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      start.rss = HwmMb(pid);
      break;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(t.master);
  vterm_free(t.vt);
  return start;
}

struct Figures {
  double median = -1, low = -1, high = -1, rss = -1;
};

struct Program {
  std::vector<std::string> argv;
  std::function<bool(const Terminal&)> shown;
  std::vector<double> ms, rss;
  bool failed = false;
};

// Each program once per round, in turn, so that a busy machine's drift
// falls on all of them; then each one's median.
void Measure(const std::vector<Program*>& programs) {
  for (Program* p : programs) RunOnce(p->argv, p->shown);  // caches warm
  for (int i = 0; i < kRuns; ++i)
    for (Program* p : programs) {
      const Start s = RunOnce(p->argv, p->shown);
      if (s.ms < 0) p->failed = true;
      p->ms.push_back(s.ms);
      p->rss.push_back(s.rss);
    }
}

Figures FiguresOf(Program& p) {
  if (p.failed) return {};
  std::sort(p.ms.begin(), p.ms.end());
  std::sort(p.rss.begin(), p.rss.end());
  return {p.ms[kRuns / 2], p.ms.front(), p.ms.back(), p.rss[kRuns / 2]};
}

// The title as the console driver draws it: its last row with text, and
// the pauses its script asks for (the driver's DelayUnits).
struct Title {
  int row = 0;
  std::string text;
  double pause_ms = 0;
};

Title ExpectedTitle() {
  pc::TextScreen screen;
  pc::AnsiDriver driver(screen);
  int units = 0;
  driver.on_delay_unit = [&] { ++units; };
  for (std::string_view chunk : zenth::screens::kTitle) driver.Write(std::string(chunk) + "\r\n");
  Title t;
  for (int r = pc::kTextRows; r >= 1 && t.row == 0; --r) {
    // As the terminal front end shows the glyphs.
    std::string text;
    for (int c = 1; c <= pc::kTextCols; ++c) {
      char32_t glyph = pc::Cp437ToUnicode(screen.At(r, c).ch);
      if (glyph == 0 || glyph == 0xA0) glyph = U' ';
      pc::AppendUtf8(text, glyph);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) t.row = r, t.text = text;
  }
  t.pause_ms = units * std::chrono::duration<double, std::milli>(pc::kDelayUnit).count();
  return t;
}

std::string Here() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/'));
}

}  // namespace

int main() {
  if (access("./ZENTHAPP", X_OK) != 0) {
    std::printf("start: not measured: no ./ZENTHAPP here (run from the pack folder)\n");
    return 0;
  }
  const Title title = ExpectedTitle();
  Program zenthapp{{"./ZENTHAPP"}, [&](const Terminal& t) {
                     return t.Row(title.row).find(title.text) != std::string::npos;
                   }};
  Program dialog_program{{"dialog", "--msgbox", "zenth pack", "6", "30"}, [](const Terminal& t) {
                           return t.Shows("< OK >") || t.Shows("<  OK  >");
                         }};
  Program hello_program{{Here() + "/tools/ncurses_hello"},
                        [](const Terminal& t) { return t.Shows("hello from curses"); }};
  Measure({&zenthapp, &dialog_program, &hello_program});
  const Figures zenth = FiguresOf(zenthapp);
  const Figures dialog = FiguresOf(dialog_program);
  const Figures hello = FiguresOf(hello_program);
  std::printf(
      "start in a pseudo-terminal (80x25 xterm-256color), fork to picture, median of %d "
      "(lowest-highest); peak RSS then\n",
      kRuns);
  std::printf("  %-22s %10s %18s %10s\n", "", "ms", "", "RSS MB");
  auto row = [](const char* name, const Figures& f) {
    if (f.median < 0) {
      std::printf("  %-22s not measured (the picture never showed)\n", name);
      return;
    }
    std::printf("  %-22s %10.1f     (%5.1f-%5.1f) %10.1f\n", name, f.median, f.low, f.high, f.rss);
  };
  row("ZENTHAPP to its title", zenth);
  row("dialog --msgbox", dialog);
  row("ncurses hello", hello);
  if (zenth.median < 0 || dialog.median < 0) return 0;
  const double time_goal = 1.3 * dialog.median + title.pause_ms;
  const double rss_goal = 1.3 * dialog.rss;
  std::printf(
      "  goals: start <= 1.3x dialog + the title's pauses (%.1f ms) = %.1f ms [%s]; "
      "RSS <= 1.3x dialog = %.1f MB [%s]\n",
      title.pause_ms, time_goal, zenth.median <= time_goal ? "met" : "MISSED", rss_goal,
      zenth.rss <= rss_goal ? "met" : "MISSED");
  return 0;
}
