// The drop file a bulletin-board system writes for a door it starts: who
// the caller is, how long they may stay, and where their connection is.
// Two formats are read, told apart by their first line:
//
//   DOOR32.SYS  11 lines or more: 1 comm type (0 local, 1 serial, 2 telnet),
//               2 the comm or socket handle, 7 the caller's handle (alias;
//               6, the real name, when it is empty), 9 minutes left,
//               11 the node number.
//   DOOR.SYS    19 lines or more, the first "COMn:": 4 the node number,
//               10 the caller's name, 18 seconds left (19 minutes left
//               where 18 is no number), 36 the alias when the file has it.
//               DOOR.SYS names no socket: the caller is on standard input
//               and output.
//
// Errors: a drop file that cannot be used is a Refusal (host_result.h)
// whose clause names the line and the fault, for the one line the program
// writes to the board's log.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host_result.h"

namespace pc::door {

enum class DropFormat { kDoor32, kDoorSys };

// Where the caller's connection is.
enum class Link {
  kStdio,   // standard input and output (DOOR32.SYS comm type 0; DOOR.SYS)
  kSocket,  // a socket descriptor the door inherited (comm type 2)
};

struct DropFile {
  DropFormat format = DropFormat::kDoor32;
  Link link = Link::kStdio;
  int socket = -1;     // kSocket: the descriptor number
  std::string handle;  // the caller's handle as the file has it (CP437 bytes)
  int node = 0;
  int64_t seconds_left = 0;
};

// The longest handle taken, in bytes; its folder name is at most three
// times as long, well inside a file name's 255 bytes.
constexpr size_t kMaxHandle = 80;
// A drop file is a page of text; anything longer is no drop file.
constexpr size_t kMaxDropFileBytes = 64 * 1024;

// The drop file's text, checked: every line used there and well formed,
// a handle without path or control characters. The socket is not looked at.
HostResult<DropFile> ParseDropFile(std::string_view text);

// Reads the drop file at path (a regular file) and checks it as
// ParseDropFile does; for comm type 2 also that the descriptor it names is
// an open socket of this process.
HostResult<DropFile> ReadDropFile(const std::string& path);

// The caller's folder under the record folder, made from the handle so that
// it is one safe file name on any disk the records may be kept on, and two
// different handles never get the same one:
//  - letters, digits, '-' and '_' stay; '.' stays except first and last;
//  - every other byte (blanks, punctuation, non-ASCII, '%' itself) becomes
//    '%' and its two upper-case hexadecimal digits;
//  - a DOS device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, in any case,
//    alone or before a '.') has its first letter written so as well.
// Each byte is written one way, and '%' only ever starts such a triple, so
// the name reads back to exactly one handle.
std::string CallerFolderName(std::string_view handle);

// The handle as a log line can show it: in double quotes, with quotes,
// backslashes and bytes outside printable ASCII as \xNN.
std::string Printable(std::string_view bytes);

}  // namespace pc::door
