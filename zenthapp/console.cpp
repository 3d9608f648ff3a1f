/*
 * Two separate routes lead to one text screen. Channel output goes through a table of owned
 * Channel objects: OpenConsole or AttachChannel fills a slot, PrintChunk writes to it, and closing
 * empties it again. The program's own output bypasses the table and draws with g_attr, which
 * SetColor changes and ClearScreen and PrintText read. Keys are polled here too, and a break key
 * abandons the open channels before the program halts.
 */
#include "zenthapp/console.h"

#include <array>
#include <cctype>
#include <string>

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/tty.h"

namespace zenth {
namespace {

// Output through DOS function 06h: every byte to the driver, untranslated.
class ConsoleDevice : public Channel {
 public:
  void Write(std::string_view bytes) override {
    for (char b : bytes) {
      if (static_cast<uint8_t>(b) == 0xFF) continue;  // function 06h would read a key
      pc::M().ansi.Put(static_cast<uint8_t>(b));
    }
  }
  void Close() override {}
};

// Indexed by the low eight bits of the channel number, so 257 would land in slot 1. A null slot is
// a closed channel, and printing to it is silently dropped.
std::array<std::unique_ptr<Channel>, 256> g_channels;
uint8_t g_attr = pc::kNormalAttr;

bool IsConsoleName(std::string_view name) {
  // The length test comes first so that name[4] exists. Text after the colon is not compared.
  if (name.size() < 5 || name[4] != ':') return false;
  std::string dev;
  for (char c : name.substr(0, 4))
    dev += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return dev == "cons";
}

// Extended keys that the key reader reports; all others read as no key.
bool KnownExtended(uint8_t scan) {
  using namespace pc::ext;
  // Inclusive at both ends, so codes numbered between the two named constants count as known too.
  const auto in = [scan](uint8_t first, uint8_t last) { return scan >= first && scan <= last; };
  if (in(kF1, kF10) || in(kShiftF1, kAltF10) || in(kF11, kAltF12)) return true;  // function keys
  if (in(kAltQ, kAltP) || in(kAltA, kAltL) || in(kAltZ, kAltM)) return true;     // Alt+letter
  if (in(kAlt1, kAltEquals)) return true;                                        // Alt+digit row
  switch (scan) {
    case kHome:
    case kUp:
    case kPgUp:
    case kLeft:
    case kRight:
    case kEnd:
    case kDown:
    case kPgDn:
    case kIns:
    case kDel:  // cursor and editing keys
    case kCtrlLeft:
    case kCtrlRight:
    case kCtrlEnd:
    case kCtrlPgDn:
    case kCtrlHome:
    case kCtrlPgUp:
    case kShiftTab:
    case kCtrl2:
    case kCtrlPrtSc: return true;
    default: return false;
  }
}

}  // namespace

void OpenConsole(int channel, std::string_view device) {
  if (IsConsoleName(device)) g_channels[channel & 255] = std::make_unique<ConsoleDevice>();
}

void AttachChannel(int channel, std::unique_ptr<Channel> ch) {
  // An occupied slot is replaced without a call to Close, so close the old channel first if it
  // must flush.
  g_channels[channel & 255] = std::move(ch);
}

Channel* FindChannel(int channel) { return g_channels[channel & 255].get(); }

void PrintChunk(int channel, std::string_view chunk) {
  Channel* ch = FindChannel(channel);
  if (!ch) return;
  ch->Write(chunk);
  ch->Write("\r\n");
}

void CloseChannel(int channel) {
  auto& slot = g_channels[channel & 255];
  if (!slot) return;
  // The slot is emptied before Close runs, so a nested close finds nothing to close twice.
  std::unique_ptr<Channel> ch = std::move(slot);
  ch->Close();
}

void CloseAllChannels(bool aborted) {
  for (auto& slot : g_channels) {
    if (!slot) continue;
    std::unique_ptr<Channel> ch = std::move(slot);
    if (aborted)
      ch->Abandon();
    else
      ch->Close();
  }
}

void PrintScript(int channel, ScreenScript script, int empty_lines) {
  OpenConsole(channel);
  for (std::string_view chunk : script) PrintChunk(channel, chunk);
  // An empty chunk still sends CR LF, so a count of 2 sends two line ends.
  for (int i = 0; i < empty_lines; ++i) PrintChunk(channel, "");
  CloseChannel(channel);
}

void ClearScreen() {
  pc::TextScreen& t = pc::M().text;
  t.Fill(1, kAreaRows, pc::MakeAttr(pc::TextColor::kBlack, pc::AttrBgColor(g_attr)));
  t.cursor.row = t.cursor.col = 1;
}

void SetColor(pc::TextColor fg, std::optional<pc::TextColor> bg) {
  g_attr = pc::MakeAttr(fg, bg.value_or(pc::AttrBgColor(g_attr)));
}

void Locate(int row, int col, int cursor) {
  pc::Cursor& c = pc::M().text.cursor;
  c.row = row;
  c.col = col;
  if (cursor == 0) c.visible = false;
  if (cursor == 1) c.visible = true;
}

void PrintText(std::string_view text, bool line_end) {
  pc::TtyWrite(text, g_attr, kAreaRows);
  if (line_end) pc::TtyWrite("\r\n", g_attr, kAreaRows);
}

uint8_t CurrentAttr() { return g_attr; }

std::optional<pc::dos::Key> PollKey() {
  using pc::dos::Key;
  pc::Present();
  std::optional<Key> k = pc::dos::TakeKey();
  if (!k) return std::nullopt;
  // Does not return, so callers never receive a break key.
  if (k->kind == Key::kBreak) BreakProgram();
  if (k->kind == Key::kExtended && !KnownExtended(k->code)) return std::nullopt;
  return k;
}

pc::dos::Key WaitForKey() {
  for (;;) {
    // Polling comes before sleeping, so a key already buffered is returned without waiting for an
    // event.
    if (std::optional<pc::dos::Key> k = PollKey()) return *k;
    pc::WaitEvent();
  }
}

void BreakProgram() {
  CloseAllChannels(true);
  pc::Halt(0);
}

void ResetConsole() {
  g_attr = pc::kNormalAttr;
  CloseAllChannels(true);
}

}  // namespace zenth
