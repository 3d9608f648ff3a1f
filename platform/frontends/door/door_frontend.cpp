#include "platform/frontends/door/door_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>

#include "platform/cp437.h"
#include "platform/frontends/door/ansi_painter.h"
#include "platform/frontends/door/caller_input.h"
#include "platform/frontends/door/time_limit.h"
#include "platform/frontends/terminal/key_decoder.h"

namespace pc {
namespace {

using door::TimeLimit;
using Clock = TimeLimit::Clock;
using std::chrono::milliseconds;

// How long the rest of a key's sequence may take to come after its ESC.
constexpr int kSequenceWaitMs = 100;
// How long the time-left notice stays up.
constexpr auto kNoticeShows = std::chrono::seconds(10);
constexpr uint8_t kNoticeAttr = MakeAttr(15, 4);  // white on red
// Bells that come faster than this sound as one (a long paste into a full answer).
constexpr auto kBellGap = milliseconds(100);
// A connection that takes nothing for this long once the program is ending
// gets nothing more: the program ends without waiting on the caller.
constexpr auto kStuckWait = std::chrono::seconds(2);
// Written at most at once, so that a write after POLLOUT does not block.
constexpr size_t kWriteChunk = 1024;
// The quit_signal the caller's time running out sets: the program ends as
// for any quit signal (a hang-up is SIGHUP, as in the terminal front end).
constexpr int kTimeUpSignal = SIGALRM;

constexpr int kQuitSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The quit signals reach the pump through this pipe, a byte each.
int g_signal_pipe[2] = {-1, -1};

void OnQuitSignal(int sig) {
  const int saved = errno;
  const auto b = static_cast<unsigned char>(sig);
  (void)!write(g_signal_pipe[1], &b, 1);
  errno = saved;
}

bool IsSocket(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

class DoorFrontend : public Frontend {
 public:
  DoorFrontend(const door::DropFile& drop, std::string program);
  ~DoorFrontend() override { Shutdown(); }

  void Present() override;
  void Pump(int timeout_ms) override;
  void Bell() override;
  void Shutdown() override;

 private:
  // Handles whatever is pending without waiting; true when anything came.
  bool Drain();
  void TakeSignals();
  // Reads what the caller sent (and the rest of a key begun); true when any came.
  bool ReadCaller();
  void FeedKeys(std::string_view bytes);
  void Wait(int timeout_ms);
  // Writes all of bytes, waiting while the connection takes nothing.
  void Send(std::string_view bytes);
  void LoseCarrier();
  void CheckTime(Clock::time_point now);
  void ShowNotice(Clock::time_point now);
  // Takes the notice away once its time is over or the cursor comes to its row.
  void KeepNotice(Clock::time_point now);
  int NextWakeMs(Clock::time_point now) const;
  void Log(const std::string& what) const;
  void Quit(int sig) {
    if (M().quit_signal == 0) M().quit_signal = sig;
  }

  door::DropFile drop_;
  std::string program_;
  int in_fd_ = -1, out_fd_ = -1;
  bool in_socket_ = false, out_socket_ = false;
  termios saved_termios_{};
  bool have_termios_ = false;
  struct sigaction old_quit_[std::size(kQuitSignals)] = {};
  struct sigaction old_pipe_ = {};

  term::KeyDecoder decoder_;
  term::KeyStream keys_;
  door::CallerInput input_;
  door::AnsiPainter painter_;
  TimeLimit limit_;
  Clock::time_point notice_until_{};
  std::optional<Clock::time_point> last_bell_;
  std::optional<Clock::time_point> give_up_at_;

  bool active_ = false;
  bool carrier_ = true;  // the connection is there
  bool sending_ = true;  // and takes what is sent
  bool time_up_ = false;
};

DoorFrontend::DoorFrontend(const door::DropFile& drop, std::string program)
    : drop_(drop),
      program_(std::move(program)),
      keys_(decoder_,
            [this](const term::Decoded& d) {
              if (d.kind == term::Decoded::kKey) PushKey(d.key);
              if (d.kind == term::Decoded::kBell) Bell();
            }),
      input_(drop.link == door::Link::kSocket),
      limit_(Clock::now(), drop.seconds_left, door::CallerSecond()) {
  if (g_signal_pipe[0] >= 0) throw std::runtime_error("a door front end is already running");
  if (drop.link == door::Link::kSocket) {
    in_fd_ = out_fd_ = drop.socket;
  } else {
    in_fd_ = STDIN_FILENO;
    out_fd_ = STDOUT_FILENO;
  }
  if (!IsOpen(in_fd_)) throw std::runtime_error("standard input is not open");
  if (!IsOpen(out_fd_)) throw std::runtime_error("standard output is not open");
  in_socket_ = IsSocket(in_fd_);
  out_socket_ = IsSocket(out_fd_);
  if (pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error("no pipe for the signals");

  // A local call on the sysop's own terminal: its keys as they are typed.
  if (isatty(in_fd_) && tcgetattr(in_fd_, &saved_termios_) == 0) {
    have_termios_ = true;
    termios raw = saved_termios_;
    cfmakeraw(&raw);
    tcsetattr(in_fd_, TCSANOW, &raw);
  }
  struct sigaction sa {};
  sa.sa_handler = OnQuitSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a signal ends the wait it comes in
  for (size_t i = 0; i < std::size(kQuitSignals); ++i)
    sigaction(kQuitSignals[i], &sa, &old_quit_[i]);
  // A connection gone shows as EPIPE on the write, not as the signal.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &old_pipe_);
  active_ = true;
}

void DoorFrontend::Log(const std::string& what) const {
  std::fprintf(stderr, "%s: node %d: %s\n", program_.c_str(), drop_.node, what.c_str());
  std::fflush(stderr);
}

void DoorFrontend::Present() {
  if (!active_ || !carrier_ || !sending_) return;
  KeepNotice(Clock::now());
  Send(painter_.Paint(M().text));
}

void DoorFrontend::Bell() {
  const auto now = Clock::now();
  if (last_bell_ && now - *last_bell_ < kBellGap) return;
  last_bell_ = now;
  Send("\a");
}

void DoorFrontend::TakeSignals() {
  unsigned char sigs[32];
  ssize_t n;
  while ((n = read(g_signal_pipe[0], sigs, sizeof sigs)) > 0)
    for (ssize_t i = 0; i < n; ++i) Quit(sigs[i]);
}

void DoorFrontend::FeedKeys(std::string_view bytes) {
  std::string filtered;
  input_.Feed(bytes, filtered);
  // The key stream reads UTF-8: the code page's bytes from 128 up go in as
  // the characters they show, which the decoder makes those bytes again.
  for (char c : filtered) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      keys_.Byte(b);
      continue;
    }
    std::string utf8;
    AppendUtf8(utf8, Cp437ToUnicode(b));
    for (char u : utf8) keys_.Byte(static_cast<uint8_t>(u));
  }
}

bool DoorFrontend::ReadCaller() {
  bool any = false;
  char buf[4096];
  while (carrier_) {
    pollfd p{in_fd_, POLLIN, 0};
    int ready = poll(&p, 1, 0);
    // The rest of a key's sequence may be on its way.
    if (ready == 0 && keys_.Unfinished()) ready = poll(&p, 1, kSequenceWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) break;
    const ssize_t n =
        in_socket_ ? recv(in_fd_, buf, sizeof buf, MSG_DONTWAIT) : read(in_fd_, buf, sizeof buf);
    if (n > 0) {
      any = true;
      FeedKeys(std::string_view(buf, static_cast<size_t>(n)));
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      LoseCarrier();
      any = true;
    } else if (errno != EINTR) {
      break;
    }
  }
  keys_.Finish();
  return any;
}

void DoorFrontend::LoseCarrier() {
  if (!carrier_) return;
  carrier_ = false;
  Log("the caller " + door::Printable(drop_.handle) + " hung up");
  Quit(SIGHUP);
}

void DoorFrontend::ShowNotice(Clock::time_point now) {
  const bool minute = limit_.SecondsLeft(now) >= TimeLimit::kNoticeSeconds;
  const std::string line = std::string(minute ? " One minute left" : " Less than a minute left") +
                           ": " + program_ + " ends when your time is up.";
  // Over the bottom row, unless the caller is typing there.
  const int row = M().text.cursor.row == kTextRows ? 1 : kTextRows;
  notice_until_ = now + kNoticeShows;
  Send(painter_.ShowNotice(M().text, row, line, kNoticeAttr));
}

void DoorFrontend::KeepNotice(Clock::time_point now) {
  const std::optional<int> row = painter_.notice_row();
  if (row && (now >= notice_until_ || M().text.cursor.row == *row))
    Send(painter_.HideNotice(M().text));
}

void DoorFrontend::CheckTime(Clock::time_point now) {
  switch (limit_.Check(now)) {
    case TimeLimit::Event::kNone: break;
    case TimeLimit::Event::kNotice: ShowNotice(now); break;
    case TimeLimit::Event::kTimeUp:
      time_up_ = true;
      Log("the caller " + door::Printable(drop_.handle) + " is out of time");
      Quit(kTimeUpSignal);
      break;
  }
}

int DoorFrontend::NextWakeMs(Clock::time_point now) const {
  int ms = limit_.MsUntilNext(now);
  if (painter_.notice_row()) {
    const auto left = std::chrono::ceil<milliseconds>(notice_until_ - now).count();
    const int notice_ms = static_cast<int>(std::max<int64_t>(0, left));
    ms = ms < 0 ? notice_ms : std::min(ms, notice_ms);
  }
  return ms;
}

bool DoorFrontend::Drain() {
  const int quit_before = M().quit_signal;
  TakeSignals();
  const bool any = carrier_ && ReadCaller();
  const auto now = Clock::now();
  CheckTime(now);
  KeepNotice(now);
  return any || M().quit_signal != quit_before;
}

void DoorFrontend::Wait(int timeout_ms) {
  if (M().quit_signal != 0) return;
  const int wake = NextWakeMs(Clock::now());
  if (wake >= 0 && (timeout_ms < 0 || wake < timeout_ms)) timeout_ms = wake;
  pollfd fds[2] = {{g_signal_pipe[0], POLLIN, 0}, {in_fd_, POLLIN, 0}};
  poll(fds, carrier_ ? 2 : 1, timeout_ms);
}

void DoorFrontend::Pump(int timeout_ms) {
  if (!active_) return;
  if (!Drain() && timeout_ms != 0) {
    Wait(timeout_ms);
    Drain();
  }
}

void DoorFrontend::Send(std::string_view bytes) {
  while (!bytes.empty() && carrier_ && sending_) {
    const auto now = Clock::now();
    // Once the program is ending, a connection that takes nothing is not waited for.
    if (!give_up_at_ && (M().quit_signal != 0 || limit_.SecondsLeft(now) == 0))
      give_up_at_ = now + kStuckWait;
    int wait_ms = 1000;  // then the clock is looked at again
    if (give_up_at_) {
      const auto left = std::chrono::ceil<milliseconds>(*give_up_at_ - now).count();
      wait_ms = static_cast<int>(std::clamp<int64_t>(left, 0, 1000));
    }
    pollfd fds[2] = {{out_fd_, POLLOUT, 0}, {g_signal_pipe[0], POLLIN, 0}};
    const int ready = poll(fds, 2, wait_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      LoseCarrier();
      return;
    }
    if (fds[1].revents & POLLIN) TakeSignals();
    if (fds[0].revents & POLLOUT) {
      const size_t size = std::min(bytes.size(), kWriteChunk);
      const ssize_t n = out_socket_ ? send(out_fd_, bytes.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)
                                    : write(out_fd_, bytes.data(), size);
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
      } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        LoseCarrier();
      }
    } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      LoseCarrier();
    } else if (ready == 0 && give_up_at_ && Clock::now() >= *give_up_at_) {
      sending_ = false;
    }
  }
}

