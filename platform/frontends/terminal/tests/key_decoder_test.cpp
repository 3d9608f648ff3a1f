// The key stream and decoder on their own: terminal bytes and curses KEY_
// codes in, BIOS keys and bells out.
#define NCURSES_WIDECHAR 1
#include "platform/frontends/terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include <string>
#include <variant>
#include <vector>

namespace pc::term {
namespace {

// One unit of input: bytes as the terminal sent them, or a KEY_ code.
using Input = std::variant<std::string, int>;
constexpr BiosKey kBell{0xFF, 0xFF};  // stands for a bell in the expected keys

std::vector<BiosKey> KeysOf(const std::vector<Input>& inputs) {
  KeyDecoder decoder;
  std::vector<BiosKey> out;
  KeyStream stream(decoder, [&](const Decoded& d) {
    if (d.kind == Decoded::kKey) out.push_back(d.key);
    if (d.kind == Decoded::kBell) out.push_back(kBell);
  });
  for (const Input& in : inputs) {
    if (const int* code = std::get_if<int>(&in)) {
      stream.KeyCode(*code);
    } else {
      for (char b : std::get<std::string>(in)) stream.Byte(static_cast<uint8_t>(b));
    }
  }
  stream.Finish();
  return out;
}

struct Case {
  const char* name;
  std::vector<Input> in;
  std::vector<BiosKey> keys;
};

class KeyStreamCases : public testing::TestWithParam<Case> {};

TEST_P(KeyStreamCases, GiveTheseKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(KeysOf(c.in), c.keys) << c.name;
}

std::string CaseName(const testing::TestParamInfo<Case>& p) {
  std::string n;
  for (const char* c = p.param.name; *c; ++c) n += std::isalnum(*c) ? *c : '_';
  return n;
}

const BiosKey kUp{0, 72}, kDown{0, 80}, kLeft{0, 75}, kRight{0, 77};

INSTANTIATE_TEST_SUITE_P(
    Sequences, KeyStreamCases,
    testing::Values(
        // Both forms of the cursor and editing keys, whatever terminfo lists.
        Case{"CSI Up", {"\x1b[A"}, {kUp}}, Case{"SS3 Up", {"\x1bOA"}, {kUp}},
        Case{"CSI Down", {"\x1b[B"}, {kDown}}, Case{"CSI Right", {"\x1b[C"}, {kRight}},
        Case{"SS3 Left", {"\x1bOD"}, {kLeft}}, Case{"CSI Home", {"\x1b[H"}, {{0, 71}}},
        Case{"SS3 End", {"\x1bOF"}, {{0, 79}}}, Case{"VT220 Home", {"\x1b[1~"}, {{0, 71}}},
        Case{"rxvt End", {"\x1b[8~"}, {{0, 79}}}, Case{"Ins", {"\x1b[2~"}, {{0, 82}}},
        Case{"Del", {"\x1b[3~"}, {{0, 83}}}, Case{"PgUp", {"\x1b[5~"}, {{0, 73}}},
        Case{"PgDn", {"\x1b[6~"}, {{0, 81}}}, Case{"Ctrl+Right", {"\x1b[1;5C"}, {{0, 116}}},
        Case{"Ctrl+Left, older form", {"\x1b[5D"}, {{0, 115}}},
        Case{"Ctrl+Left, SS3 form", {"\x1bO5D"}, {{0, 115}}},
        Case{"Ctrl+Del", {"\x1b[3;5~"}, {{0, 147}}},
        Case{"Shift+End stays End", {"\x1b[1;2F"}, {{0, 79}}},
        Case{"Alt+Home (Meta bit)", {"\x1b[1;9H"}, {{0, 0x97}}},
        Case{"ESC before a sequence is Alt", {"\x1b\x1b[D"}, {{0, 0x9B}}},
        Case{"rxvt Ctrl+Up", {"\x1bOa"}, {{0, 141}}}, Case{"rxvt Shift+Up", {"\x1b[a"}, {kUp}},
        Case{"rxvt Ctrl+PgUp", {"\x1b[5^"}, {{0, 132}}}, Case{"Shift+Tab", {"\x1b[Z"}, {{0, 15}}},
        Case{"F1 SS3", {"\x1bOP"}, {{0, 59}}}, Case{"Ctrl+Alt+F1", {"\x1b[1;7P"}, {{0, 104}}},
        Case{"Shift+F5", {"\x1b[15;2~"}, {{0, 88}}},
        Case{"Linux console F1", {"\x1b[[A"}, {{0, 59}}},
        Case{"Linux console F5", {"\x1b[[E"}, {{0, 63}}},
        // What is no key is dropped whole, and what follows is kept.
        Case{"unknown number", {"\x1b[99~x"}, {{'x', 0x2D}}},
        Case{"private marker", {"\x1b[?1;2cx"}, {{'x', 0x2D}}},
        Case{"modifier out of range", {"\x1b[1;17A"}, {}},
        Case{"too many parameters", {"\x1b[1;5;5A"}, {}},
        Case{"over-long sequence", {"\x1b[" + std::string(40, '1') + "Ax"}, {{'x', 0x2D}}},
        Case{"mouse report's final byte", {"\x1b[Mx"}, {{'x', 0x2D}}},
        // ESC [ and ESC O alone are Alt+[ and Alt+O; a sequence cut short is
        // dropped, and the key that cut it is kept.
        Case{"Alt+[", {"\x1b["}, {{0, 0x1A}}}, Case{"Alt+O", {"\x1bO"}, {{0, 0x18}}},
        Case{"Alt+[ then Enter", {"\x1b[\r"}, {{0, 0x1A}, {13, 0x1C}}},
        Case{"Alt+[ then a KEY_ code", {"\x1b[", KEY_UP}, {{0, 0x1A}, kUp}},
        Case{"a sequence cut by a KEY_ code", {"\x1b[1;", KEY_DOWN}, {kDown}},
        Case{"SS3 cut by a KEY_ code", {"\x1bO", KEY_LEFT}, {{0, 0x18}, kLeft}},
        Case{"a sequence cut by ESC", {"\x1b[1;\x1b[B"}, {kDown}},
        Case{"ESC ESC is two Escs", {"\x1b\x1b"}, {{27, 1}, {27, 1}}},
        Case{"Esc, then Alt+x", {"\x1b\x1bx"}, {{27, 1}, {0, 0x2D}}},
        Case{"ESC before a KEY_ code is Alt", {"\x1b", KEY_RIGHT}, {{0, 0x9D}}}),
    CaseName);

// Every key of the front end's pseudo-terminal test (terminal_frontend_test.cpp
// keeps a few of them for the way through curses), as an xterm sends it.
INSTANTIATE_TEST_SUITE_P(
    XtermKeys, KeyStreamCases,
    testing::Values(
        // Control characters, printable ones on their US layout key.
        Case{"Enter", {"\r"}, {{13, 0x1C}}}, Case{"Backspace", {"\x7f"}, {{8, 0x0E}}},
        Case{"Tab", {"\t"}, {{9, 0x0F}}}, Case{"Ctrl+A", {"\x01"}, {{1, 0x1E}}},
        Case{"Ctrl+Z", {"\x1a"}, {{26, 0x2C}}}, Case{"Ctrl+C", {"\x03"}, {kCtrlC}},
        Case{"letter", {"a"}, {{'a', 0x1E}}}, Case{"capital", {"Q"}, {{'Q', 0x10}}},
        Case{"space", {" "}, {{' ', 0x39}}}, Case{"semicolon", {";"}, {{';', 0x27}}},
        Case{"question mark", {"?"}, {{'?', 0x35}}}, Case{"backslash", {"\\"}, {{'\\', 0x2B}}},
        Case{"shifted 8", {"*"}, {{'*', 0x09}}},
        // The cursor keys in both modes, the editing keys with Ctrl.
        Case{"SS3 Down", {"\x1bOB"}, {kDown}}, Case{"SS3 Right", {"\x1bOC"}, {kRight}},
        Case{"SS3 Home", {"\x1bOH"}, {{0, 71}}}, Case{"CSI Left", {"\x1b[D"}, {kLeft}},
        Case{"CSI End", {"\x1b[F"}, {{0, 79}}}, Case{"Ctrl+Left", {"\x1b[1;5D"}, {{0, 115}}},
        Case{"Ctrl+End", {"\x1b[1;5F"}, {{0, 117}}}, Case{"Ctrl+PgDn", {"\x1b[6;5~"}, {{0, 118}}},
        Case{"Ctrl+Home", {"\x1b[1;5H"}, {{0, 119}}}, Case{"Ctrl+PgUp", {"\x1b[5;5~"}, {{0, 132}}},
        // Function keys, alone and with Shift, Ctrl or Alt.
        Case{"F10", {"\x1b[21~"}, {{0, 68}}}, Case{"F11", {"\x1b[23~"}, {{0, 133}}},
        Case{"F12", {"\x1b[24~"}, {{0, 134}}}, Case{"Shift+F1", {"\x1b[1;2P"}, {{0, 84}}},
        Case{"Shift+F10", {"\x1b[21;2~"}, {{0, 93}}}, Case{"Shift+F12", {"\x1b[24;2~"}, {{0, 136}}},
        Case{"Ctrl+F1", {"\x1b[1;5P"}, {{0, 94}}}, Case{"Ctrl+F11", {"\x1b[23;5~"}, {{0, 137}}},
        Case{"Alt+F1", {"\x1b[1;3P"}, {{0, 104}}}, Case{"Alt+F10", {"\x1b[21;3~"}, {{0, 113}}},
        Case{"Alt+F12", {"\x1b[24;3~"}, {{0, 140}}},
        // Alt as ESC before the key.
        Case{"Alt+N", {"\x1bn"}, {{0, 49}}}, Case{"Alt+Q", {"\x1bq"}, {{0, 16}}},
        Case{"Alt+Shift+Q", {"\x1bQ"}, {{0, 16}}}, Case{"Alt+O", {"\x1bo"}, {{0, 0x18}}},
        Case{"Alt+1", {std::string{'\x1b', '1'}}, {{0, 120}}},
        Case{"Alt+0", {std::string{'\x1b', '0'}}, {{0, 129}}}, Case{"Alt+=", {"\x1b="}, {{0, 131}}},
        Case{"Alt+semicolon", {"\x1b;"}, {{0, 0x27}}},
        Case{"Alt+Backspace as ESC DEL", {"\x1b\x7f"}, {{0, 0x0E}}},
        Case{"Alt+Backspace as ESC BS", {"\x1b\b"}, {{0, 0x0E}}},
        Case{"Alt+Up", {"\x1b[1;3A"}, {{0, 0x98}}},
        // No key, and what follows is kept; a sequence cut short by another key.
        Case{"unknown sequence", {"\x1b[99;7~"}, {}},
        Case{"unknown sequence, then a key", {"\x1b[99;7~z"}, {{'z', 0x2C}}},
        Case{"Alt+[, then SS3 Up", {"\x1b[\x1bOA"}, {{0, 0x1A}, kUp}},
        Case{"a sequence cut by SS3 Down", {"\x1b[1;\x1bOB"}, {kDown}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Utf8, KeyStreamCases,
    testing::Values(
        // Each broken sequence rings the bell; every key around it is kept.
        Case{"stray FF", {"A\377BC"}, {{'A', 0x1E}, kBell, {'B', 0x30}, {'C', 0x2E}}},
        Case{"Latin-1 e acute", {"G\xe9HI"}, {{'G', 0x22}, kBell, {'H', 0x23}, {'I', 0x17}}},
        Case{"overlong slash",
             {"M\xc0\xafNO"},
             {{'M', 0x32}, kBell, kBell, {'N', 0x31}, {'O', 0x18}}},
        Case{"a character cut short is one bell", {"\xe2\x82x"}, {kBell, {'x', 0x2D}}},
        Case{"cut short at the end", {"a\xc3"}, {{'a', 0x1E}, kBell}},
        Case{"surrogate", {"\xed\xa0\x80"}, {kBell, kBell, kBell}},
        Case{"past U+10FFFF", {"\xf4\x90\x80\x80"}, {kBell, kBell, kBell, kBell}},
        Case{"a character the code page lacks", {"\xe2\x82\xac"}, {kBell}},
        Case{"e acute in UTF-8", {"\xc3\xa9"}, {{0x82, 0}}},
        Case{"pound", {"\xc2\xa3"}, {{0x9C, 0}}}, Case{"n tilde", {"\xc3\xb1"}, {{0xA4, 0}}},
        Case{"house, the code page's 127", {"\xe2\x8c\x82"}, {{0x7F, 0}}},
        // The code page shows control code 1 as a smiley: no key types it.
        Case{"smiley", {"\xe2\x98\xba"}, {kBell}},
        Case{"paste",
             {"h\xc3\xa9llo"},
             {{'h', 0x23}, {0x82, 0}, {'l', 0x26}, {'l', 0x26}, {'o', 0x18}}},
        Case{"split across reads", {"\xc3", "\xa9"}, {{0x82, 0}}},
        Case{"cut short by a KEY_ code", {"\xc3", KEY_UP}, {kBell, kUp}},
        Case{"after ESC the bell uses up Alt", {"\x1b\377a"}, {kBell, {'a', 0x1E}}}),
    CaseName);

}  // namespace

void PrintTo(const BiosKey& k, std::ostream* os) { *os << int(k.ch) << "/" << int(k.scan); }

}  // namespace pc::term
