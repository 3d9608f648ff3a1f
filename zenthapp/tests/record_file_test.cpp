#include "zenthapp/record_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>

#include "record_fixture.h"
#include "tests/support/fresh_pc.h"
#include "zenthapp/line_editor.h"

namespace zenth {
namespace {

using testing::InTempDir;
using Step = pc::dos::StagedFile::Step;

std::vector<std::string> Answers(size_t n, const std::string& each = "") {
  return std::vector<std::string>(n, each);
}

std::string Quoted(size_t n, const std::string& each = "") {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += (i ? ",\"" : "\"") + each + "\"";
  return s + "\r\n";
}

class RecordFile : public InTempDir {
 protected:
  // One whole use of the file, as a form makes it.
  int Store(const std::string& name, const std::vector<std::string>& answers) {
    return Run({}, [&] {
      OpenRecordFile(name, 1);
      WriteRecord(1, answers);
      CloseChannel(1);
    });
  }
  // Runs the check as a user without root's rights (in a child process when
  // the tests run as root, since root ignores a directory's write bits);
  // 0 when it held.
  static int AsUser(const std::function<bool()>& check) {
    if (geteuid() != 0) return check() ? 0 : 1;
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
      _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }
  // A directory only its files can be changed in, inside a readable tree.
  std::string LockedDirectory() {
    std::string shared = dir_ + "/shared";
    mkdir(shared.c_str(), 0755);
    chmod(dir_.c_str(), 0755);
    return shared;
  }
};

struct BytesCase {
  const char* name;
  std::vector<std::string> answers;
  std::string bytes;
};

void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class RecordBytes : public RecordFile, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(RecordBytes, AreExactlyTheLine) {
  EXPECT_EQ(Store("ARTIST.APP", GetParam().answers), 0);
  EXPECT_EQ(Slurp("ARTIST.APP"), GetParam().bytes);
  EXPECT_EQ(Names(), std::set<std::string>{"ARTIST.APP"});
}

std::vector<std::string> WithFirst(size_t n, const std::string& first) {
  auto a = Answers(n);
  a[0] = first;
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RecordBytes,
    ::testing::Values(BytesCase{"ArtistEmpty", Answers(27), Quoted(27)},
                      BytesCase{"CourierEmpty", Answers(26), Quoted(26)},
                      // Inner quotes are written as they are, not doubled.
                      BytesCase{"InnerQuotes", WithFirst(27, "say \"hi\""),
                                "\"say \"hi\"\"," + Quoted(26)},
                      BytesCase{"Comma", WithFirst(27, "a,b"), "\"a,b\"," + Quoted(26)},
                      BytesCase{"ControlBytes", WithFirst(27, std::string("\x1A\x01\x7F\xFF", 4)),
                                std::string("\"\x1A\x01\x7F\xFF\",", 7) + Quoted(26)},
                      BytesCase{"ArtistLongest", Answers(27, std::string(255, 'x')),
                                Quoted(27, std::string(255, 'x'))},
                      BytesCase{"CourierLongest", Answers(26, std::string(255, 'y')),
                                Quoted(26, std::string(255, 'y'))}),
    [](const ::testing::TestParamInfo<BytesCase>& p) { return std::string(p.param.name); });

TEST(RecordSizes, MatchTheFormsLimits) {
  EXPECT_EQ(Quoted(27).size(), 82u);
  EXPECT_EQ(Quoted(26).size(), 79u);
  EXPECT_EQ(FormatRecord(Answers(27, std::string(255, 'x'))).size(), 6967u);
  EXPECT_EQ(FormatRecord(Answers(26, std::string(255, 'x'))).size(), 6709u);
}

TEST_F(RecordFile, MissingFileIsCreatedEmptyBeforeTheQuestions) {
  bool empty_at_open = false;
  Run({}, [&] {
    OpenRecordFile("ARTIST.APP", 1);
    empty_at_open = Exists("ARTIST.APP") && Slurp("ARTIST.APP").empty();
    WriteRecord(1, Answers(27, "a"));
    CloseChannel(1);
  });
  EXPECT_TRUE(empty_at_open);
  EXPECT_EQ(Slurp("ARTIST.APP"), Quoted(27, "a"));
}

TEST_F(RecordFile, SecondRecordReplacesTheFirstWholly) {
  Store("ARTIST.APP", Answers(27, std::string(255, 'x')));
  std::string old_bytes;
  Run({}, [&] {
    OpenRecordFile("ARTIST.APP", 1);
    old_bytes = Slurp("ARTIST.APP");  // untouched while the form runs
    WriteRecord(1, Answers(27, "b"));
    CloseChannel(1);
  });
  EXPECT_EQ(old_bytes, Quoted(27, std::string(255, 'x')));
  EXPECT_EQ(Slurp("ARTIST.APP"), Quoted(27, "b"));
  EXPECT_EQ(Names(), std::set<std::string>{"ARTIST.APP"});
}

TEST_F(RecordFile, ReplacedFileKeepsItsPermissions) {
  Put("ARTIST.APP", "old");
  chmod("ARTIST.APP", 0640);
  Store("ARTIST.APP", Answers(27));
  struct stat st {};
  ASSERT_EQ(stat("ARTIST.APP", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// What a handle opened on a file reads now, from the start.
std::string ReadThrough(int fd) {
  std::string bytes(8192, '\0');
  ssize_t n = pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return bytes;
}

// A symbolic link (or a chain of them) stays a link: the file it leads to,
// wherever it is, is replaced whole by a new file made beside it, and
// nothing is left in either folder.
TEST_F(RecordFile, SymbolicLinkStaysAndItsTargetIsReplaced) {
  mkdir("elsewhere", 0755);
  mkdir("here", 0755);
  Put("elsewhere/held.app", std::string(500, 'o'));
  chmod("elsewhere/held.app", 0604);
  ASSERT_EQ(symlink("../elsewhere/held.app", "here/ARTIST.APP"), 0);
  ASSERT_EQ(symlink("ARTIST.APP", "here/COURIER.APP"), 0);  // a link to the link
  // The earlier file, held open: replaced, it keeps its bytes and its name goes.
  int earlier = open("elsewhere/held.app", O_RDONLY);
  ASSERT_GE(earlier, 0);
  std::filesystem::current_path("here");
  EXPECT_EQ(Store("ARTIST.APP", Answers(27, "h")), 0);
  EXPECT_EQ(Store("COURIER.APP", Answers(26, "s")), 0);
  std::filesystem::current_path(dir_);
  EXPECT_EQ(std::filesystem::read_symlink("here/ARTIST.APP"), "../elsewhere/held.app");
  EXPECT_EQ(std::filesystem::read_symlink("here/COURIER.APP"), "ARTIST.APP");
  EXPECT_EQ(Slurp("elsewhere/held.app"), Quoted(26, "s"));
  EXPECT_EQ(ReadThrough(earlier), std::string(500, 'o')) << "rewritten in place, not replaced";
  close(earlier);
  struct stat st {};
  ASSERT_EQ(stat("elsewhere/held.app", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  std::filesystem::current_path("elsewhere");
  EXPECT_EQ(Names(), std::set<std::string>{"held.app"});
  std::filesystem::current_path(dir_ + "/here");
  EXPECT_EQ(Names(), (std::set<std::string>{"ARTIST.APP", "COURIER.APP"}));
}

// A name that is one of several hard links gets a file of its own with the
// new record, replaced whole; the other names keep the earlier record.
TEST_F(RecordFile, HardLinkedNameGetsAFileOfItsOwn) {
  Put("other-name", Quoted(27, "earlier"));
  ASSERT_EQ(link("other-name", "ARTIST.APP"), 0);
  EXPECT_EQ(Store("ARTIST.APP", Answers(27, "h")), 0);
  EXPECT_EQ(Slurp("ARTIST.APP"), Quoted(27, "h"));
  EXPECT_EQ(Slurp("other-name"), Quoted(27, "earlier"));
  EXPECT_EQ(Names(), (std::set<std::string>{"ARTIST.APP", "other-name"}));
}

// In a directory where the user may change the file but create nothing,
// the record is written in place.
TEST_F(RecordFile, DirectoryWithoutCreateRightsFallsBackToInPlace) {
  std::string shared = LockedDirectory();
  std::string file = shared + "/ARTIST.APP";
  Put(file, std::string(300, 'o'));
  chmod(file.c_str(), 0666);
  chmod(shared.c_str(), 0555);
  EXPECT_EQ(AsUser([&] {
              std::filesystem::current_path(shared);
              return Store("ARTIST.APP", Answers(27, "n")) == 0;
            }),
            0);
  std::filesystem::current_path(dir_);
  EXPECT_EQ(Slurp(file), Quoted(27, "n"));
  std::filesystem::current_path(shared);
  EXPECT_EQ(Names(), std::set<std::string>{"ARTIST.APP"});
}

// How an answer is cut short: Ctrl+Break, Ctrl+C, or SIGTERM/SIGHUP.
struct AbortCase {
  const char* name;
  pc::HeadlessEvent event;
};

void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

class AbortedRun : public RecordFile, public ::testing::WithParamInterface<AbortCase> {
 protected:
  int AbortDuringAnswer() {
    std::vector<pc::HeadlessEvent> events;
    for (char c : std::string("new")) events.emplace_back(pc::BiosKey{static_cast<uint8_t>(c), 0});
    events.push_back(GetParam().event);
    return Run(events, [] {
      OpenRecordFile("ARTIST.APP", 1);
      Locate(6, 9);
      ReadLine();
      WriteRecord(1, Answers(27, "new"));
      CloseChannel(1);
    });
  }
};

TEST_P(AbortedRun, LeavesTheEarlierRecordAsItWas) {
  Store("ARTIST.APP", Answers(27, "earlier"));
  EXPECT_EQ(AbortDuringAnswer(), 0);
  EXPECT_EQ(Slurp("ARTIST.APP"), Quoted(27, "earlier"));
  EXPECT_EQ(Names(), std::set<std::string>{"ARTIST.APP"});
}

TEST_P(AbortedRun, LeavesANewFileEmpty) {
  EXPECT_EQ(AbortDuringAnswer(), 0);
  EXPECT_TRUE(Exists("ARTIST.APP"));
  EXPECT_EQ(Slurp("ARTIST.APP"), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, AbortedRun,
                         ::testing::Values(AbortCase{"CtrlBreak", pc::kCtrlBreak},
                                           AbortCase{"CtrlC", pc::kCtrlC},
                                           AbortCase{"Sigterm", pc::QuitSignal{15}},
                                           AbortCase{"Sighup", pc::QuitSignal{1}}),
                         [](const ::testing::TestParamInfo<AbortCase>& p) {
                           return std::string(p.param.name);
                         });

// Temporary files a killed run left beside the record go the next time the
// record is opened: files of the user with the program's own mark in their
// name, and nothing else, however much it looks like one.
TEST_F(RecordFile, StaleTemporaryFilesOfTheRecordAreRemoved) {
  Put("ARTIST.APP", Quoted(27, "earlier"));
  const std::set<std::string> stale = {".ARTIST.APP.zenth-staged-a1B2c3",
                                       ".ARTIST.APP.zenth-staged-000000"};
  const std::set<std::string> others = {
      ".ARTIST.APP.backup",  // the user's own copies
      ".ARTIST.APP.old123",
      ".ARTIST.APP.2026v1",
      ".ARTIST.APP.a1B2c3",                // six letters, but not the program's mark
      ".ARTIST.APP.zenth-staged-a1B2c",    // five letters
      ".ARTIST.APP.zenth-staged-a1B2c3d",  // seven
      ".ARTIST.APP.zenth-staged-a1-2c3",   // not a letter or digit
      "ARTIST.APP.zenth-staged-a1B2c3",    // no leading dot
      ".COURIER.APP.zenth-staged-a1B2c3",  // the other form's record
      ".artist.app.zenth-staged-a1B2c3",   // another name
  };
  for (const auto& n : stale) Put(n, "\"half");
  for (const auto& n : others) Put(n, "keep");
  // Marked, but not what a killed run leaves: a directory, a link, a file
  // with a second name, and (where the test may give it away) a file of
  // another user.
  ASSERT_EQ(mkdir(".ARTIST.APP.zenth-staged-dir123", 0755), 0);
  ASSERT_EQ(symlink("elsewhere", ".ARTIST.APP.zenth-staged-lnk123"), 0);
  Put("kept-copy", "keep");
  ASSERT_EQ(link("kept-copy", ".ARTIST.APP.zenth-staged-lnk456"), 0);
  std::set<std::string> expected = others;
  expected.insert({"ARTIST.APP", ".ARTIST.APP.zenth-staged-dir123",
                   ".ARTIST.APP.zenth-staged-lnk123", ".ARTIST.APP.zenth-staged-lnk456",
                   "kept-copy"});
  if (geteuid() == 0) {
    Put(".ARTIST.APP.zenth-staged-Other1", "theirs");
    ASSERT_EQ(chown(".ARTIST.APP.zenth-staged-Other1", 65534, 65534), 0);
    expected.insert(".ARTIST.APP.zenth-staged-Other1");
  }

  EXPECT_EQ(Store("ARTIST.APP", Answers(27, "new")), 0);
  EXPECT_EQ(Slurp("ARTIST.APP"), Quoted(27, "new"));
  EXPECT_EQ(Names(), expected);
  for (const auto& n : others) EXPECT_EQ(Slurp(n), "keep") << n;
}

// A run cut short after the open has cleaned up as well: the lock was held.
TEST_F(RecordFile, StaleTemporaryFileGoesEvenWhenTheRunIsCutShort) {
  Put(".COURIER.APP.zenth-staged-Q9w8E7", "\"half");
  EXPECT_EQ(Run({pc::kCtrlBreak},
                [] {
                  OpenRecordFile("COURIER.APP", 1);
                  Locate(6, 9);
                  ReadLine();
                }),
            0);
  EXPECT_EQ(Names(), std::set<std::string>{"COURIER.APP"});
}

// While another copy of the program holds the record, its temporary file may
// be the one it is writing: a second copy leaves it alone.
TEST_F(RecordFile, TemporaryFileOfALiveWriterStays) {
  Put("ARTIST.APP", Quoted(27, "earlier"));
  Put(".ARTIST.APP.zenth-staged-Live01", "\"half");
  int other = open("ARTIST.APP", O_RDWR);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  EXPECT_EQ(Store("ARTIST.APP", Answers(27, "new")), 0);
  close(other);
  EXPECT_EQ(Slurp(".ARTIST.APP.zenth-staged-Live01"), "\"half");
  EXPECT_EQ(Slurp("ARTIST.APP"), Quoted(27, "earlier"));
}

// What the screen shows for a failure, and that the program still ends
// with 0 and the earlier record stays.
class RecordErrors : public RecordFile {
 protected:
  void ExpectError(const std::string& message, const std::string& address) {
    std::string line = message + " in module ZENTH    at address " + address;
    std::vector<int> rows = RowsWith(line);
    ASSERT_EQ(rows.size(), 1u) << "no line \"" << line << "\" on the screen";
    EXPECT_EQ(Row(rows[0]).substr(0, line.size()), line);
    EXPECT_EQ(pc::M().text.cursor.col, 1);
    EXPECT_EQ(pc::M().text.cursor.row, rows[0] + 1);
  }
  // Asks one question before it writes, to show whether a failure came first.
  int StoreAfterQuestion(const std::string& name, bool* asked) {
    return Run({pc::BiosKey{'a', 0}, pc::BiosKey{13, 0x1C}}, [&] {
      OpenRecordFile(name, 1);
      *asked = true;
      Locate(6, 9);
      ReadLine();
      WriteRecord(1, Answers(27, std::string(255, 'z')));
      CloseChannel(1);
    });
  }
};

TEST_F(RecordErrors, ReadOnlyFileStopsBeforeTheQuestions) {
  Put("ARTIST.APP", "earlier\r\n");
  chmod("ARTIST.APP", 0444);
  bool asked = false;
  EXPECT_EQ(StoreAfterQuestion("ARTIST.APP", &asked), 0);
  EXPECT_FALSE(asked);
  ExpectError("Path/File access error", "1F3A:0042");
  EXPECT_EQ(Slurp("ARTIST.APP"), "earlier\r\n");
}

// A directory, or a FIFO with no reader (whose open once waited for ever),
// of that name.
TEST_F(RecordErrors, DirectoryOrFifoOfThatName) {
  ASSERT_EQ(mkdir("ARTIST.APP", 0755), 0);
  ASSERT_EQ(mkfifo("COURIER.APP", 0666), 0);
  for (const char* name : {"ARTIST.APP", "COURIER.APP"}) {
    pc::test::FreshPc();
    bool asked = false;
    EXPECT_EQ(StoreAfterQuestion(name, &asked), 0) << name;
    EXPECT_FALSE(asked) << name;
    ExpectError("Path/File access error", "1F3A:0042");
  }
}

TEST_F(RecordErrors, FileHeldByAnotherCopyOfTheProgram) {
  Put("ARTIST.APP", "earlier\r\n");
  int other = open("ARTIST.APP", O_RDWR);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  bool asked = false;
  EXPECT_EQ(StoreAfterQuestion("ARTIST.APP", &asked), 0);
  close(other);
  EXPECT_FALSE(asked);
  ExpectError("Permission denied", "1F3A:0042");
  EXPECT_EQ(Slurp("ARTIST.APP"), "earlier\r\n");
}

TEST_F(RecordErrors, NoFreeHandle) {
  // One run first: the sanitizer build checks each object's dynamic type
  // once, and that check needs a free handle of its own.
  bool warmed = false;
  ASSERT_EQ(StoreAfterQuestion("ARTIST.APP", &warmed), 0);
  ASSERT_EQ(unlink("ARTIST.APP"), 0);
  int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  close(lowest);
  rlimit saved{};
  getrlimit(RLIMIT_NOFILE, &saved);
  rlimit low = saved;
  low.rlim_cur = static_cast<rlim_t>(lowest);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  bool asked = false;
  int code = StoreAfterQuestion("ARTIST.APP", &asked);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(asked);
  ExpectError("Too many files", "1F3A:0057");
  EXPECT_FALSE(Exists("ARTIST.APP"));
}

// A record that cannot be created in a directory closed to the user: the
// access is denied, as for a read-only file.
TEST_F(RecordErrors, NoRightToCreateTheFile) {
  std::string shared = LockedDirectory();
  chmod(shared.c_str(), 0555);
  const std::string line = "Path/File access error in module ZENTH    at address 1F3A:0057";
  EXPECT_EQ(AsUser([&] {
              std::filesystem::current_path(shared);
              // The user must really be kept out, else the check proves nothing.
              if (access(".", W_OK) == 0) return false;
              bool asked = false;
              return StoreAfterQuestion("ARTIST.APP", &asked) == 0 && !asked &&
                     RowsWith(line).size() == 1;
            }),
            0);
  std::filesystem::current_path(shared);
  EXPECT_TRUE(Names().empty());
}

TEST_F(RecordErrors, ReadOnlyFileSystem) {
  if (!MountTmpfs("ro", "size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  Put("COURIER.APP", "earlier\r\n");
  ASSERT_EQ(mount(nullptr, mounts_.back().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  bool asked = false;
  EXPECT_EQ(StoreAfterQuestion("COURIER.APP", &asked), 0);
  EXPECT_FALSE(asked);
  ExpectError("Permission denied", "1F3A:0042");
  EXPECT_EQ(StoreAfterQuestion("ARTIST.APP", &asked), 0);
  ExpectError("Permission denied", "1F3A:0057");
  EXPECT_EQ(Slurp("COURIER.APP"), "earlier\r\n");
}

// Fills the disk so that nothing more fits.
void FillDisk() {
  std::ofstream filler("filler", std::ios::binary);
  std::string block(4096, 'f');
  while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
}

TEST_F(RecordErrors, FullDiskKeepsTheEarlierRecordAndLeavesNoTemporaryFile) {
  if (!MountTmpfs("full", "size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here";
  Put("ARTIST.APP", Quoted(27, "earlier"));
  FillDisk();
  bool asked = false;
  EXPECT_EQ(StoreAfterQuestion("ARTIST.APP", &asked), 0);
  EXPECT_TRUE(asked);
  ExpectError("Disk full", "1F3A:0113");
  EXPECT_EQ(Slurp("ARTIST.APP"), Quoted(27, "earlier"));
  EXPECT_EQ(Names(), (std::set<std::string>{"ARTIST.APP", "filler"}));
}

// No inodes left either: the record is rewritten in place, and the full
// disk stops that before the old record is touched.
TEST_F(RecordErrors, FullDiskInPlaceStopsBeforeTheOldRecordIsTouched) {
  if (!MountTmpfs("full", "size=64k,nr_inodes=8")) GTEST_SKIP() << "cannot mount a tmpfs here";
  Put("ARTIST.APP", Quoted(27, "earlier"));
  std::ofstream("filler").flush();
  for (int i = 0; i < 100; ++i) {
    std::string name = "inode" + std::to_string(i);
    int fd = open(name.c_str(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0) break;
    close(fd);
  }
  ASSERT_EQ(open("one-more", O_CREAT | O_WRONLY, 0644), -1);
  FillDisk();
  bool asked = false;
  EXPECT_EQ(StoreAfterQuestion("ARTIST.APP", &asked), 0);
  ExpectError("Disk full", "1F3A:0113");
  EXPECT_EQ(Slurp("ARTIST.APP"), Quoted(27, "earlier"));
}

TEST_F(RecordErrors, SameLineEveryTime) {
  ASSERT_EQ(mkdir("ARTIST.APP", 0755), 0);
  bool asked = false;
  StoreAfterQuestion("ARTIST.APP", &asked);
  std::string first = Row(RowsWith(" in module ")[0]);
  pc::test::FreshPc();
  StoreAfterQuestion("ARTIST.APP", &asked);
  EXPECT_EQ(Row(RowsWith(" in module ")[0]), first);
}

// The name no longer leads to the file opened for the record when the form
// ends: the record would go nowhere anyone can find it, or over something
// that is not the record. The access error is shown instead, and what is
// there now stays as it is.
TEST_F(RecordErrors, NameNoLongerLeadsToTheRecordFile) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::function<void()> check;
  } cases[] = {
      {"the folder removed", [] { std::filesystem::remove_all(std::filesystem::current_path()); },
       [] {}},
      {"a directory in its place",
       [] {
         unlink("ARTIST.APP");
         mkdir("ARTIST.APP", 0755);
       },
       [] { EXPECT_TRUE(std::filesystem::is_empty("ARTIST.APP")); }},
      {"another file moved over it",
       [] {
         Put("theirs", "their file");
         rename("theirs", "ARTIST.APP");
       },
       [] { EXPECT_EQ(Slurp("ARTIST.APP"), "their file"); }},
      {"renamed away", [] { rename("ARTIST.APP", "ARTIST.OLD"); },
       [] {
         EXPECT_FALSE(Exists("ARTIST.APP"));
         EXPECT_EQ(Slurp("ARTIST.OLD"), Quoted(27, "earlier"));
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_ + "/case" + std::to_string(++n);
    mkdir(folder.c_str(), 0755);
    std::filesystem::current_path(folder);
    Put("ARTIST.APP", Quoted(27, "earlier"));
    pc::ResetMachine();
    EXPECT_EQ(Run({},
                  [&] {
                    OpenRecordFile("ARTIST.APP", 1);
                    c.change();
                    WriteRecord(1, Answers(27, "new"));
                    CloseChannel(1);
                  }),
              0);
    ExpectError("Path/File access error", "1F3A:0146");
    if (std::filesystem::exists(folder)) {
      c.check();
      std::set<std::string> names = Names();
      for (const auto& name : names) EXPECT_EQ(name.find(".ARTIST.APP."), std::string::npos);
    }
    std::filesystem::current_path(dir_);
  }
}

// Failures the tests cannot bring about on this machine, by the host's
// error code, through the platform's DOS code to the message.
TEST(FileFaults, HostErrorsGiveTheirMessages) {
  struct Case {
    int err;
    Step step;
    const char* message;
  } cases[] = {
      {EACCES, Step::kOpen, "Path/File access error"},
      {EISDIR, Step::kOpen, "Path/File access error"},
      {EACCES, Step::kCreate, "Path/File access error"},
      {EPERM, Step::kCreate, "Path/File access error"},
      {EBADF, Step::kWrite, "Path/File access error"},
      {EFBIG, Step::kWrite, "Path/File access error"},
      {EROFS, Step::kCreate, "Permission denied"},
      {EWOULDBLOCK, Step::kOpen, "Permission denied"},
      {ETXTBSY, Step::kOpen, "Permission denied"},
      {EMFILE, Step::kCreate, "Too many files"},
      {ENFILE, Step::kOpen, "Too many files"},
      {ENOSPC, Step::kCreate, "Too many files"},
      {ENAMETOOLONG, Step::kCreate, "Too many files"},
      {ENOSPC, Step::kWrite, "Disk full"},
      {EDQUOT, Step::kWrite, "Disk full"},
      {ENOMEDIUM, Step::kOpen, "Disk not ready"},
      {ENXIO, Step::kWrite, "Disk not ready"},
      {EMEDIUMTYPE, Step::kOpen, "Disk-media error"},
      {EIO, Step::kWrite, "Device I/O error"},
      {EIO, Step::kCreate, "Device I/O error"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FaultMessage(FaultFromDos(pc::dos::ErrorFromErrno(c.err), c.step)), c.message)
        << "errno " << c.err;
}

TEST(FileFaults, ErrorLineBytes) {
  EXPECT_EQ(ErrorLine(FileFault::kDiskFull, 0x0113),
            "\r\nDisk full in module ZENTH    at address 1F3A:0113\r\n");
}

}  // namespace
}  // namespace zenth
