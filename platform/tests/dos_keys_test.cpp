// The keyboard as DOS programs read it: which BIOS keys are characters,
// extended keys or breaks; a byte at a time and a whole key at a time over
// the same buffer; DOS's answer to a break.
#include "platform/dos_keys.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
#include "platform/machine.h"
#include "tests/support/fresh_pc.h"

namespace pc::dos {
namespace {

struct KeyCase {
  BiosKey bios;
  Key key;
  std::vector<uint8_t> bytes;  // what ReadKey gives, one call each
};

const KeyCase kKeyCases[] = {
    {{'a', 0x1E}, {Key::kChar, 'a'}, {'a'}},
    {{'\r', 0x1C}, {Key::kChar, kEnterChar}, {'\r'}},
    {{0, 0x3B}, {Key::kExtended, 0x3B}, {0, 0x3B}},     // F1
    {{0, 0x48}, {Key::kExtended, 0x48}, {0, 0x48}},     // Up
    {{0xE0, 0x4B}, {Key::kExtended, 0x4B}, {0, 0x4B}},  // grey Left from the enhanced keyboard
    {{0xE0, 0}, {Key::kChar, 0xE0}, {0xE0}},            // the character E0h typed with Alt+224
    {{3, 0}, {Key::kChar, 3}, {3}},                     // character 3 typed with Alt+3
};

TEST(DosKeys, WholeKeysAndBytes) {
  for (const KeyCase& c : kKeyCases) {
    test::FreshPc();
    EXPECT_EQ(KeyOf(c.bios), c.key) << int(c.bios.ch) << "/" << int(c.bios.scan);
    PushKey(c.bios);
    EXPECT_EQ(TakeKey(), c.key);
    EXPECT_FALSE(KeyPressed());
    PushKey(c.bios);
    std::vector<uint8_t> got;
    for (size_t n = 0; n < c.bytes.size(); ++n) {
      EXPECT_TRUE(KeyPressed());
      got.push_back(ReadKey());
    }
    EXPECT_EQ(got, c.bytes) << int(c.bios.ch) << "/" << int(c.bios.scan);
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(TakeKey(), std::nullopt);
  }
}

// A whole-key read hands a break to the program, which decides what it does.
TEST(DosKeys, BreakKeysReadWholeAreBreaks) {
  for (BiosKey brk : {kCtrlBreak, kCtrlC}) {
    PushKey(brk);
    EXPECT_EQ(TakeKey(), (Key{Key::kBreak, brk.ch}));
  }
  EXPECT_FALSE(KeyPressed());
}

// A program that read an extended key's 0 byte and then reads whole keys
// gets the rest of that key first.
TEST(DosKeys, WholeKeyAfterAByteIsTheRestOfTheKey) {
  PushKey({0, 0x50});
  PushKey({'x', 0x2D});
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(TakeKey(), (Key{Key::kExtended, 0x50}));
  EXPECT_EQ(WaitKey(), (Key{Key::kChar, 'x'}));
}

TEST(DosKeys, BreakPendingLooksWithoutReading) {
  PushKey({'a', 0x1E});
  EXPECT_FALSE(BreakPending());
  PushKey(kCtrlC);
  EXPECT_TRUE(BreakPending());
  EXPECT_EQ(M().keys.size(), 2u);
}

// Reading a break byte-wise ends the program as DOS does: "^C", the buffer
// emptied (the keys typed after it too), exit code 255.
TEST(DosKeys, BreakReadAsAByteEndsWith255) {
  for (BiosKey brk : {kCtrlBreak, kCtrlC}) {
    test::FreshPc();
    PushKey({0, 0x48});
    PushKey(brk);
    PushKey({'z', 0x2C});
    bool returned = false;
    int code = RunProgram(std::make_unique<HeadlessFrontend>(), [&] {
      ReadKey();  // Up's 0
      ReadKey();  // Up's scan code
      ReadKey();
      returned = true;
    });
    EXPECT_EQ(code, 255);
    EXPECT_FALSE(returned);
    EXPECT_EQ(M().text.RowText(1).substr(0, 3), "^C ");
    EXPECT_EQ(M().text.cursor.row, 2);
    EXPECT_TRUE(M().keys.empty());
    EXPECT_FALSE(KeyPressed());
  }
}

}  // namespace
}  // namespace pc::dos
