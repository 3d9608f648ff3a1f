/*
 * Works out, with POSIX calls, which host folders a program reads from and saves to. The installed
 * folders are found by joining a build-time relative path to the executable's folder, and count
 * only if the directory exists. Two file-level variables hold the chosen data folder and save
 * folders; until their setters are called both are empty, so ShippedDataFile finds nothing.
 * DesktopSaveFolders only computes names from the environment: it neither stores them nor creates
 * anything, which is left to SavePath at the first save.
 */
#include "platform/host_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <utility>

namespace pc {
namespace {

// DataFolder and GetSaveFolders hand out references to these two, so a later Set call changes what
// an earlier caller still holds.
std::string g_data_folder;
SaveFolders g_save_folders;

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// "a/b/../c" as "a/c": the data folder is shown to users, and the
// executable's folder is already free of links.
std::string Tidy(const std::string& path) {
  std::string out;
  size_t i = 0;
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    const std::string part = path.substr(i, next - i);
    if (part == "..") {
      const size_t slash = out.find_last_of('/');
      // Cuts the last part off again: "/a/b" becomes "/a". At the root nothing is left to cut, so
      // a further ".." stays there.
      out.resize(slash == std::string::npos ? 0 : slash);
    } else if (!part.empty() && part != ".") {
      out += "/" + part;
    }
    i = next + 1;
  }
  return out.empty() ? "/" : out;
}

// The value of KEY="..." in an xdg-user-dirs file: "$HOME/..." or an
// absolute path; anything else does not count.
std::string UserDir(const std::string& file, const std::string& key, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    // A prefix test: the key must start the line, so indented or commented-out lines are passed
    // over. The loop runs to the end of the file, so the last valid line wins.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0 && !home.empty()) {
      // Drops the five characters of "$HOME": with home "/home/u", "$HOME/Pictures" gives
      // "/home/u/Pictures".
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
  }
  return found;
}

}  // namespace

std::string ExecutableFolder() {
#ifdef __EMSCRIPTEN__
  return {};
#else
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  // readlink neither ends the text with a null nor reports truncation, so a completely filled
  // buffer may hold a cut-off path and is refused.
  if (n <= 0 || static_cast<size_t>(n) >= path.size()) return {};
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
#endif
}

namespace {

// The folder at the relative path from the executable's, if it is there.
[[maybe_unused]] std::string FromExecutable(const char* relative) {
  const std::string exe = ExecutableFolder();
  if (exe.empty()) return {};
  // For example "/opt/z/bin" with "../share/z" gives "/opt/z/share/z".
  const std::string folder = Tidy(Join(exe, relative));
  return IsDirectory(folder) ? folder : std::string();
}

}  // namespace

std::string InstalledDataFolder() {
#ifdef ZENTH_DATA_FROM_BIN
  return FromExecutable(ZENTH_DATA_FROM_BIN);
#else
  return {};
#endif
}

std::string InstalledModuleFolder() {
#ifdef ZENTH_MODULES_FROM_BIN
  return FromExecutable(ZENTH_MODULES_FROM_BIN);
#else
  return {};
#endif
}

void SetDataFolder(std::string folder) { g_data_folder = std::move(folder); }

const std::string& DataFolder() { return g_data_folder; }

std::optional<std::string> ShippedDataFile(const std::string& name) {
  if (g_data_folder.empty() || name.empty() || name.find('/') != std::string::npos)
    return std::nullopt;
  struct stat st {};
  // lstat sees a dangling link as present, and an error other than ENOENT leaves the question
  // open; in both cases the caller keeps the plain name.
  if (lstat(name.c_str(), &st) == 0 || errno != ENOENT) return std::nullopt;
  std::string shipped = Join(g_data_folder, name);
  if (stat(shipped.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return shipped;
}

void SetSaveFolders(SaveFolders folders) { g_save_folders = std::move(folders); }

const SaveFolders& GetSaveFolders() { return g_save_folders; }

bool StartedFromTerminal() {
  return isatty(STDIN_FILENO) || isatty(STDOUT_FILENO) || isatty(STDERR_FILENO);
}

SaveFolders DesktopSaveFolders(const Environment& env) {
  auto get = [&](const char* key) -> std::string {
    const char* v = env(key);
    return v ? v : "";
  };
  const std::string home = get("HOME");
  SaveFolders folders;
  // XDG base directories count only as absolute paths.
  std::string data = get("XDG_DATA_HOME");
  // A relative value is treated like an unset one. Without HOME too, records stays empty.
  if (data.empty() || data[0] != '/') data = home.empty() ? "" : home + "/.local/share";
  if (!data.empty()) folders.records = Join(data, "zenth-pack");

  std::string pictures = get("XDG_PICTURES_DIR");
  if (pictures.empty() || pictures[0] != '/') {
    std::string config = get("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/') config = home.empty() ? "" : home + "/.config";
    pictures = config.empty() ? "" : UserDir(config + "/user-dirs.dirs", "XDG_PICTURES_DIR", home);
  }
  if (pictures.empty() && !home.empty()) pictures = home + "/Pictures";
  folders.shots = pictures;
  return folders;
}

void MakeFolders(const std::string& folder) {
  if (folder.empty() || IsDirectory(folder)) return;
  // The search starts at 1 so that the leading slash of an absolute path does not yield an empty
  // first part. "/a/b" makes "/a", then "/a/b" itself when no slash is left.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    // EEXIST is expected for the parents already there; any other error ends the walk, since
    // nothing below could be made.
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

std::string SavePath(const std::string& folder, const std::string& name) {
  MakeFolders(folder);
  return Join(folder, name);
}

}  // namespace pc
