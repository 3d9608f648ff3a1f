// ZENTHAPP as a bulletin board's door, with a small stand-in for the board:
// it writes the drop file, hands the door the caller's connection (a socket
// pair or a TCP connection whose end the door inherits, or its standard
// input and output) and plays the caller on an ANSI-BBS screen
// (tests/support/bbs_screen.h). No terminal and no TERM: the door needs none.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/bbs_screen.h"
#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using zenth::testing::Put;
using zenth::testing::RecordLine;
using zenth::testing::Slurp;

constexpr int kStepMs = 15000;
// The pause prompts in a tenth of a second (the platform's test knob).
constexpr int kQuickDelayUnitUs = 60;

// How the board hands the caller to the door.
enum class Line { kSocketPair, kTcp, kStdio };

const char* LineName(Line line) {
  switch (line) {
    case Line::kSocketPair: return "socket pair";
    case Line::kTcp: return "TCP";
    case Line::kStdio: return "standard input and output";
  }
  return "";
}

// A DOOR32.SYS for a caller: comm type 2 on socket `socket`, or 0.
std::string Door32(const std::string& handle, int socket, int minutes = 45, int node = 3) {
  const bool local = socket < 0;
  return std::string(local ? "0" : "2") + "\r\n" + std::to_string(local ? 0 : socket) +
         "\r\n38400\r\nStand-in BBS 1.0\r\n12\r\nReal Name\r\n" + handle + "\r\n30\r\n" +
         std::to_string(minutes) + "\r\n1\r\n" + std::to_string(node) + "\r\n";
}

// A DOOR.SYS of 52 lines for a caller with the alias.
std::string DoorSys(const std::string& alias, int node) {
  std::vector<std::string> l(52, "0");
  l[0] = "COM0:";
  l[3] = std::to_string(node);
  l[9] = "Real Name";
  l[17] = "2700";
  l[18] = "45";
  l[35] = alias;
  std::string s;
  for (const std::string& line : l) s += line + "\r\n";
  return s;
}

std::string FirstLines(const std::string& text, int lines) {
  size_t end = 0;
  for (int i = 0; i < lines; ++i) end = text.find('\n', end) + 1;
  return text.substr(0, end);
}

struct CallOptions {
  Line line = Line::kSocketPair;
  // The drop file's text; "{fd}" stands for the socket number the door gets.
  std::function<std::string(int fd)> drop;
  std::string drop_name = "DOOR32.SYS";
  // The drop file's path given to the door; empty: drop_name in the work folder.
  std::string drop_path;
  std::string record_dir;
  std::string work_dir;
  // A shorter second of the caller's time (the door's test knob); 0: real.
  int second_ms = 0;
  // A descriptor the door inherits besides the connection (a bad drop file's "socket").
  int extra_fd = -1;
  // Small socket buffers both ways (bytes), for a caller that stops reading.
  int socket_buffer = 0;
  std::vector<std::string> more_args;
};

