/*
 * Takes the program from unit start-up to exit in one straight line. StartUnits has to run before
 * DemoMain, which relies on the video and keyboard state set up there. The picture stays on page 2
 * and each frame is drawn from it to page 1, while the loop polls the shared key flags for
 * amplitude, pause and quit.
 */
#include "wavedemo/demo.h"

#include "platform/exit_chain.h"
#include "platform/machine.h"
#include "platform/tty.h"
#include "wavedemo/keyboard.h"
#include "wavedemo/pcx.h"
#include "wavedemo/registry.h"
#include "wavedemo/video.h"

namespace wave {

DemoState g_demo;

void DemoBackground::AfterDraw() {
  auto pad = [](int d) { return g_keys.KeyState.PadKeys[d][2] != 0; };
  // PadKeys is indexed by keypad digit, and the corner keys act on both axes: 7 counts here and
  // again in the ScrollY test. Adding 319 modulo 320 steps back by one without going below zero,
  // so 0 becomes 319.
  if (pad(6) || pad(9) || pad(3))
    ScrollX = static_cast<uint16_t>((ScrollX + 1) % 320);
  else if (pad(4) || pad(7) || pad(1))
    ScrollX = static_cast<uint16_t>((ScrollX + 319) % 320);
  if (pad(8) || pad(7) || pad(9))
    ScrollY = static_cast<uint16_t>((ScrollY + 1) % 200);
  else if (pad(1) || pad(2) || pad(3))
    ScrollY = static_cast<uint16_t>((ScrollY + 199) % 200);
}

void StartUnits() {
  g_demo = DemoState{};
  InitRegistry();
  InitVideo();
  InitKeyboard();
}

void ShowKeys() {
  pc::Machine& m = pc::M();
  const uint8_t attr = pc::kNormalAttr;
  m.text.Fill(1, pc::kTextRows, attr);
  m.text.cursor.row = 1;
  m.text.cursor.col = 1;
  pc::TtyWrite(
      "QUAZMOR - a bending picture, coded by Tarn Veloz of zenth\r\n"
      "Released at the 1995 winter party. Copy it freely, change nothing.\r\n"
      "\r\n"
      "Keys:\r\n"
      " ESC          - quit da demo\r\n"
      " Arrow keys   - scroll background\r\n"
      " +/-          - change amplitude\r\n"
      " SPACE        - Pause background\r\n"
      "\r\n"
      "Press SPACE to continue DumbAss.",
      attr);
  // Without this wait, a SPACE still held from earlier would skip the screen at once.
  WaitKeysReleased();
  while (!g_keys.KeyState.SpaceDown) pc::WaitEvent();
}

void StartPicture() {
  InitGraphics(2);
  // LoadPcx is given no page, so page 2 has to be made active first.
  SetActivePage(2);
  LoadPcx(kPictureFile);
  SetPalette(g_video.Palette.data());
  g_demo.CurrentAmplitude = kStartAmplitude;
  g_demo.Background =
      WaveBackground::Init<DemoBackground>(kWavePeriod, static_cast<uint16_t>(kStartAmplitude));
}

void RunDemo() {
  const KeyFlags& keys = g_keys.KeyState;
  int16_t& amplitude = g_demo.CurrentAmplitude;
  do {
    // Minus wins when both keys are down. The bounds keep the amplitude within 0 to 100, so the
    // casts to unsigned never meet a negative value.
    if (keys.MinusDown && amplitude > 0) {
      --amplitude;
      g_demo.Background->SetWave(kWavePeriod, static_cast<uint16_t>(amplitude));
    } else if (keys.PlusDown && amplitude < kMaxAmplitude) {
      ++amplitude;
      g_demo.Background->SetWave(kWavePeriod, static_cast<uint16_t>(amplitude));
    }
    g_demo.Background->Draw(2, 1, keys.SpaceDown ? DrawMode::Scrolled : DrawMode::Waved);
    // One frame per retrace: the frame drawn into video memory shows at the tick.
    pc::WaitRetrace();
  } while (!keys.EscDown);
  FadeOut(kFadeSteps, g_video.Palette.data());
}

void DemoMain() {
  ShowKeys();
  StartPicture();
  RunDemo();
  g_demo.Background->Done();
  g_demo.Background = nullptr;
  CloseGraphics();
  pc::Halt(0);
}

}  // namespace wave