void DoorFrontend::Shutdown() {
  if (!active_) return;
  active_ = false;
  if (carrier_ && sending_) {
    const TextScreen& text = M().text;
    std::string out = painter_.HideNotice(text);
    out += door::AnsiPainter::Leave(text);
    if (time_up_) out += "\x1b[25;1H\x1b[K Your time is up: " + program_ + " has ended.\r\n";
    Send(out);
  }
  if (have_termios_) tcsetattr(in_fd_, TCSANOW, &saved_termios_);
  for (size_t i = 0; i < std::size(kQuitSignals); ++i)
    sigaction(kQuitSignals[i], &old_quit_[i], nullptr);
  sigaction(SIGPIPE, &old_pipe_, nullptr);
  for (int& fd : g_signal_pipe) {
    close(fd);
    fd = -1;
  }
}

}  // namespace

HostResult<DoorStart> StartDoor(const std::string& drop_path, const std::string& record_dir,
                                const std::string& program) {
  HostResult<door::DropFile> read = door::ReadDropFile(drop_path);
  if (!read) return Refusal{"drop file " + drop_path + ": " + read.why()};
  const door::DropFile drop = std::move(read).value();
  const std::string node = "node " + std::to_string(drop.node) + ": ";

  const std::filesystem::path dir = record_dir.empty() ? "." : record_dir;
  const std::filesystem::path folder = dir / door::CallerFolderName(drop.handle);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec)
    return Refusal{node + "cannot make the record folder " + dir.string() + ": " + ec.message()};
  // The answers are the caller's own: the folder is the owner's alone.
  struct stat st {};
  if ((mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) || stat(folder.c_str(), &st) != 0)
    return Refusal{node + "cannot make the caller's folder " + folder.string() + ": " +
                   std::strerror(errno)};
  if (!S_ISDIR(st.st_mode))
    return Refusal{node + "the caller's folder " + folder.string() + " is not a folder"};
  FrontendResult frontend = MakeDoorFrontend(drop, program);
  if (!frontend) return Refusal{node + frontend.why()};
  return DoorStart{std::move(frontend).value(), folder.string()};
}

FrontendResult MakeDoorFrontend(const door::DropFile& drop, const std::string& program) {
  try {
    return std::make_unique<DoorFrontend>(drop, program);
  } catch (const std::runtime_error& e) {
    return Refusal{e.what()};
  }
}

}  // namespace pc