// One caller's session: the board's side of the connection, the door's
// log (its standard error) and the caller's screen.
class Call {
 public:
  explicit Call(const CallOptions& o) {
    int door_in = -1, door_out = -1;  // the door's ends
    int socket_for_door = -1;
    if (o.line == Line::kSocketPair) {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("socketpair");
      caller_in_ = caller_out_ = pair[0];
      socket_for_door = pair[1];
      if (o.socket_buffer > 0) {
        setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &o.socket_buffer, sizeof o.socket_buffer);
        setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &o.socket_buffer, sizeof o.socket_buffer);
      }
    } else if (o.line == Line::kTcp) {
      const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t len = sizeof addr;
      if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
          listen(listener, 1) != 0 ||
          getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("listen");
      caller_in_ = caller_out_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (connect(caller_in_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("connect");
      socket_for_door = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      close(listener);
    } else {
      int to_door[2], from_door[2];
      if (pipe2(to_door, O_CLOEXEC) != 0 || pipe2(from_door, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
      door_in = to_door[0];
      caller_out_ = to_door[1];
      caller_in_ = from_door[0];
      door_out = from_door[1];
    }
    int log[2], stdout_pipe[2];
    if (pipe2(log, O_CLOEXEC) != 0 || pipe2(stdout_pipe, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    log_ = log[0];
    stdout_ = stdout_pipe[0];

    const std::string drop_path =
        o.drop_path.empty() ? o.work_dir + "/" + o.drop_name : o.drop_path;
    if (o.drop) {
      fs::create_directories(fs::path(drop_path).parent_path());
      Put(drop_path, o.drop(socket_for_door >= 0 ? socket_for_door : o.extra_fd));
    }
    std::vector<std::string> args = {ZENTHAPP_PATH, "--door", drop_path};
    if (!o.record_dir.empty()) args.insert(args.end(), {"--record-dir", o.record_dir});
    args.insert(args.end(), o.more_args.begin(), o.more_args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      if (chdir(o.work_dir.c_str()) != 0) _exit(126);
      const int null = open("/dev/null", O_RDWR);
      dup2(door_in >= 0 ? door_in : null, STDIN_FILENO);
      dup2(door_out >= 0 ? door_out : stdout_pipe[1], STDOUT_FILENO);
      dup2(log[1], STDERR_FILENO);
      // The inherited handles, as a board passes them.
      for (int fd : {socket_for_door, o.extra_fd})
        if (fd >= 0) fcntl(fd, F_SETFD, 0);
      unsetenv("TERM");
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      const std::string pid = std::to_string(getpid());
      setenv("ZENTH_TEST_DELAY_UNIT", (pid + ":" + std::to_string(kQuickDelayUnitUs)).c_str(), 1);
      if (o.second_ms > 0)
        setenv("ZENTH_TEST_DOOR_SECOND", (pid + ":" + std::to_string(o.second_ms)).c_str(), 1);
      else
        unsetenv("ZENTH_TEST_DOOR_SECOND");
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int fd : {door_in, door_out, socket_for_door, log[1], stdout_pipe[1]})
      if (fd >= 0) close(fd);
    for (int fd : {caller_in_, log_, stdout_}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  }

  ~Call() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      int st = 0;
      waitpid(pid_, &st, 0);
    }
    HangUp();
    for (int fd : {log_, stdout_})
      if (fd >= 0) close(fd);
  }
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  // The caller's bytes, as an ANSI-BBS terminal sends them.
  void Send(std::string_view bytes) {
    while (!bytes.empty() && caller_out_ >= 0) {
      const ssize_t n = write(caller_out_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  // Reads what the door sent within timeout_ms; false once the connection is closed.
  bool Pump(int timeout_ms) {
    ReadLogs();
    if (closed_ || caller_in_ < 0) return false;
    pollfd p{caller_in_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return true;
    char buf[65536];
    for (;;) {
      const ssize_t n = read(caller_in_, buf, sizeof buf);
      if (n > 0) {
        screen.Feed(std::string_view(buf, static_cast<size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) break;
      closed_ = true;
      break;
    }
    ReadLogs();
    return !closed_;
  }
  bool WaitFor(const std::function<bool()>& pred, int timeout_ms = kStepMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!pred()) {
      if (Clock::now() >= deadline) return false;
      if (!Pump(10)) {
        return pred();
      }
    }
    return true;
  }
  int Find(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (screen.RowText(r).find(text) != std::string::npos) return r;
    return 0;
  }
  bool Shows(int row, const std::string& text) {
    return WaitFor([&] { return screen.RowText(row).find(text) != std::string::npos; });
  }
  bool CursorAt(int row, int col) {
    return WaitFor([&] { return screen.CursorRow() == row && screen.CursorCol() == col; });
  }
  void Signal(int sig) { kill(pid_, sig); }
  // The board's side of the connection closes: carrier lost.
  void HangUp() {
    if (caller_out_ >= 0 && caller_out_ != caller_in_) close(caller_out_);
    if (caller_in_ >= 0) close(caller_in_);
    caller_in_ = caller_out_ = -1;
  }
  // The door's exit code; nothing when it does not end in time or ends by a signal.
  std::optional<int> ExitCode(int timeout_ms = kStepMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!status_) {
      int st = 0;
      const pid_t r = waitpid(pid_, &st, WNOHANG);
      if (r == pid_) {
        status_ = st;
        break;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      if (!Pump(10)) usleep(10000);
    }
    Pump(0);
    ReadLogs();
    if (!WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }
  // As ExitCode, reading nothing from the connection meanwhile.
  std::optional<int> ExitCodeWithoutReading(int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!status_) {
      int st = 0;
      if (waitpid(pid_, &st, WNOHANG) == pid_) {
        status_ = st;
        break;
      }
      if (Clock::now() >= deadline) return std::nullopt;
      usleep(10000);
    }
    if (!WIFEXITED(*status_)) return std::nullopt;
    return WEXITSTATUS(*status_);
  }
  const std::string& log() {
    ReadLogs();
    return log_text_;
  }
  const std::string& stdout_text() {
    ReadLogs();
    return stdout_text_;
  }

  e2e::BbsScreen screen;

 private:
  void ReadLogs() {
    char buf[4096];
    for (auto [fd, text] : {std::pair{log_, &log_text_}, std::pair{stdout_, &stdout_text_}}) {
      ssize_t n;
      while (fd >= 0 && (n = read(fd, buf, sizeof buf)) > 0)
        text->append(buf, static_cast<size_t>(n));
    }
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
  int caller_in_ = -1, caller_out_ = -1;
  bool closed_ = false;
  int log_ = -1, stdout_ = -1;
  std::string log_text_, stdout_text_;
};

// Where the artist form's answers start: its 17 questions, then the ten
// free-text lines.
struct Place {
  int row, col;
};
const Place kArtistPlaces[] = {{6, 9},   {7, 13},  {8, 23},  {9, 20},  {10, 12}, {11, 8},
                               {12, 15}, {13, 6},  {14, 17}, {15, 16}, {16, 22}, {17, 15},
                               {18, 30}, {19, 46}, {20, 30}, {21, 28}, {22, 45}};
constexpr int kFreeTextRow = 10, kFreeTextCol = 2, kFreeTextLines = 10;

std::vector<std::string> ArtistAnswers(const std::string& who) {
  std::vector<std::string> a;
  for (int i = 0; i < 17; ++i) a.push_back(who + " answer " + std::to_string(i + 1));
  for (int i = 0; i < kFreeTextLines; ++i) a.push_back(who + " line " + std::to_string(i + 1));
  return a;
}

class DoorE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // A door that has gone shows as EPIPE to the caller, not as a signal.
    signal(SIGPIPE, SIG_IGN);
    work_ = scratch_.str();
    records_ = work_ + "/records";
  }
  CallOptions Options(Line line, const std::string& handle) {
    CallOptions o;
    o.line = line;
    o.work_dir = work_;
    o.record_dir = records_;
    o.drop = [line, handle](int fd) { return Door32(handle, line == Line::kStdio ? -1 : fd); };
    return o;
  }
  // From the title through the pause prompt to the menu.
  static void ToMenu(Call& c) {
    ASSERT_TRUE(c.Shows(14, "z e n t h")) << c.screen.RowText(14) << c.log();
    c.Send("x");
    ASSERT_TRUE(c.WaitFor([&] { return c.Find("apply as an artist") > 0; }));
  }
  static void OpenArtistForm(Call& c) {
    c.Send("\r");
    ASSERT_TRUE(c.Shows(1, "artist application generator")) << c.screen.RowText(1);
    ASSERT_TRUE(c.CursorAt(6, 9));
  }
  // Answer i of the artist form typed and ended, then the next place.
  static void Answer(Call& c, int i, const std::string& text, const std::string& enter = "\r") {
    c.Send(text + enter);
    const int next = i + 1;
    if (next == 17 + kFreeTextLines) return;
    const Place at =
        next < 17 ? kArtistPlaces[next] : Place{kFreeTextRow + next - 17, kFreeTextCol};
    ASSERT_TRUE(c.CursorAt(at.row, at.col))
        << "after answer " << next << " \"" << text << "\": " << c.screen.CursorRow() << ","
        << c.screen.CursorCol();
  }
  static void PastThePauseToQuit(Call& c) {
    ASSERT_TRUE(c.WaitFor([&] { return c.Find("[PAUSE]") > 0; }));
    c.Send(" ");
    ASSERT_TRUE(c.WaitFor([&] { return c.Find("quit application") > 0; }));
    c.Send("\x1b[B\x1b[B\x1b[B\r");
  }
  fs::path CallerFolder(const std::string& name) const { return fs::path(records_) / name; }

  pc::test::ScratchDir scratch_{"zenth-door-e2e"};
  std::string work_, records_;
};

// One caller on a socket the door inherits: the artist form to its record
// in the caller's folder, the exit text left on the caller's screen.
TEST_F(DoorE2e, ArtistFormOverAnInheritedSocket) {
  Call c(Options(Line::kSocketPair, "Quill"));
  ToMenu(c);
  OpenArtistForm(c);
  std::vector<std::string> answers = ArtistAnswers("quill");
  answers[1] = "Jos\x82";  // code page 437 from the caller's terminal: é
  for (size_t i = 0; i < answers.size(); ++i) {
    Answer(c, static_cast<int>(i), answers[i]);
    if (i == 1) {
      EXPECT_NE(c.screen.RowText(7).find("first name :Jos\xC3\xA9"), std::string::npos);
    }
  }
  PastThePauseToQuit(c);
  EXPECT_EQ(c.ExitCode(), 0);
  EXPECT_EQ(Slurp(CallerFolder("Quill") / "ARTIST.APP"), RecordLine(answers));
  // The exit screen stays on the caller's screen, the cursor under it.
  EXPECT_EQ(c.screen.RowText(1), "zenth \xE2\x88\x99 application generator version 1.0");
  EXPECT_EQ(c.screen.RowText(4), "kid tested, mother approved!");
  EXPECT_EQ(c.screen.CursorRow(), 5);
  EXPECT_EQ(c.screen.CursorCol(), 1);
  EXPECT_TRUE(c.screen.CursorVisible());
  EXPECT_EQ(c.log(), "");
  EXPECT_EQ(c.stdout_text(), "");  // all of it went to the caller
  EXPECT_FALSE(fs::exists(fs::path(work_) / "ARTIST.APP"));
}

// Two callers at once, one on a socket pair, one over TCP with its client's
// telnet commands among the keys: each record in its own caller's folder.
TEST_F(DoorE2e, TwoCallersAtOnce) {
  // Each node has its drop file in a folder of its own.
  CallOptions on_node1 = Options(Line::kSocketPair, "Quill"), on_node2 = Options(Line::kTcp, "CON");
  on_node1.drop_name = "node1/DOOR32.SYS";
  on_node2.drop_name = "node2/DOOR32.SYS";
  Call a(on_node1);
  Call b(on_node2);
  ToMenu(a);
  ToMenu(b);
  OpenArtistForm(a);
  OpenArtistForm(b);
  const std::vector<std::string> for_a = ArtistAnswers("quill"), for_b = ArtistAnswers("con");
  for (size_t i = 0; i < for_a.size(); ++i) {
    Answer(a, static_cast<int>(i), for_a[i]);
    // A window size report and a no-operation from the telnet client, and
    // Enter as telnet clients send it.
    const std::string naws("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9), nop("\xff\xf1", 2);
    b.Send(i == 3 ? naws : nop);
    Answer(b, static_cast<int>(i), for_b[i], i % 2 ? "\r\n" : std::string("\r\0", 2));
  }
  PastThePauseToQuit(a);
  PastThePauseToQuit(b);
  EXPECT_EQ(a.ExitCode(), 0);
  EXPECT_EQ(b.ExitCode(), 0);
  EXPECT_EQ(Slurp(CallerFolder("Quill") / "ARTIST.APP"), RecordLine(for_a));
  // CON is a device name on DOS and Windows disks.
  EXPECT_EQ(Slurp(CallerFolder("%43ON") / "ARTIST.APP"), RecordLine(for_b));
  EXPECT_EQ(a.log() + b.log(), "");
}

// The caller hangs up in the middle of the form: the door ends at once and
// the caller's earlier record stays as it was, on every kind of connection.
TEST_F(DoorE2e, CarrierLostMidFormKeepsTheEarlierRecord) {
  for (Line line : {Line::kSocketPair, Line::kTcp, Line::kStdio}) {
    SCOPED_TRACE(LineName(line));
    const fs::path folder = CallerFolder("Quill");
    fs::create_directories(folder);
    const std::string earlier = RecordLine(ArtistAnswers("earlier"));
    Put(folder / "ARTIST.APP", earlier);
    {
      Call c(Options(line, "Quill"));
      ToMenu(c);
      OpenArtistForm(c);
      for (int i = 0; i < 5; ++i) Answer(c, i, "new " + std::to_string(i));
      c.Send("half an answ");
      ASSERT_TRUE(c.Shows(11, "half an answ"));
      const auto hung_up = Clock::now();
      c.HangUp();
      EXPECT_EQ(c.ExitCode(3000), 0);
      EXPECT_LT(Clock::now() - hung_up, std::chrono::seconds(2));
      EXPECT_EQ(c.log(), "ZENTHAPP: node 3: the caller \"Quill\" hung up\n");
    }
    EXPECT_EQ(Slurp(folder / "ARTIST.APP"), earlier);
    // Nothing else is left in the folder (the new record's temporary file).
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  }
}

// The board ends the door (a sysop's kick, the board going down): as
// Ctrl+C, the earlier record kept, also when the caller has stopped taking
// what the door sends.
TEST_F(DoorE2e, TheBoardEndsTheDoor) {
  const fs::path folder = CallerFolder("Quill");
  fs::create_directories(folder);
  const std::string earlier = RecordLine(ArtistAnswers("earlier"));
  Put(folder / "ARTIST.APP", earlier);
  {
    Call c(Options(Line::kSocketPair, "Quill"));
    ToMenu(c);
    OpenArtistForm(c);
    Answer(c, 0, "new");
    c.Signal(SIGTERM);
    EXPECT_EQ(c.ExitCode(3000), 0);
    EXPECT_EQ(c.log(), "");
  }
  EXPECT_EQ(Slurp(folder / "ARTIST.APP"), earlier);
  {
    // The caller reads nothing: the title fills the connection and the
    // door waits in a write when the board hangs up on it.
    CallOptions o = Options(Line::kSocketPair, "Quill");
    o.socket_buffer = 4096;
    Call c(o);
    usleep(500 * 1000);
    const auto hung_up = Clock::now();
    c.Signal(SIGHUP);
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    std::optional<int> code;
    while (!code && Clock::now() < deadline) code = c.ExitCodeWithoutReading(100);
    EXPECT_EQ(code, 0);
    EXPECT_LT(Clock::now() - hung_up, std::chrono::seconds(4));
  }
  EXPECT_EQ(Slurp(folder / "ARTIST.APP"), earlier);
}

// The caller's time: a notice over the bottom row a minute before it runs
// out, the answer being typed untouched, then the end with a line saying so.
TEST_F(DoorE2e, TimeLeftGivesANoticeThenTheEnd) {
  const fs::path folder = CallerFolder("Quill");
  fs::create_directories(folder);
  const std::string earlier = RecordLine(ArtistAnswers("earlier"));
  Put(folder / "ARTIST.APP", earlier);
  CallOptions o = Options(Line::kSocketPair, "Quill");
  // Two minutes of 80 ms seconds: the notice after 4.8 s, the end after 9.6 s.
  o.drop = [](int fd) { return Door32("Quill", fd, 2); };
  o.second_ms = 80;
  const auto start = Clock::now();
  Call c(o);
  ToMenu(c);
  OpenArtistForm(c);
  c.Send("abc");
  ASSERT_TRUE(c.Shows(6, "handle :abc"));
  const std::string notice = "One minute left: ZENTHAPP ends when your time is up.";
  ASSERT_TRUE(c.WaitFor([&] { return c.screen.RowText(25).find(notice) != std::string::npos; }))
      << c.screen.RowText(25);
  EXPECT_GT(Clock::now() - start, std::chrono::milliseconds(4000));
  EXPECT_EQ(c.screen.Bg(25, 80), 4);
  // Typing goes on where it was.
  c.Send("de");
  ASSERT_TRUE(c.Shows(6, "handle :abcde....")) << c.screen.RowText(6);
  ASSERT_TRUE(c.CursorAt(6, 14));
  EXPECT_NE(c.screen.RowText(25).find(notice), std::string::npos);

  EXPECT_EQ(c.ExitCode(), 0);
  EXPECT_GT(Clock::now() - start, std::chrono::milliseconds(9000));
  EXPECT_TRUE(c.WaitFor([&] { return c.Find("Your time is up: ZENTHAPP has ended.") > 0; }));
  EXPECT_EQ(c.log(), "ZENTHAPP: node 3: the caller \"Quill\" is out of time\n");
  EXPECT_EQ(Slurp(folder / "ARTIST.APP"), earlier);
}

// DOOR.SYS on standard input and output, Enter as CR LF: the courier form
// to its record in the alias's folder.
TEST_F(DoorE2e, DoorSysOnStandardInputAndOutput) {
  CallOptions o = Options(Line::kStdio, "");
  o.drop_name = "DOOR.SYS";
  o.drop = [](int) { return DoorSys("Dr. Who", 7); };
  Call c(o);
  ToMenu(c);
  c.Send("\x1b[B\r\n");
  ASSERT_TRUE(c.Shows(1, "courier application generator")) << c.screen.RowText(1);
  ASSERT_TRUE(c.CursorAt(6, 9));
  std::vector<std::string> typed;
  for (int i = 0; i < 16 + kFreeTextLines; ++i) {
    typed.push_back("who " + std::to_string(i + 1));
    c.Send(typed.back() + "\r\n");
    if (i < 15) {
      ASSERT_TRUE(c.WaitFor([&] { return c.screen.CursorRow() == 7 + i; }));
    } else if (i < 16 + kFreeTextLines - 1) {
      ASSERT_TRUE(c.CursorAt(kFreeTextRow + (i - 15), kFreeTextCol));
    }
  }
  PastThePauseToQuit(c);
  EXPECT_EQ(c.ExitCode(), 0);
  // The courier record keeps questions 13-16 as 14, 16, 15, 13.
  std::vector<std::string> record = typed;
  record[12] = typed[13];
  record[13] = typed[15];
  record[14] = typed[14];
  record[15] = typed[12];
  EXPECT_EQ(Slurp(CallerFolder("Dr.%20Who") / "COURIER.APP"), RecordLine(record));
  EXPECT_EQ(c.log(), "");
}

// Every bad drop file: one line in the log naming the file and the fault,
// exit code 1, nothing sent to the caller, no folder made.
TEST_F(DoorE2e, BadDropFilesEndWithOneLine) {
  const std::string dir = work_;
  const int not_a_socket = open((dir + "/plain").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(not_a_socket, 0);
  struct Case {
    const char* name;
    Line line;
    std::function<std::string(int)> drop;  // null: no drop file at all
    std::string path;                      // given instead of the drop file
    int extra_fd;
    std::string fault;
  } cases[] = {
      {"missing", Line::kSocketPair, nullptr, dir + "/NODE3/DOOR32.SYS", -1,
       "drop file " + dir + "/NODE3/DOOR32.SYS: cannot be read (No such file or directory)"},
      {"a folder", Line::kSocketPair, nullptr, dir, -1,
       "drop file " + dir + ": is not a regular file"},
      {"short", Line::kSocketPair, [](int fd) { return "2\r\n" + std::to_string(fd) + "\r\n"; }, "",
       -1, "drop file " + dir + "/DOOR32.SYS: has 2 lines; DOOR32.SYS has 11"},
      {"short DOOR.SYS", Line::kStdio, [](int) { return FirstLines(DoorSys("x", 1), 10); }, "", -1,
       "drop file " + dir + "/DOOR32.SYS: has 10 lines; DOOR.SYS has at least 19"},
      {"handle climbing out", Line::kSocketPair, [](int fd) { return Door32("../../etc", fd); }, "",
       -1,
       "drop file " + dir +
           "/DOOR32.SYS: line 7: the handle \"../../etc\" holds a path character '/'"},
      {"handle with a backslash", Line::kSocketPair,
       [](int fd) { return Door32("..\\..\\boot", fd); }, "", -1,
       "drop file " + dir +
           "/DOOR32.SYS: line 7: the handle \"..\\x5C..\\x5Cboot\" holds a path character '\\'"},
      {"socket not open", Line::kStdio, [](int) { return Door32("Quill", 213); }, "", -1,
       "drop file " + dir +
           "/DOOR32.SYS: line 2: socket handle 213 is not open in ZENTHAPP (Bad file "
           "descriptor)"},
      {"socket a plain file", Line::kStdio, [](int fd) { return Door32("Quill", fd); }, "",
       not_a_socket,
       "drop file " + dir + "/DOOR32.SYS: line 2: socket handle " + std::to_string(not_a_socket) +
           " is not a socket"},
      {"serial", Line::kSocketPair, [](int fd) { return "1" + Door32("Quill", fd).substr(1); }, "",
       -1, "drop file " + dir + "/DOOR32.SYS: line 1: comm type 1 (serial) is not supported"},
      {"time left no number", Line::kSocketPair,
       [](int fd) {
         std::string s = Door32("Quill", fd);
         return s.replace(s.find("\r\n45\r\n"), 6, "\r\nmany\r\n");
       },
       "", -1, "drop file " + dir + "/DOOR32.SYS: line 9: time left \"many\" is not a number"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    fs::remove(dir + "/DOOR32.SYS");
    CallOptions o = Options(k.line, "Quill");
    o.drop = k.drop;
    o.drop_path = k.path;
    o.extra_fd = k.extra_fd;
    Call c(o);
    EXPECT_EQ(c.ExitCode(), 1);
    const std::string& log = c.log();
    EXPECT_EQ(log.rfind("ZENTHAPP: " + k.fault, 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(log.back(), '\n');
    c.Pump(50);
    EXPECT_EQ(c.screen.bytes(), "");
    EXPECT_FALSE(fs::exists(records_)) << "a folder was made";
  }
  close(not_a_socket);

  // A door is on the board's connection, never in a terminal or a window.
  for (const char* other : {"--terminal", "--window"}) {
    CallOptions o = Options(Line::kSocketPair, "Quill");
    o.more_args = {other};
    Call c(o);
    EXPECT_EQ(c.ExitCode(), 2) << other;
    EXPECT_EQ(c.log().rfind("ZENTHAPP: --door runs on the board's connection, not in a ", 0), 0u)
        << c.log();
  }

  // A record folder that cannot be made is the board's fault, said so.
  Put(dir + "/file", "x");
  CallOptions o = Options(Line::kSocketPair, "Quill");
  o.record_dir = dir + "/file/records";
  Call c(o);
  EXPECT_EQ(c.ExitCode(), 1);
  EXPECT_EQ(c.log().rfind("ZENTHAPP: node 3: cannot make the record folder " + dir +
                              "/file/records: Not a directory\n",
                          0),
            0u)
      << c.log();
}

}  // namespace
