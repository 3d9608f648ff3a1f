// ZENTHAPP over a real ssh login to this machine, from a terminal whose
// TERM has no terminfo description here (xterm-kitty), the usual case of
// ssh from a newer terminal to a server: Debian's sshd started by the test
// on a free loopback port with a throwaway host key, user key and
// configuration, and stopped at the end. Skipped, saying why, where sshd,
// ssh or ssh-keygen is missing.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/pty_harness.h"
#include "tests/support/scratch.h"

namespace e2e {
namespace {

constexpr int kStepMs = 20000;
const char* const kSshd = "/usr/sbin/sshd";
const char* const kSsh = "/usr/bin/ssh";
const char* const kKeygen = "/usr/bin/ssh-keygen";

// A port on 127.0.0.1 that nothing listens on just now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    close(fd);
    return -1;
  }
  close(fd);
  return ntohs(a.sin_port);
}

bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

int RunTool(const std::vector<std::string>& argv) {
  pid_t pid = fork();
  if (pid == 0) {
    int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class SshLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {kSshd, kSsh, kKeygen})
      if (access(tool, X_OK) != 0)
        GTEST_SKIP() << tool << " is not installed (Debian: openssh-server, openssh-client)";
    // sshd as root keeps its unprivileged part in this empty directory.
    if (geteuid() == 0) mkdir("/run/sshd", 0755);
    const passwd* pw = getpwuid(geteuid());
    ASSERT_NE(pw, nullptr);
    user_ = pw->pw_name;
    dir_ = keys_.str();
    for (const char* key : {"host_key", "user_key"})
      ASSERT_EQ(RunTool({kKeygen, "-q", "-t", "ed25519", "-N", "", "-f", dir_ + "/" + key}), 0);
    zenth::testing::Put(dir_ + "/authorized_keys", zenth::testing::Slurp(dir_ + "/user_key.pub"));
    for (int attempt = 0; attempt < 5 && sshd_ < 0; ++attempt) StartSshd();
    ASSERT_GT(sshd_, 0) << "sshd did not start: " << zenth::testing::Slurp(dir_ + "/sshd.log");
  }
  void TearDown() override {
    app_.reset();
    if (sshd_ > 0) {
      kill(sshd_, SIGTERM);
      waitpid(sshd_, nullptr, 0);
    }
  }

  // sshd in the foreground on a free loopback port, with a configuration
  // of its own that lets in only the throwaway key.
  void StartSshd() {
    port_ = FreePort();
    std::string config = "Port " + std::to_string(port_) +
                         "\n"
                         "ListenAddress 127.0.0.1\n"
                         "HostKey " +
                         dir_ + "/host_key\nAuthorizedKeysFile " + dir_ +
                         "/authorized_keys\n"
                         "PidFile none\n"
                         "UsePAM no\n"
                         "StrictModes no\n"
                         "PubkeyAuthentication yes\n"
                         "PasswordAuthentication no\n"
                         "KbdInteractiveAuthentication no\n"
                         "PermitRootLogin " +
                         std::string(geteuid() == 0 ? "prohibit-password" : "no") +
                         "\n"
                         "PrintMotd no\n"
                         "PrintLastLog no\n";
    zenth::testing::Put(dir_ + "/sshd_config", config);
    pid_t pid = fork();
    if (pid == 0) {
      int log = open((dir_ + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      dup2(log, 2);
      int null_fd = open("/dev/null", O_RDWR);
      dup2(null_fd, 0);
      dup2(null_fd, 1);
      std::string cfg = dir_ + "/sshd_config";
      execl(kSshd, kSshd, "-D", "-e", "-f", cfg.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) return;  // the port was taken meanwhile
      if (Accepts(port_)) {
        sshd_ = pid;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }

  // ssh -t into this machine from a pseudo-terminal whose TERM is term.
  void Login(const std::string& term, const std::string& command) {
    RunOptions o;
    o.program = kSsh;
    o.args = {"-t",
              "-q",
              "-F",
              "/dev/null",
              "-p",
              std::to_string(port_),
              "-i",
              dir_ + "/user_key",
              "-o",
              "IdentitiesOnly=yes",
              "-o",
              "BatchMode=yes",
              "-o",
              "StrictHostKeyChecking=no",
              "-o",
              "UserKnownHostsFile=/dev/null",
              user_ + "@127.0.0.1",
              command};
    o.term = term;
    app_ = std::make_unique<PtySession>(o);
  }
  int Fg(int row, int col) const { return NearestVgaColour(app_->At(row, col).fg); }
  int Find(const std::string& text) const {
    for (int r = 1; r <= 25; ++r)
      if (app_->RowText(r).find(text) != std::string::npos) return r;
    return 0;
  }

  pc::test::ScratchDir keys_{"zenth-ssh"};
  pc::test::ScratchDir work_{"zenth-ssh-work"};
  std::string dir_, user_;
  int port_ = -1;
  pid_t sshd_ = -1;
  std::unique_ptr<PtySession> app_;
};

TEST_F(SshLogin, ZenthappFromATerminalTypeTheServerDoesNotKnow) {
  // The sanitizer build's settings reach the program on the other side too.
  std::string env;
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env += std::string(name) + "='" + value + "' ";
  Login("xterm-kitty", "cd " + work_.str() + " && " + env + "exec " + ZENTHAPP_PATH);
  ASSERT_TRUE(app_->WaitForText(
      14, "z e n t h  :  a p p l i c a t i o n  :  g e n e r a t o r  :  v e r 1 . 0", kStepMs))
      << app_->RowText(14) << "\n"
      << zenth::testing::Slurp(dir_ + "/sshd.log");
  EXPECT_TRUE(app_->AltScreen());
  EXPECT_EQ(Fg(14, 4), 10);   // drawn in 256 colours: "z" light green
  EXPECT_EQ(Fg(14, 18), 13);  // "a" light magenta
  ASSERT_TRUE(app_->WaitFor(
      [&] { return Find("[PAUSE]") == 17 && Fg(17, 38) == 10 && Fg(17, 43) == 5; }, kStepMs));
  app_->Char(' ');
  // The menu, the bar moved to its last entry with the cursor keys.
  ASSERT_TRUE(app_->WaitFor([&] { return Find("quit application") == 16; }, kStepMs));
  for (int i = 0; i < 3; ++i) app_->Key(VTERM_KEY_DOWN);
  ASSERT_TRUE(app_->WaitFor([&] { return Fg(16, 32) == 10; }, kStepMs)) << app_->RowText(16);
  app_->Key(VTERM_KEY_ENTER);

  auto status = app_->WaitExit(kStepMs);
  ASSERT_TRUE(status.has_value()) << "the login did not end";
  ASSERT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0) << app_->transcript().substr(
      app_->transcript().size() > 3000 ? app_->transcript().size() - 3000 : 0);
  EXPECT_FALSE(app_->AltScreen());
  // The exit screen's rows, then the note on the stand-in description.
  int first = Find("zenth \u2219 application generator version 1.0");
  ASSERT_GT(first, 0);
  EXPECT_EQ(app_->RowText(first + 3), "kid tested, mother approved!");
  EXPECT_GT(Find("Unknown TERM \"xterm-kitty\": the screen was drawn as \"xterm-256color\"."),
            first + 3);
}

}  // namespace
}  // namespace e2e
