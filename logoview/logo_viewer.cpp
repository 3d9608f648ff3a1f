#include "logoview/logo_viewer.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/dos_keys.h"
#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/tty.h"
#include "platform/vga.h"

namespace logo {
namespace {

// Places reported by the run-time error line, one per file step.
constexpr uint16_t kCodeSegment = 0x0000;
constexpr uint16_t kPlaceOpen = 0x0031;
constexpr uint16_t kPlacePalette = 0x004B;
constexpr uint16_t kPlacePicture = 0x00C4;
constexpr uint16_t kPlaceClose = 0x00E9;

using pc::kDacData;
using pc::kDacReadIndex;
using pc::kDacWriteIndex;

// The normal text colour, taken from the cell under the cursor at start.
uint8_t g_credit_attr = pc::kNormalAttr;
bool g_ending = false;

// Copies DAC entry `from` into entry `to` through the ports.
void CopyDacEntry(uint8_t from, uint8_t to) {
  pc::OutPort(kDacReadIndex, from);
  uint8_t red = pc::InPort(kDacData);
  uint8_t green = pc::InPort(kDacData);
  uint8_t blue = pc::InPort(kDacData);
  pc::OutPort(kDacWriteIndex, to);
  pc::OutPort(kDacData, red);
  pc::OutPort(kDacData, green);
  pc::OutPort(kDacData, blue);
}

// A closed window (or a signal) ends the program the normal way: text
// mode, the credit line, exit code 0.
void OnQuit(int) {
  if (!g_ending) EndInTextMode();
}

}  // namespace

void SetLogoPalette(const uint8_t* palette) {
  for (int i = 0; i < 256; ++i) {
    pc::OutPort(kDacWriteIndex, static_cast<uint8_t>(i));
    pc::OutPort(kDacData, palette[3 * i]);
    pc::OutPort(kDacData, palette[3 * i + 1]);
    pc::OutPort(kDacData, palette[3 * i + 2]);
  }
}

void ShowLogoPicture(pc::dos::File& file) {
  static std::array<uint8_t, pc::kPageBytes> buffer;
  pc::dos::ReadExact(file, buffer.data(), buffer.size(), kPlacePicture);
  std::copy(buffer.begin(), buffer.end(), pc::VideoMemory());
}

void RippleStep(uint16_t& i) {
  CopyDacEntry(static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i));
  if (i == 255) {
    CopyDacEntry(1, 254);
    i = 0;
  }
}

void PaletteRipple() {
  uint16_t i = 1;
  uint16_t delay = 0;
  for (;;) {
    RippleStep(i);
    if (++delay == kStepsPerRetrace) {
      delay = 0;
      pc::WaitRetrace();
    }
    if (pc::dos::KeyPressed()) return;
    ++i;
  }
}

void EndInTextMode() {
  g_ending = true;
  pc::SetVideoMode(pc::kModeText);
  pc::TtyWrite(std::string(kCreditLine) + "\r\n", g_credit_attr);
  if (pc::dos::BreakPending()) pc::dos::Break();
  pc::Halt(0);
}

void RunLogoViewer() {
  pc::Machine& m = pc::M();
  const uint8_t start_attr = m.text.At(m.text.cursor.row, m.text.cursor.col).attr;
  g_credit_attr = static_cast<uint8_t>(start_attr & ~pc::kBlinkBit);
  g_ending = false;
  m.on_quit = OnQuit;

  pc::SetVideoMode(pc::kModeGfx);
  pc::dos::File file;
  pc::dos::CheckStep(file.Open(kLogoFile, pc::dos::kReadWrite), kCodeSegment, kPlaceOpen);
  pc::PaletteBlock palette;
  pc::dos::ReadExact(file, palette.data(), palette.size(), kPlacePalette);
  SetLogoPalette(palette.data());
  ShowLogoPicture(file);
  pc::dos::CheckStep(file.Close(), kCodeSegment, kPlaceClose);

  pc::dos::ReadKey();
  PaletteRipple();
  EndInTextMode();
}

}  // namespace logo
