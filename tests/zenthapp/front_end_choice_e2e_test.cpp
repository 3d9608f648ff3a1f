// ZENTHAPP where no terminal can show it (standard input or output not a
// terminal, or TERM=dumb) and no display either: one line on standard error
// that says what was tried, and exit status 1, at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch.h"

namespace e2e {
namespace {

// ZENTHAPP with its standard streams as given and no display: the one line
// it says on standard error, and its exit status; -1 when it did not end.
struct Outcome {
  int status = -1;
  std::string err;
};

Outcome RunWithout(int in_fd, int out_fd, const std::string& dir) {
  int err_pipe[2];
  if (pipe(err_pipe) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_pipe[1], 2);
    close(err_pipe[0]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setsid();  // no controlling terminal to fall back on
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    execl(ZENTHAPP_PATH, ZENTHAPP_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err_pipe[1]);
  Outcome out;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    deadline - std::chrono::steady_clock::now())
                                    .count());
    pollfd p{err_pipe[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) break;
    char buf[512];
    ssize_t n = read(err_pipe[0], buf, sizeof buf);
    if (n <= 0) break;
    out.err.append(buf, static_cast<size_t>(n));
  }
  close(err_pipe[0]);
  // Its standard error closed: the program ends now, or it hangs.
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return out;
    }
    usleep(10000);
  }
  out.status = status;
  return out;
}

TEST(NoTerminal, NoDisplayEitherSaysSoInOneLineAndEndsWith1) {
  pc::test::ScratchDir scratch("zenth-no-terminal");
  int null_in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::string file = scratch.str() + "/out.txt";
  int file_out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(null_in, 0);
  ASSERT_GE(file_out, 0);
  struct Case {
    const char* name;
    int in, out;
    const char* says;
  } cases[] = {
      {"</dev/null", null_in, file_out, "standard input is not a terminal"},
      {">file", STDIN_FILENO, file_out, "is not a terminal"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = RunWithout(c.in, c.out, scratch.str());
    ASSERT_NE(o.status, -1) << "still running after 20 s; said: " << o.err;
    EXPECT_TRUE(WIFEXITED(o.status) && WEXITSTATUS(o.status) == 1) << o.status;
    ASSERT_FALSE(o.err.empty());
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
    EXPECT_EQ(o.err.rfind("ZENTHAPP: needs a terminal or a display", 0), 0u) << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
  close(null_in);
  close(file_out);
  EXPECT_EQ(zenth::testing::Slurp(file), "") << "nothing drawn into the file";
}

// TERM=dumb on a real terminal: the terminal cannot place its cursor.
TEST(NoTerminal, DumbTerminalWithoutDisplaySaysSoInOneLine) {
  pc::test::ScratchDir scratch("zenth-dumb");
  RunOptions o;
  o.program = ZENTHAPP_PATH;
  o.cwd = scratch.str();
  o.term = "dumb";
  o.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  PtySession s(o);
  auto status = s.WaitExit(20000);
  ASSERT_TRUE(status.has_value()) << "still running; shows: " << s.RowText(1);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1);
  std::string said;  // what reached the terminal, without the CRs it adds
  for (char ch : s.transcript())
    if (ch != '\r') said += ch;
  EXPECT_EQ(said.rfind("ZENTHAPP: needs a terminal or a display", 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  EXPECT_NE(said.find("\"dumb\""), std::string::npos) << said;
}

}  // namespace
}  // namespace e2e
