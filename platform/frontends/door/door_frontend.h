// The door front end: the program runs for one caller of a bulletin-board
// system, over the connection the board hands it (drop_file.h). The text
// screen goes to the caller's ANSI-BBS terminal as raw ANSI and code page
// 437 (ansi_painter.h), the caller's bytes become BIOS keys through the
// terminal front end's key decoder, and no terminal description is used.
//
// The caller's time left is kept: a notice on their screen a minute
// before it runs out (over the bottom row, or the top one while the cursor
// is on the bottom row; the program's screen is not touched), then the
// program ends as Ctrl+Break ends it, with a line saying why. A connection
// that closes (carrier loss) ends the program at once, nothing more sent.
// Either is told in one line on standard error, the board's log.
#pragma once
#include <memory>
#include <string>

#include "platform/frontends/door/drop_file.h"
#include "platform/host_result.h"
#include "platform/machine.h"

namespace pc {

// The front end on the drop file's connection; program names the program
// in the log's lines. Refused when the connection cannot be used (no
// standard input, say).
FrontendResult MakeDoorFrontend(const door::DropFile& drop, const std::string& program);

// A door program's start: the front end, and the caller's own folder for
// the program's records.
struct DoorStart {
  std::unique_ptr<Frontend> frontend;
  std::string records;
};
// Reads the drop file, makes the caller's folder under record_dir (the
// current directory when empty) named by CallerFolderName and readable by
// its owner only, then the front end. Refused with the one line for the
// board's log (after "<program>: "), naming the drop file or the node and
// the fault.
HostResult<DoorStart> StartDoor(const std::string& drop_path, const std::string& record_dir,
                                const std::string& program);

}  // namespace pc
