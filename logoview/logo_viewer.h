// logoview: shows "zenth.v" (a 768-byte palette of 6-bit red, green, blue,
// then 64000 bytes of 320 x 200 pixels) in mode 13h, waits for a key, lets
// the colours flow by shifting the DAC one entry per step until a second
// key, and ends in text mode with the credit line.
#pragma once
#include <cstdint>

#include "platform/dos_file.h"

namespace logo {

constexpr const char* kLogoFile = "zenth.v";
constexpr const char* kCreditLine = "logoview 1.1 by mnemonic for zenth (c) 1995";

// Steps of the colour loop shown per vertical retrace: the loop's own
// count of 899 takes no time today, so the pace comes from the retrace.
// 255 = 5 x 51, so one pass of the loop lasts exactly five retraces.
constexpr int kStepsPerRetrace = 51;

// The whole program; ends through pc::Halt (exit code 0 on the normal path).
[[noreturn]] void RunLogoViewer();

// Loads the palette block into the DAC colour by colour through port 3C8h/3C9h.
void SetLogoPalette(const uint8_t* palette);
// Reads the picture's page of pixels, then copies it to video memory in one move.
void ShowLogoPicture(pc::dos::File& file);
// One step of the colour loop for step number i (1..255): entry i takes the
// colour of entry i + 1 read back from the DAC; at 255 entry 254 also takes
// entry 1's colour and i becomes 0.
void RippleStep(uint16_t& i);
// Steps the colour loop until a key is waiting (tested, not read).
void PaletteRipple();
// Text mode 3, the credit line at the top left in the colour the screen
// had at the cursor when the program started; a pending break ends the
// program with 255, otherwise it ends with code 0.
[[noreturn]] void EndInTextMode();

}  // namespace logo
