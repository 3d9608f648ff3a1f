// Measurements of the text path to the terminal:
//  - the console driver (pc::AnsiDriver) against libvterm on the same ANSI
//    art bytes, side by side, and their ratio;
//  - the bytes the terminal front end writes to draw the title screen and to
//    move the menu's light bar by one entry (benchmark counters);
//  - the CPU a program uses while it waits for a key, over ten seconds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/exit_chain.h"
#include "platform/frontends/terminal/terminal_frontend.h"
#include "platform/machine.h"
#include "platform/text_screen.h"
#include "zenthapp/menu.h"
#include "zenthapp/screens/screens.h"

namespace {

using Clock = std::chrono::steady_clock;

// A screen script as the console channel sends it: every chunk and a CR LF.
template <typename Script>
std::string ScriptBytes(const Script& script, int empty_lines) {
  std::string out;
  for (std::string_view chunk : script) out.append(chunk).append("\r\n");
  for (int i = 0; i < empty_lines; ++i) out += "\r\n";
  return out;
}

struct Art {
  const char* name;
  std::string bytes;
};

const std::vector<Art>& Arts() {
  static const std::vector<Art> arts = [] {
    std::vector<Art> a;
    a.push_back({"title", ScriptBytes(zenth::screens::kTitle, 1)});
    a.push_back({"menu", ScriptBytes(zenth::screens::kMenu, 1)});
    a.push_back({"info", ScriptBytes(zenth::screens::kInfo, 2)});
    return a;
  }();
  return arts;
}

void BM_AnsiDriver(benchmark::State& state) {
  const Art& art = Arts()[static_cast<size_t>(state.range(0))];
  state.SetLabel(art.name);
  pc::TextScreen screen;
  pc::AnsiDriver driver(screen);
  for (auto _ : state) {
    driver.Write(art.bytes);
    benchmark::DoNotOptimize(screen.At(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.bytes.size()));
}

void BM_Libvterm(benchmark::State& state) {
  const Art& art = Arts()[static_cast<size_t>(state.range(0))];
  state.SetLabel(art.name);
  VTerm* vt = vterm_new(25, 80);
  vterm_set_utf8(vt, 0);  // the bytes are code page 437, not UTF-8
  VTermScreen* screen = vterm_obtain_screen(vt);
  vterm_screen_reset(screen, 1);
  for (auto _ : state) {
    vterm_input_write(vt, art.bytes.data(), art.bytes.size());
    VTermScreenCell cell;
    vterm_screen_get_cell(screen, VTermPos{0, 0}, &cell);
    benchmark::DoNotOptimize(cell);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * art.bytes.size()));
  vterm_free(vt);
}

void ArtArgs(benchmark::internal::Benchmark* b) {
  for (size_t i = 0; i < Arts().size(); ++i) b->Arg(static_cast<int64_t>(i));
}
BENCHMARK(BM_AnsiDriver)->Apply(ArtArgs);
BENCHMARK(BM_Libvterm)->Apply(ArtArgs);

// The terminal front end on a pseudo-terminal of its own, as xterm-256color.
class PtyFrontend {
 public:
  PtyFrontend() {
    winsize ws{};
    ws.ws_row = pc::kTextRows;
    ws.ws_col = pc::kTextCols;
    openpty(&master_, &slave_, nullptr, nullptr, &ws);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    pc::ResetMachine();
    frontend_ = pc::MakeTerminalFrontend({slave_, slave_, "xterm-256color"}).value();
    pc::M().frontend = frontend_.get();
  }
  ~PtyFrontend() {
    frontend_->Shutdown();
    pc::M().frontend = nullptr;
    close(master_);
    close(slave_);
  }
  // Shows the model and returns how many bytes that wrote to the terminal.
  size_t Present() {
    frontend_->Present();
    size_t total = 0;
    char buf[65536];
    ssize_t n;
    while ((n = read(master_, buf, sizeof buf)) > 0) total += static_cast<size_t>(n);
    return total;
  }

