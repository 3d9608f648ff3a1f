// Where data is found and saved files go: the current directory first and
// the data folder after it, read only; the user's folders from XDG's
// variables and user-dirs.dirs; folders made where a file is saved.
#include "platform/host_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "platform/dos_file.h"

namespace pc {
namespace {

class HostPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zhostpaths-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/work");
    std::filesystem::create_directories(dir_ + "/shipped");
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_ + "/work");
    SetDataFolder(dir_ + "/shipped");
  }
  void TearDown() override {
    SetDataFolder("");
    std::filesystem::current_path(home_);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Put(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string ReadAll(dos::File& f) {
    std::string out(64, '\0');
    size_t got = 0;
    EXPECT_EQ(f.Read(out.data(), out.size(), &got), dos::kOk);
    out.resize(got);
    return out;
  }

  std::string dir_;
  std::filesystem::path home_;
};

TEST_F(HostPaths, TheCurrentDirectoryWinsWhateverItHolds) {
  Put(dir_ + "/shipped/zenth.v", "shipped");
  EXPECT_EQ(ShippedDataFile("zenth.v"), dir_ + "/shipped/zenth.v");
  // A file, a directory, a link to nothing: each is the user's, not a gap.
  Put("zenth.v", "mine");
  EXPECT_EQ(ShippedDataFile("zenth.v"), std::nullopt);
  std::filesystem::remove("zenth.v");
  std::filesystem::create_directory("zenth.v");
  EXPECT_EQ(ShippedDataFile("zenth.v"), std::nullopt);
  dos::File f;
  EXPECT_EQ(f.Open("zenth.v", dos::kReadWrite), dos::kAccessDenied);
  std::filesystem::remove("zenth.v");
  std::filesystem::create_symlink("nowhere", "zenth.v");
  EXPECT_EQ(ShippedDataFile("zenth.v"), std::nullopt);
  EXPECT_EQ(f.Open("zenth.v", dos::kReadWrite), dos::kFileNotFound);
}

TEST_F(HostPaths, OnlyBareNamesOfRegularFilesAreLookedFor) {
  Put(dir_ + "/shipped/quazmor.pcx", "x");
  std::filesystem::create_directory(dir_ + "/shipped/folder");
  EXPECT_EQ(ShippedDataFile("./quazmor.pcx"), std::nullopt);
  EXPECT_EQ(ShippedDataFile("sub/quazmor.pcx"), std::nullopt);
  EXPECT_EQ(ShippedDataFile("folder"), std::nullopt);
  EXPECT_EQ(ShippedDataFile("missing.pcx"), std::nullopt);
  EXPECT_EQ(ShippedDataFile(""), std::nullopt);
  SetDataFolder("");
  EXPECT_EQ(ShippedDataFile("quazmor.pcx"), std::nullopt);
}

// The programs open their data for reading and writing; the installed copy
// is not the user's to write (and a root user could), so it opens read only.
TEST_F(HostPaths, AShippedFileOpensForReadingOnlyInEveryMode) {
  Put(dir_ + "/shipped/zenth.v", "logo bytes");
  chmod((dir_ + "/shipped/zenth.v").c_str(), 0444);
  for (dos::OpenMode mode : {dos::kRead, dos::kWrite, dos::kReadWrite}) {
    SCOPED_TRACE(mode);
    dos::File f;
    ASSERT_EQ(f.Open("zenth.v", mode), dos::kOk);
    EXPECT_EQ(ReadAll(f), "logo bytes");
    size_t written = 0;
    EXPECT_NE(f.Write("x", 1, &written), dos::kOk);
    EXPECT_EQ(written, 0u);
  }
  // The user's read-only file in the current directory keeps DOS's answer.
  Put("zenth.v", "mine");
  chmod("zenth.v", 0444);
  dos::File f;
  EXPECT_EQ(f.Open("zenth.v", dos::kReadWrite), dos::kAccessDenied);
  ASSERT_EQ(f.Open("zenth.v", dos::kRead), dos::kOk);
  EXPECT_EQ(ReadAll(f), "mine");
}

TEST_F(HostPaths, DesktopFoldersFromTheEnvironment) {
  const std::string config = dir_ + "/config";
  std::filesystem::create_directories(config);
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    const char* user_dirs;  // user-dirs.dirs in XDG_CONFIG_HOME, or nullptr
    std::string records, shots;
  };
  const std::vector<Case> cases = {
      {"only HOME",
       {{"HOME", "/home/u"}},
       nullptr,
       "/home/u/.local/share/zenth-pack",
       "/home/u/Pictures"},
      {"XDG_DATA_HOME and XDG_PICTURES_DIR",
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "/data"}, {"XDG_PICTURES_DIR", "/pics"}},
       nullptr,
       "/data/zenth-pack",
       "/pics"},
      {"relative XDG values do not count",
       {{"HOME", "/home/u"}, {"XDG_DATA_HOME", "data"}, {"XDG_PICTURES_DIR", "pics"}},
       nullptr,
       "/home/u/.local/share/zenth-pack",
       "/home/u/Pictures"},
      {"user-dirs.dirs with $HOME",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config}},
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/u/.local/share/zenth-pack",
       "/home/u/Bilder"},
      {"user-dirs.dirs with an absolute path",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config}},
       "XDG_PICTURES_DIR=\"/srv/shots\"\n",
       "/home/u/.local/share/zenth-pack",
       "/srv/shots"},
      {"user-dirs.dirs malformed",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config}},
       "XDG_PICTURES_DIR=Bilder\nXDG_PICTURES_DIR=\"relative\"\n",
       "/home/u/.local/share/zenth-pack",
       "/home/u/Pictures"},
      {"the environment wins over user-dirs.dirs",
       {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", config}, {"XDG_PICTURES_DIR", "/env"}},
       "XDG_PICTURES_DIR=\"/file\"\n",
       "/home/u/.local/share/zenth-pack",
       "/env"},
      {"no HOME", {}, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(config + "/user-dirs.dirs");
    if (c.user_dirs) Put(config + "/user-dirs.dirs", c.user_dirs);
    const SaveFolders folders = DesktopSaveFolders([&c](const char* key) -> const char* {
      auto it = c.env.find(key);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(folders.records, c.records);
    EXPECT_EQ(folders.shots, c.shots);
  }
}

TEST_F(HostPaths, SavePathMakesMissingFoldersForTheUserAlone) {
  EXPECT_EQ(SavePath("", "ARTIST.APP"), "ARTIST.APP");
  EXPECT_FALSE(std::filesystem::exists("ARTIST.APP"));  // a name, not a file
  const std::string deep = dir_ + "/home/.local/share/zenth-pack";
  EXPECT_EQ(SavePath(deep, "ARTIST.APP"), deep + "/ARTIST.APP");
  for (const std::string& folder : {dir_ + "/home", dir_ + "/home/.local", deep}) {
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
  }
  // Relative folders are made from the current directory; a trailing slash
  // gives no double one.
  EXPECT_EQ(SavePath("out/shots/", "zenth0001.png"), "out/shots/zenth0001.png");
  EXPECT_TRUE(std::filesystem::is_directory("out/shots"));
  // A folder in the way of a file: the name is given all the same, and the
  // save in it fails where it is written.
  Put("blocked", "");
  EXPECT_EQ(SavePath("blocked/sub", "x"), "blocked/sub/x");
  dos::File f;
  EXPECT_NE(f.Create("blocked/sub/x"), dos::kOk);
}

TEST(HostFolders, TheExecutableFolderHoldsThisTest) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::exists(folder + "/platform_tests")) << folder;
}

}  // namespace
}  // namespace pc
