// DOS files on the host: what opens (regular files and links to them) and
// what does not, without waiting for a FIFO's other end; the one errno table
// and the read that goes by it; the staged file's replace, abandon and
// refusals with their steps.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <tuple>

#include "platform/staged_file.h"
#include "tests/support/scratch_dir.h"

namespace pc::dos {
namespace {

class DosFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // An open that waits for a FIFO's peer ends the test instead of hanging it.
    alarm(10);
  }
  void TearDown() override { alarm(0); }
  std::string Path(const std::string& name) const { return dir_.PathOf(name); }
  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Slurp(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Every way of opening a name, each as a fresh handle.
  struct Way {
    const char* what;
    std::function<Error(File&, const std::string&)> open;
  };
  static std::vector<Way> Ways() {
    return {
        {"open for reading", [](File& f, const std::string& n) { return f.Open(n, kRead); }},
        {"open for writing", [](File& f, const std::string& n) { return f.Open(n, kWrite); }},
        {"open read-write", [](File& f, const std::string& n) { return f.Open(n, kReadWrite); }},
        {"create", [](File& f, const std::string& n) { return f.Create(n); }},
        {"open or create", [](File& f, const std::string& n) { return f.OpenOrCreate(n); }},
        {"staged open",
         [](File&, const std::string& n) {
           StagedFile s;
           return s.Open(n).error;
         }},
    };
  }
  test::ScratchDir dir_{"zdosfile"};
};

// A FIFO (with no reader or writer on its other end), a link to one, a
// directory, a device and a link to a device: access denied at once, by
// every way of opening, and nothing was written to what is there.
TEST_F(DosFiles, OnlyRegularFilesOpen) {
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
  ASSERT_EQ(symlink("fifo", Path("to-fifo").c_str()), 0);
  ASSERT_EQ(mkdir(Path("dir").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/null", Path("to-null").c_str()), 0);
  for (const char* name : {"fifo", "to-fifo", "dir", "to-null"}) {
    for (const Way& way : Ways()) {
      File f;
      EXPECT_EQ(way.open(f, Path(name)), kAccessDenied) << way.what << " " << name;
      EXPECT_FALSE(f.is_open()) << way.what << " " << name;
    }
  }
  struct stat st {};
  ASSERT_EQ(lstat(Path("fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A link to a regular file opens like the file, and its handle blocks
// again: a read waits for nothing but the disk and sees the bytes.
TEST_F(DosFiles, LinkToAFileOpensAsTheFile) {
  Put("plain", "abc");
  ASSERT_EQ(symlink("plain", Path("link").c_str()), 0);
  for (const Way& way : Ways()) {
    Put("plain", "abc");
    File f;
    EXPECT_EQ(way.open(f, Path("link")), kOk) << way.what;
  }
  File f;
  ASSERT_EQ(f.Open(Path("link"), kReadWrite), kOk);
  EXPECT_EQ(fcntl(f.fd(), F_GETFL) & O_NONBLOCK, 0);
  char buf[8];
  size_t got = 0;
  EXPECT_EQ(f.Read(buf, sizeof buf, &got), kOk);
  EXPECT_EQ(std::string(buf, got), "abc");
}

TEST(DosErrors, OneCodeForEachHostError) {
  const std::pair<int, Error> cases[] = {
      {ENOENT, kFileNotFound},      {ENOTDIR, kPathNotFound},      {ENAMETOOLONG, kPathNotFound},
      {EMFILE, kTooManyFiles},      {ENFILE, kTooManyFiles},       {EACCES, kAccessDenied},
      {EPERM, kAccessDenied},       {EISDIR, kAccessDenied},       {EBADF, kInvalidHandle},
      {EROFS, kWriteProtected},     {ENOMEDIUM, kNotReady},        {ENXIO, kNotReady},
      {EMEDIUMTYPE, kUnknownMedia}, {EIO, kGeneralFailure},        {ETXTBSY, kSharingViolation},
      {EBUSY, kSharingViolation},   {EWOULDBLOCK, kLockViolation}, {ENOSPC, kDiskFull},
      {EDQUOT, kDiskFull},          {EFBIG, kAccessDenied},
  };
  for (auto [err, code] : cases) EXPECT_EQ(ErrorFromErrno(err), code) << "errno " << err;
  // Where the call decides: a missing name while creating is a missing
  // directory; on a read an I/O error, or one the table does not know, is a
  // read fault, and the rest reads as everywhere.
  const std::tuple<int, During, Error> during[] = {
      {ENOENT, During::kCreate, kPathNotFound}, {EACCES, During::kCreate, kAccessDenied},
      {EIO, During::kRead, kReadFault},         {EFBIG, During::kRead, kReadFault},
      {EISDIR, During::kRead, kAccessDenied},   {ENOENT, During::kRead, kFileNotFound},
  };
  for (auto [err, when, code] : during)
    EXPECT_EQ(ErrorFromErrno(err, when), code) << "errno " << err << " during " << int(when);
}

// A read the host refuses answers the table's code, not a read fault for
// everything: a handle opened for writing only is refused as a bad handle.
TEST_F(DosFiles, AFailedReadAnswersTheTablesCode) {
  Put("plain", "abc");
  File f;
  ASSERT_EQ(f.Open(Path("plain"), kWrite), kOk);
  char buf[4];
  size_t got = 1;
  EXPECT_EQ(f.Read(buf, sizeof buf, &got), kInvalidHandle);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(f.Close(), kOk);
  EXPECT_EQ(f.Read(buf, sizeof buf, &got), kInvalidHandle);
}

TEST_F(DosFiles, StagedFileReplacesOnlyAtCommit) {
  Put("REC", "old");
  StagedFile s;
  ASSERT_EQ(s.Open(Path("REC")).error, kOk);
  s.Write("new ");
  s.Write("bytes");
  EXPECT_EQ(Slurp("REC"), "old");
  EXPECT_EQ(s.Commit().error, kOk);
  EXPECT_FALSE(s.is_open());
  EXPECT_EQ(Slurp("REC"), "new bytes");

  ASSERT_EQ(s.Open(Path("REC")).error, kOk);
  s.Write("never");
  s.Abandon();
  EXPECT_EQ(Slurp("REC"), "new bytes");
  // Nothing but the file is left in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1);
}

// Open's refusals and which step they count as.
TEST_F(DosFiles, StagedFileOpenFailuresNameTheirStep) {
  Put("ro", "x");
  chmod(Path("ro").c_str(), 0444);
  ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0666), 0);
  struct Case {
    std::string name;
    Error code;
    StagedFile::Step step;
  } cases[] = {
      {Path("ro"), kAccessDenied, StagedFile::Step::kOpen},
      {Path("fifo"), kAccessDenied, StagedFile::Step::kOpen},
      {Path("nodir/REC"), kPathNotFound, StagedFile::Step::kCreate},
  };
  for (const Case& c : cases) {
    StagedFile s;
    StagedFile::Result r = s.Open(c.name);
    EXPECT_EQ(r.error, c.code) << c.name;
    EXPECT_EQ(r.step, c.step) << c.name;
    EXPECT_FALSE(s.is_open()) << c.name;
  }
}

// A second writer of the same file is refused while the first holds it.
TEST_F(DosFiles, StagedFileIsHeldAgainstASecondWriter) {
  StagedFile first, second;
  ASSERT_EQ(first.Open(Path("REC")).error, kOk);
  StagedFile::Result refused = second.Open(Path("REC"));
  EXPECT_EQ(refused.error, kLockViolation);
  EXPECT_EQ(refused.step, StagedFile::Step::kOpen);
  first.Abandon();
  EXPECT_EQ(second.Open(Path("REC")).error, kOk);
}

}  // namespace
}  // namespace pc::dos
