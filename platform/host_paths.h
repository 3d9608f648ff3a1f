// Where the programs find their data and put what they save, on the host.
//
// Data: a DOS open of a bare name (no folder) looks in the current
// directory first, as the programs always did, so that a file dropped there
// wins (also one that cannot be opened: it answers its error). Only when the
// current directory has nothing of that name does the open look in the data
// folder a program set (wavedemo and logoview set the installed one); a file
// found there is opened for reading whatever the mode asked, since the
// installed folder is not the user's to write and the programs only read it.
//
// Saved files (ZENTHAPP's records, the window's screenshots) go to the
// current directory unless a folder is set for them: by an option, or the
// user's own folders when the program was started without a terminal (from
// a desktop entry or a file manager), where nobody would look in the
// current directory. A missing folder is made when the first file is saved.
//
// Errors: nothing here fails by itself; a folder that cannot be made shows
// as the failure of the save in it.
#pragma once
#include <functional>
#include <optional>
#include <string>

namespace pc {

// The folder of the running executable; "" where the host does not say.
std::string ExecutableFolder();

// The pack's data folder where an install put it, found from the
// executable's folder (the relative path is fixed at build time, so the
// install can be moved as a whole); "" when there is none, e.g. in the
// build's pack folder, which holds the data beside the programs.
std::string InstalledDataFolder();

// The folder an install put the modules the programs load at run time in,
// found as the data folder is; "" when there is none. A module is looked
// for beside the executable first (the pack folder), then here.
std::string InstalledModuleFolder();

// Where an open of a bare name the current directory lacks looks next;
// "" (the start) for nowhere.
void SetDataFolder(std::string folder);
const std::string& DataFolder();
// The file to open instead of name, when name is bare, the current
// directory has nothing of that name and the data folder has the file.
std::optional<std::string> ShippedDataFile(const std::string& name);

// What is saved where; an empty folder is the current directory.
struct SaveFolders {
  std::string records;  // ZENTHAPP's application files
  std::string shots;    // the window's F12 screenshots
};
void SetSaveFolders(SaveFolders folders);
const SaveFolders& GetSaveFolders();

// Standard input, output or error is a terminal.
bool StartedFromTerminal();

// The user's own folders, from the environment (read through env, which
// answers nullptr for an unset name): records in $XDG_DATA_HOME/zenth-pack
// (~/.local/share/zenth-pack), screenshots in $XDG_PICTURES_DIR, else the
// XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else ~/Pictures.
// A folder that cannot be told (no HOME) stays "".
using Environment = std::function<const char*(const char*)>;
SaveFolders DesktopSaveFolders(const Environment& env);

// Makes the folder and its missing parents, with mode 0700 (nothing for
// "", the current directory).
void MakeFolders(const std::string& folder);

// The name to write a saved file under: name itself for the current
// directory, else folder/name, the folder made where missing.
std::string SavePath(const std::string& folder, const std::string& name);

}  // namespace pc