 private:
  int master_ = -1, slave_ = -1;
  std::unique_ptr<pc::Frontend> frontend_;
};

void DrawEntry(int i, bool lit) {
  uint8_t attr = lit ? pc::MakeAttr(10, 0) : pc::MakeAttr(15, 7);
  int row = 12 + i;
  pc::M().text.Put(row, 27, ' ', attr);
  for (int c = 0; c < 26; ++c)
    pc::M().text.Put(row, 28 + c, static_cast<uint8_t>(zenth::MenuEntries[i - 1][c]), attr);
}

void BM_FrontendBytes(benchmark::State& state) {
  PtyFrontend fe;
  fe.Present();  // the blank screen
  size_t title = 0, bar = 0, unchanged = 0;
  const std::string title_bytes = ScriptBytes(zenth::screens::kTitle, 1);
  const std::string menu_bytes = ScriptBytes(zenth::screens::kMenu, 1);
  pc::M().text.cursor.visible = false;
  for (auto _ : state) {
    pc::M().text.Fill(1, pc::kTextRows, pc::kNormalAttr);
    fe.Present();
    pc::M().ansi.Reset();
    pc::M().ansi.Write(title_bytes);
    title = fe.Present();
    unchanged = fe.Present();

    pc::M().ansi.Write(menu_bytes);
    for (int i = 1; i <= 4; ++i) DrawEntry(i, i == 1);
    fe.Present();
    DrawEntry(1, false);
    DrawEntry(2, true);
    bar = fe.Present();
    DrawEntry(2, false);
    DrawEntry(1, true);
    fe.Present();
  }
  state.counters["title_bytes"] = static_cast<double>(title);
  state.counters["bar_move_bytes"] = static_cast<double>(bar);
  state.counters["unchanged_bytes"] = static_cast<double>(unchanged);
}
BENCHMARK(BM_FrontendBytes)->Iterations(20)->Unit(benchmark::kMillisecond);

// Nanoseconds a process has run on a CPU so far.
long long CpuNs(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (f >> ns) return ns;
  // Without schedstat: user + system clock ticks from stat.
  std::ifstream st("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(st, line);
  size_t close_paren = line.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::vector<std::string> fields;
  std::string field;
  for (size_t i = close_paren + 2; i <= line.size(); ++i) {
    if (i == line.size() || line[i] == ' ') {
      fields.push_back(field);
      field.clear();
    } else {
      field += line[i];
    }
  }
  if (fields.size() < 13) return -1;
  long long ticks = std::stoll(fields[11]) + std::stoll(fields[12]);
  return ticks * 1'000'000'000LL / sysconf(_SC_CLK_TCK);
}

// Keeps the pty drained for a while so that the child never blocks on output.
void Drain(int master, std::chrono::milliseconds how_long) {
  auto end = Clock::now() + how_long;
  char buf[65536];
  while (Clock::now() < end) {
    pollfd p{master, POLLIN, 0};
    int left = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (poll(&p, 1, left > 0 ? left : 0) > 0 && read(master, buf, sizeof buf) <= 0) break;
  }
}

// Share of one core the child used over `window`, after `warm_up`.
double IdleCpuPercent(pid_t pid, int master, std::chrono::milliseconds warm_up,
                      std::chrono::milliseconds window) {
  Drain(master, warm_up);
  long long before = CpuNs(pid);
  auto t0 = Clock::now();
  Drain(master, window);
  long long after = CpuNs(pid);
  double secs = std::chrono::duration<double>(Clock::now() - t0).count();
  if (before < 0 || after < 0) return -1;
  return 100.0 * static_cast<double>(after - before) / 1e9 / secs;
}

void StopChild(pid_t pid, int master) {
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    Drain(master, std::chrono::milliseconds(10));
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A child on a new 80 x 25 pseudo-terminal of type xterm-256color; the
// parent's end is non-blocking. Returns what forkpty does.
pid_t ForkOnPty(int* master) {
  winsize ws{};
  ws.ws_row = pc::kTextRows;
  ws.ws_col = pc::kTextCols;
  pid_t pid = forkpty(master, nullptr, nullptr, &ws);
  if (pid == 0) setenv("TERM", "xterm-256color", 1);
  if (pid > 0) fcntl(*master, F_SETFL, fcntl(*master, F_GETFL) | O_NONBLOCK);
  return pid;
}

// A program that only waits in WaitKey on the terminal front end.
void BM_IdleCpuWaitKey(benchmark::State& state) {
  double percent = -1;
  for (auto _ : state) {
    int master = -1;
    pid_t pid = ForkOnPty(&master);
    if (pid == 0) {
      pc::ResetMachine();
      pc::M().on_quit = [](int) { pc::Halt(0); };
      int code = pc::RunProgram(pc::MakeTerminalFrontend().value(), [] {
        pc::M().ansi.Write("\x1b[2Jwaiting for a key");
        for (;;) pc::WaitKey();
      });
      _exit(code);
    }
    percent = IdleCpuPercent(pid, master, std::chrono::milliseconds(500), std::chrono::seconds(10));
    StopChild(pid, master);
    close(master);
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleCpuWaitKey)->Iterations(1)->Unit(benchmark::kSecond);

// ZENTHAPP at its menu, when it sits in the current directory (make bench
// runs from the pack folder).
void BM_IdleCpuZenthappMenu(benchmark::State& state) {
  if (access("./ZENTHAPP", X_OK) != 0) {
    state.SkipWithError("no ./ZENTHAPP here");
    for (auto _ : state) {
    }
    return;
  }
  double percent = -1;
  for (auto _ : state) {
    int master = -1;
    pid_t pid = ForkOnPty(&master);
    if (pid == 0) {
      execl("./ZENTHAPP", "ZENTHAPP", static_cast<char*>(nullptr));
      _exit(127);
    }
    // A key typed during the title ends the first pause as soon as it has played.
    Drain(master, std::chrono::milliseconds(300));
    if (write(master, " ", 1) != 1) state.SkipWithError("cannot type");
    percent = IdleCpuPercent(pid, master, std::chrono::seconds(6), std::chrono::seconds(10));
    StopChild(pid, master);
    close(master);
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_IdleCpuZenthappMenu)->Iterations(1)->Unit(benchmark::kSecond);

// Bytes per second of one parser over the art, measured for about 300 ms.
template <typename Feed>
double Throughput(const std::string& bytes, Feed feed) {
  size_t total = 0;
  auto t0 = Clock::now();
  while (Clock::now() - t0 < std::chrono::milliseconds(300)) {
    for (int i = 0; i < 50; ++i) feed(bytes);
    total += 50 * bytes.size();
  }
  return static_cast<double>(total) / std::chrono::duration<double>(Clock::now() - t0).count();
}

void PrintSideBySide() {
  std::printf("\n%-10s %16s %16s %8s\n", "art", "AnsiDriver MB/s", "libvterm MB/s", "ratio");
  for (const Art& art : Arts()) {
    pc::TextScreen screen;
    pc::AnsiDriver driver(screen);
    double ours = Throughput(art.bytes, [&](const std::string& b) {
      driver.Write(b);
      benchmark::DoNotOptimize(screen.At(1, 1));
    });
    VTerm* vt = vterm_new(25, 80);
    vterm_set_utf8(vt, 0);
    VTermScreen* vs = vterm_obtain_screen(vt);
    vterm_screen_reset(vs, 1);
    double theirs = Throughput(
        art.bytes, [&](const std::string& b) { vterm_input_write(vt, b.data(), b.size()); });
    vterm_free(vt);
    std::printf("%-10s %16.1f %16.1f %7.1fx\n", art.name, ours / 1e6, theirs / 1e6, ours / theirs);
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSideBySide();
  return 0;
}
