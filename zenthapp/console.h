// The two output paths of the application generator: the console channel,
// whose bytes go unchanged to the ANSI driver, and the program's own
// screen output, written straight into the text screen. Both share the
// screen and its cursor; each keeps its own colours.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zenth {

// A picture: chunks of at most 75 bytes, each printed followed by CR LF.
using ScreenScript = std::span<const std::string_view>;

// An open output channel (1-255): the console device or a record file.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Regular close: flush what is buffered, release the handle.
  virtual void Close() = 0;
  // Close at a program end that cut the run short.
  virtual void Abandon() { Close(); }
};

constexpr const char* kConsoleDevice = "cons: ansi.sys";

// Opens channel n on a device name ("cons: ansi.sys"). A name is a device
// name when its fifth character is a colon; "cons" (any case) is the console.
void OpenConsole(int channel, std::string_view device = kConsoleDevice);
void AttachChannel(int channel, std::unique_ptr<Channel> ch);
Channel* FindChannel(int channel);
// Writes the chunk, then CR LF.
void PrintChunk(int channel, std::string_view chunk);
void CloseChannel(int channel);
// Program end: every open channel is closed (aborted: abandoned).
void CloseAllChannels(bool aborted);

// Prints a whole script on the channel: its chunks, then the empty lines.
void PrintScript(int channel, ScreenScript script, int empty_lines);

// The program's own output.
void ClearScreen();                              // rows 1-24 in the current background
void SetColor(int fg, int bg = -1);              // bg -1 keeps the background
void Locate(int row, int col, int cursor = -1);  // cursor 0 hide, 1 show, -1 keep
void PrintText(std::string_view text, bool line_end);
uint8_t CurrentAttr();

// "" when no key waits; one character for an ordinary key; character 0
// and the scan code for an extended key. Returns at once (after drawing).
std::string PollKey();
// PollKey until it reports a key, sleeping between polls instead of
// spinning; used where nothing is drawn while the program waits.
std::string WaitForKey();

// Ends the program the way Ctrl+Break does: every channel abandoned, exit
// code 0. Also what SIGTERM, SIGHUP and closing the window do.
[[noreturn]] void BreakProgram();

// Resets the own output's colours (tests start each case from scratch).
void ResetConsole();

}  // namespace zenth
