// A small program for the window front end's end-to-end test: a text
// screen that logs every BIOS key it gets, then (after 'g') a mode 13h
// picture that logs every raw scan code byte.
//
//   text mode: each key is appended to keys.log as "CH SCAN" (hex) and
//              shown on row 5; 'g' goes to graphics, 'e' ends with run-time
//              error 2, Esc ends in text mode with "probe done".
//   graphics:  vram[y * 320 + x] = (x + y) & 255 through a known DAC; each
//              scan code byte is appended to raw.log; Esc (0x01) ends the
//              program in graphics mode with the teletype line "probe gfx".
#include <cstdio>
#include <string>

#include "platform/dos_file.h"
#include "platform/exit_chain.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/machine.h"
#include "platform/tty.h"
#include "platform/vga.h"

namespace {

void Append(const char* file, const std::string& line) {
  if (FILE* f = std::fopen(file, "a")) {
    std::fputs(line.c_str(), f);
    std::fclose(f);
  }
}

void Graphics() {
  pc::SetVideoMode(pc::kModeGfx);
  pc::OutPort(pc::kDacWriteIndex, 0);
  for (int i = 0; i < 256; ++i) {
    pc::OutPort(pc::kDacData, static_cast<uint8_t>(i & 63));
    pc::OutPort(pc::kDacData, static_cast<uint8_t>((i >> 2) & 63));
    pc::OutPort(pc::kDacData, static_cast<uint8_t>(63 - (i & 63)));
  }
  uint8_t* vram = pc::VideoMemory();
  for (int y = 0; y < pc::kGfxHeight; ++y)
    for (int x = 0; x < pc::kGfxWidth; ++x)
      vram[y * pc::kGfxWidth + x] = static_cast<uint8_t>((x + y) & 255);
  pc::M().gfx_transcript.clear();
  bool esc = false;
  pc::M().raw_keyboard = [&](uint8_t b) {
    char line[8];
    std::snprintf(line, sizeof line, "%02X\n", b);
    Append("raw.log", line);
    if (b == 0x01) esc = true;
  };
  while (!esc) pc::WaitRetrace();
  pc::M().raw_keyboard = nullptr;
  // Written at the end, so that it does not spoil the picture the test checks.
  pc::TtyWrite("probe gfx\r\n", pc::kNormalAttr);
  pc::Halt(0);
}

void Body() {
  pc::AnsiDriver& ansi = pc::M().ansi;
  ansi.Write("\x1B[2J\x1B[1;33;44m ZENTH WINDOW PROBE \x1B[0m\r\n\r\n");
  ansi.Write("\x1B[32mKeys are logged.\x1B[0m g: graphics, e: error, Esc: end\r\n");
  pc::M().text.cursor = {5, 1, true, pc::CursorShape::kUnderline};
  for (;;) {
    pc::BiosKey k = pc::WaitKey();
    char line[32];
    std::snprintf(line, sizeof line, "%02X %02X\n", k.ch, k.scan);
    Append("keys.log", line);
    std::snprintf(line, sizeof line, "key %02X %02X ", k.ch, k.scan);
    pc::TtyWrite("\r", pc::kNormalAttr);
    pc::TtyWrite(line, pc::MakeAttr(15, 1));
    if (k.ch == 'g') Graphics();
    if (k.ch == 'e') pc::dos::CheckStep(pc::dos::kFileNotFound, 0x1234, 0x0042);
    if (k.ch == 27) {
      pc::TtyWrite("\r\nprobe done\r\n", pc::kNormalAttr);
      pc::Halt(0);
    }
  }
}

}  // namespace

int main() {
  pc::FrontendResult fe = pc::MakeWindowFrontend("window_probe");
  if (!fe) {
    std::fprintf(stderr, "window_probe: no window can be opened here: %s\n", fe.why().c_str());
    return 1;
  }
  return pc::RunProgram(std::move(fe).value(), Body);
}
