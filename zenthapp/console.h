// The two output paths of the application generator: the console channel,
// whose bytes go unchanged to the ANSI driver, and the program's own
// screen output, written straight into the text screen. Both share the
// screen and its cursor; each keeps its own colours.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/dos_keys.h"
#include "platform/text_colors.h"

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
// The channel the pictures go out on (a form's later picture excepted).
constexpr int kPictureChannel = 1;
// The own output's text area: rows 1-24 clear and scroll; row 25 never does.
constexpr int kAreaRows = 24;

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

// Draws a picture: opens the console on the channel, prints the script's
// chunks and then the empty lines, and closes the channel.
void PrintScript(int channel, ScreenScript script, int empty_lines);

// The program's own output.
void ClearScreen();  // rows 1-24 in the current background
// Colours of the own output from now on; without a background the current one stays.
void SetColor(pc::TextColor fg, std::optional<pc::TextColor> bg = std::nullopt);
void Locate(int row, int col, int cursor = -1);  // cursor 0 hide, 1 show, -1 keep
void PrintText(std::string_view text, bool line_end);
uint8_t CurrentAttr();

// The next key from the keyboard buffer, at once (after drawing); nothing
// when none waits. An extended key the reader does not know is taken and
// reads as no key; a break key ends the program.
std::optional<pc::dos::Key> PollKey();
// PollKey until it reports a key, sleeping between polls instead of
// spinning; used where nothing is drawn while the program waits.
pc::dos::Key WaitForKey();

// Ends the program the way Ctrl+Break does: every channel abandoned, exit
// code 0. Also what SIGTERM, SIGHUP and closing the window do.
[[noreturn]] void BreakProgram();

// The own output as the program finds it at start: the normal colours and
// every channel abandoned (a fresh PC in the tests).
void ResetConsole();

}  // namespace zenth
