// The record file's replacement with every system call failed in turn, and
// on disks that are really full: afterwards the file holds the earlier
// record or the new one, whole, never NUL bytes or a mix of the two, and a
// record that was not written is never reported as written.
//
// Each case runs record_writer (one record written as a form writes it,
// with ZENTHAPP's error line on standard output) with fault_shim
// preloaded. A first run lists the calls the writer makes on the record;
// then one run for each call and each error fails that call.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/scratch.h"

namespace {

namespace fs = std::filesystem;
using pc::test::ScratchDir;
using zenth::testing::RecordLine;

// The user a read-only folder keeps out when the tests run as root (root
// may create files in any folder).
constexpr uid_t kNobody = 65534;

std::string Record(const std::string& answer) {
  return RecordLine(std::vector<std::string>(27, answer));
}

std::optional<std::string> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How one run of the writer ended.
struct Outcome {
  int status = -1;                 // as waitpid gives it; -1: did not end
  std::string error_line;          // ZENTHAPP's line for a file error, if shown
  std::vector<std::string> calls;  // with a log: each counted call, "call<TAB>name"
  bool ended_cleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

struct WriterRun {
  fs::path cwd;
  std::string answer;
  bool as_user = false;  // as an unprivileged user when the tests run as root
  std::string files = "ARTIST.APP";
  std::vector<std::pair<std::string, std::string>> env;
  bool trace = false;
};

Outcome RunWriter(const WriterRun& run) {
  Outcome out;
  const std::string log = run.cwd.parent_path().string() + "/log/calls.log";
  if (run.trace) fs::remove(log);
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return out;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    if (chdir(run.cwd.c_str()) != 0) _exit(126);
    if (run.as_user && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(125);
    }
    std::string preload = FAULT_SHIM_PATH;
    if (const char* more = std::getenv("LD_PRELOAD")) preload += std::string(":") + more;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("ZENTH_FAULT_FILES", run.files.c_str(), 1);
    if (run.trace) setenv("ZENTH_FAULT_LOG", log.c_str(), 1);
    for (const auto& [k, v] : run.env) setenv(k.c_str(), v.c_str(), 1);
    execl(RECORD_WRITER_PATH, RECORD_WRITER_PATH, "ARTIST.APP", "27", run.answer.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string text;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    pollfd p{pipe_fds[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buf[512];
    ssize_t n = read(pipe_fds[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) == 0) {
    usleep(200000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return out;
    }
  }
  out.status = status;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  out.error_line = text;
  if (run.trace) {
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      out.calls.push_back(line.substr(line.find('\t') + 1));
  }
  return out;
}

// What a file holds, in words.
std::string Describe(const std::optional<std::string>& content, const std::string& earlier,
                     const std::string& fresh) {
  if (!content) return "absent";
  if (*content == earlier) return earlier.empty() ? "empty (as it was)" : "the earlier record";
  if (*content == fresh) return "the new record";
  size_t nuls = std::count(content->begin(), content->end(), '\0');
  return std::to_string(content->size()) + " bytes, " + std::to_string(nuls) +
         " NULs, neither record";
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Where the record lives and what is around it.
struct Layout {
  const char* name;
  bool read_only_folder = false;  // no file can be made beside the record
  bool shorter = false;           // the new record is shorter than the earlier one
  enum Link { kNone, kSymbolic, kHard } link = kNone;
  bool no_earlier = false;  // there is no record file yet
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

const char* const kShortAnswer = "earlier";
const std::string kLongAnswer(40, 'n');
// Longer than a tmpfs page and several ext4 blocks: a record of these must
// grow the earlier one's file.
const std::string kBigAnswer(200, 'n');

// A fresh scratch tree for one run: run/ is the writer's current folder,
// other/ holds a link's target.
class Tree {
 public:
  explicit Tree(const Layout& layout) : layout_(layout), scratch_("zenth-record-faults") {
    chmod(scratch_.path().c_str(), 0755);
    run_ = scratch_.path() / "run";
    other_ = scratch_.path() / "other";
    fs::create_directories(run_);
    fs::create_directories(other_);
    // The shim's list of calls, written by whichever user runs the writer.
    fs::create_directories(scratch_.path() / "log");
    chmod((scratch_.path() / "log").c_str(), 0777);
    const std::string& earlier = Earlier();
    if (!layout.no_earlier) {
      const fs::path held =
          layout.link == Layout::kNone ? run_ / "ARTIST.APP" : other_ / "held.app";
      zenth::testing::Put(held, earlier);
      chmod(held.c_str(), 0666);
      if (layout.link == Layout::kSymbolic)
        fs::create_symlink("../other/held.app", run_ / "ARTIST.APP");
      if (layout.link == Layout::kHard) fs::create_hard_link(held, run_ / "ARTIST.APP");
    }
    names_run_ = Names(run_);
    names_other_ = Names(other_);
    if (layout.read_only_folder) {
      chmod(run_.c_str(), 0555);
      chmod(other_.c_str(), 0555);
    }
  }
  ~Tree() {
    chmod(run_.c_str(), 0755);
    chmod(other_.c_str(), 0755);
  }

  const std::string& Earlier() const {
    static const std::string shorter = Record(kShortAnswer), longer = Record(kLongAnswer);
    static const std::string none;
    if (layout_.no_earlier) return none;
    return layout_.shorter ? longer : shorter;
  }
  std::string NewAnswer() const { return layout_.shorter ? kShortAnswer : kLongAnswer; }
  std::string Fresh() const { return Record(NewAnswer()); }
  // The file the record must be whole in.
  fs::path Held() const {
    return layout_.link == Layout::kSymbolic ? other_ / "held.app" : run_ / "ARTIST.APP";
  }

  Outcome Write(std::vector<std::pair<std::string, std::string>> env, bool trace = false) const {
    WriterRun r;
    r.cwd = run_;
    r.answer = NewAnswer();
    r.as_user = layout_.read_only_folder;
    r.files = "ARTIST.APP:held.app";
    r.env = std::move(env);
    r.trace = trace;
    return RunWriter(r);
  }

  // Whatever went wrong with what the run left; empty when all is well.
  std::vector<std::string> Check(const Outcome& o, bool must_be_new) const {
    std::vector<std::string> wrong;
    if (o.status == -1) return {"the writer did not end"};
    if (!o.ended_cleanly()) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "the writer ended with status 0x%x", o.status);
      wrong.push_back(buf);
    }
    auto content = ReadFile(Held());
    const std::string& earlier = Earlier();
    const bool is_new = content && *content == Fresh();
    const bool is_old = content ? *content == earlier : layout_.no_earlier;
    if (!is_new && !is_old) wrong.push_back("the record is " + Describe(content, earlier, Fresh()));
    if (is_old && !is_new && o.error_line.empty())
      wrong.push_back("the record was not written and no error was shown");
    if (is_new && !o.error_line.empty())
      wrong.push_back("the record was written but \"" + o.error_line + "\" was shown");
    if (must_be_new && !is_new) wrong.push_back("the call was not tried again");
    std::error_code ec;
    if (layout_.link == Layout::kSymbolic &&
        fs::read_symlink(run_ / "ARTIST.APP", ec) != "../other/held.app")
      wrong.push_back("ARTIST.APP is no longer the link");
    // The other name keeps the earlier record, unless no file could be
    // made and the one file of both names was rewritten.
    if (layout_.link == Layout::kHard && ReadFile(other_ / "held.app") != earlier &&
        ReadFile(other_ / "held.app") != content)
      wrong.push_back("the other hard link is " +
                      Describe(ReadFile(other_ / "held.app"), earlier, Fresh()));
    auto expect_run = names_run_;
    if (layout_.no_earlier && content) expect_run.insert("ARTIST.APP");
    if (Names(run_) != expect_run || Names(other_) != names_other_) {
      std::string left;
      for (const auto& n : Names(run_)) left += " run/" + n;
      for (const auto& n : Names(other_)) left += " other/" + n;
      wrong.push_back("files left:" + left);
    }
    return wrong;
  }

 private:
  Layout layout_;
  ScratchDir scratch_;
  fs::path run_, other_;
  std::set<std::string> names_run_, names_other_;
};

// The errors each call is failed with. EINTR is tried everywhere; calls
// that may really be interrupted must be tried again.
struct Fault {
  int error;
  bool short_write = false;
};

std::vector<Fault> FaultsFor(const std::string& call) {
  std::vector<Fault> faults = {{EIO}, {EINTR}};
  static const std::set<std::string> space = {"write",           "pwrite",    "fallocate",
                                              "posix_fallocate", "fsync",     "open",
                                              "mkostemp",        "ftruncate", "close"};
  static const std::set<std::string> access = {
      "open", "mkostemp", "rename", "renameat", "unlink", "unlinkat", "stat", "lstat", "fstatat"};
  if (space.count(call)) faults.push_back({ENOSPC});
  if (call == "write" || call == "pwrite") faults.push_back({ENOSPC, true});
  if (access.count(call)) faults.push_back({EACCES});
  return faults;
}

bool Retried(const std::string& call) {
  static const std::set<std::string> calls = {"open",      "read",  "pread",     "write",
                                              "pwrite",    "fsync", "fdatasync", "ftruncate",
                                              "fallocate", "close"};
  return calls.count(call) > 0;
}

const char* ErrorName(int e) {
  switch (e) {
    case EIO: return "EIO";
    case EINTR: return "EINTR";
    case ENOSPC: return "ENOSPC";
    case EACCES: return "EACCES";
  }
  return "?";
}

class EveryCallFailed : public ::testing::TestWithParam<Layout> {};

TEST_P(EveryCallFailed, LeavesOneWholeRecord) {
  const Layout& layout = GetParam();
  std::vector<std::string> calls;
  {
    Tree tree(layout);
    Outcome first = tree.Write({}, true);
    std::vector<std::string> wrong = tree.Check(first, true);
    ASSERT_TRUE(wrong.empty()) << "without a fault: " << wrong.front();
    calls = first.calls;
  }
  ASSERT_FALSE(calls.empty()) << "the shim counted no calls";
  int cases = 0, earlier_kept = 0, new_written = 0, bad = 0;
  std::map<std::string, int> per_call;
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string call = calls[i].substr(0, calls[i].find('\t'));
    for (const Fault& f : FaultsFor(call)) {
      Tree tree(layout);
      std::vector<std::pair<std::string, std::string>> env = {
          {"ZENTH_FAULT_CALL", std::to_string(i + 1)},
          {"ZENTH_FAULT_ERRNO", std::to_string(f.error)}};
      if (f.short_write) env.emplace_back("ZENTH_FAULT_SHORT", "1");
      Outcome o = tree.Write(env);
      const bool must_be_new = f.error == EINTR && Retried(call);
      std::vector<std::string> wrong = tree.Check(o, must_be_new);
      ++cases;
      ++per_call[call];
      if (ReadFile(tree.Held()) == tree.Fresh())
        ++new_written;
      else
        ++earlier_kept;
      if (!wrong.empty()) {
        ++bad;
        std::string all;
        for (const auto& w : wrong) all += "; " + w;
        ADD_FAILURE() << "call " << i + 1 << " (" << calls[i] << ") failed with "
                      << ErrorName(f.error) << (f.short_write ? " after a short write" : "") << ": "
                      << all.substr(2);
      }
    }
  }
  std::printf("%s: %zu calls, %d cases: earlier record kept %d, new record written %d, wrong %d\n",
              layout.name, calls.size(), cases, earlier_kept, new_written, bad);
  std::string kinds;
  for (const auto& [call, n] : per_call) kinds += " " + call + " " + std::to_string(n);
  std::printf("  cases by call:%s\n", kinds.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, EveryCallFailed,
    ::testing::Values(Layout{"ReplaceLonger"}, Layout{"ReplaceShorter", false, true},
                      Layout{"NoEarlierRecord", false, false, Layout::kNone, true},
                      Layout{"SymbolicLink", false, false, Layout::kSymbolic},
                      Layout{"HardLink", false, false, Layout::kHard},
                      Layout{"InPlaceLonger", true}, Layout{"InPlaceShorter", true, true},
                      Layout{"InPlaceThroughALink", true, true, Layout::kSymbolic}),
    [](const ::testing::TestParamInfo<Layout>& p) { return std::string(p.param.name); });

// A disk that is full: of blocks, of inodes, or both. Each case runs on a
// small ext4 image and a tmpfs where this machine lets the test mount one,
// and always on a plain folder where the shim plays the full disk.
enum class Backend { kExt4, kTmpfs, kShim };

const char* BackendName(Backend b) {
  return b == Backend::kExt4 ? "ext4" : b == Backend::kTmpfs ? "tmpfs" : "shim";
}

struct FullCase {
  const char* name;
  bool no_inodes;  // no file can be made: the record is rewritten in place
  bool no_space;
  bool shorter;            // the new record is shorter than the earlier one
  const char* error_line;  // what ZENTHAPP shows, "" for none: the new record is written
};

void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

// Runs a command; true when it ended with 0.
bool Shell(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

class FullDisk : public ::testing::TestWithParam<FullCase> {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<ScratchDir>("zenth-full-disk");
    chmod(scratch_->path().c_str(), 0755);
  }
  // The file systems go before the folder they are mounted in.
  void TearDown() override {
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
    scratch_.reset();
  }

  // A mounted, empty file system at dir, or why not.
  std::string Mount(Backend b, const fs::path& dir) {
    fs::create_directories(dir);
    if (b == Backend::kTmpfs) {
      if (mount("zenth-full", dir.c_str(), "tmpfs", 0, "size=64k,nr_inodes=16") != 0)
        return std::string("mount: ") + std::strerror(errno);
    } else {
      const std::string image = dir.string() + ".img";
      if (!Shell("truncate -s 1M " + image) ||
          !Shell("mkfs.ext4 -q -F -b 1024 -N 16 -m 0 -O ^has_journal " + image))
        return "mkfs.ext4 failed";
      if (!Shell("mount -o loop " + image + " " + dir.string())) return "mount -o loop failed";
    }
    mounts_.push_back(dir.string());
    // An ext4 root has lost+found: nothing else is there.
    fs::remove_all(dir / "lost+found");
    return {};
  }

  // Fills the folder's file system: its inodes, then its blocks.
  static void Fill(const fs::path& dir, bool inodes, bool space) {
    std::ofstream(dir / "filler");
    if (inodes)
      for (int i = 0; i < 100000; ++i) {
        int fd = open((dir / ("inode" + std::to_string(i))).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) break;
        close(fd);
      }
    if (space) {
      int fd = open((dir / "filler").c_str(), O_WRONLY | O_APPEND);
      const std::string block(4096, 'f');
      for (size_t size : {size_t{4096}, size_t{512}, size_t{1}})
        for (int round = 0; round < 2; ++round) {
          while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
          }
          fsync(fd);
        }
      close(fd);
    }
  }

  std::unique_ptr<ScratchDir> scratch_;
  std::vector<std::string> mounts_;
};

TEST_P(FullDisk, KeepsOneWholeRecord) {
  const FullCase& c = GetParam();
  const std::string earlier = Record(c.shorter ? kBigAnswer : kShortAnswer);
  const std::string answer = c.shorter ? std::string(kShortAnswer) : kBigAnswer;
  const std::string fresh = Record(answer);
  int tried = 0;
  for (Backend b : {Backend::kExt4, Backend::kTmpfs, Backend::kShim}) {
    const fs::path dir = scratch_->path() / BackendName(b);
    WriterRun run;
    run.cwd = dir;
    run.answer = answer;
    if (b == Backend::kShim) {
      fs::create_directories(dir);
      if (c.no_inodes) run.env.emplace_back("ZENTH_FAULT_NO_INODES", "1");
      if (c.no_space) run.env.emplace_back("ZENTH_FAULT_DISK_FULL", "1");
    } else if (std::string why = Mount(b, dir); !why.empty()) {
      std::printf("%s: not on %s (%s)\n", c.name, BackendName(b), why.c_str());
      continue;
    }
    zenth::testing::Put(dir / "ARTIST.APP", earlier);
    if (b != Backend::kShim) Fill(dir, c.no_inodes, c.no_space);
    const std::set<std::string> before = Names(dir);
    Outcome o = RunWriter(run);
    ++tried;
    SCOPED_TRACE(BackendName(b));
    EXPECT_TRUE(o.ended_cleanly()) << "status " << o.status;
    EXPECT_EQ(o.error_line, c.error_line);
    auto content = ReadFile(dir / "ARTIST.APP");
    const std::string& want = *c.error_line ? earlier : fresh;
    EXPECT_EQ(content, want) << "ARTIST.APP is " << Describe(content, earlier, fresh);
    EXPECT_EQ(Names(dir), before);
    std::printf("%s on %s: %s\n", c.name, BackendName(b),
                Describe(content, earlier, fresh).c_str());
  }
  EXPECT_GT(tried, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullDisk,
    ::testing::Values(FullCase{"NoSpaceBeside", false, true, false,
                               "Disk full in module ZENTH    at address 1F3A:0113"},
                      FullCase{"NoSpaceInPlace", true, true, false,
                               "Disk full in module ZENTH    at address 1F3A:0113"},
                      FullCase{"NoSpaceInPlaceShorter", true, true, true, ""},
                      FullCase{"NoInodesLonger", true, false, false, ""},
                      FullCase{"NoInodesShorter", true, false, true, ""}),
    [](const ::testing::TestParamInfo<FullCase>& p) { return std::string(p.param.name); });

}  // namespace
