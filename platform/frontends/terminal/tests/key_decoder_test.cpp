// The key stream and decoder on their own: terminal bytes and curses KEY_
// codes in, BIOS keys and bells out.
#define NCURSES_WIDECHAR 1
#include "platform/frontends/terminal/key_decoder.h"

#include <gtest/gtest.h>
#include <ncursesw/curses.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace pc::term {
namespace {

// One unit of input: bytes as the terminal sent them, or a KEY_ code.
using Input = std::variant<std::string, int>;
constexpr BiosKey kBell{0xFF, 0xFF};    // stands for a bell in the expected keys
constexpr BiosKey kReport{0xFE, 0xFE};  // and for the terminal's status report

// How the decoder is set up: as for PuTTY, bytes as code page 437, and
// the strings a description binds to curses' codes.
struct Setup {
  bool putty = false;
  bool cp437 = false;
  std::vector<std::pair<int, std::string>> bound;
};

std::vector<BiosKey> KeysOf(const std::vector<Input>& inputs, const Setup& setup = {}) {
  KeyDecoder decoder;
  decoder.SetCtrlArrowsAsSs3(setup.putty);
  for (const auto& [code, bound] : setup.bound) decoder.LearnKeyCode(code, bound);
  std::vector<BiosKey> out;
  KeyStream stream(decoder, [&](const Decoded& d) {
    if (d.kind == Decoded::kKey) out.push_back(d.key);
    if (d.kind == Decoded::kBell) out.push_back(kBell);
    if (d.kind == Decoded::kReport) out.push_back(kReport);
  });
  stream.SetCp437(setup.cp437);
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
  Setup setup = {};
};

class KeyStreamCases : public testing::TestWithParam<Case> {};

TEST_P(KeyStreamCases, GiveTheseKeys) {
  const Case& c = GetParam();
  EXPECT_EQ(KeysOf(c.in, c.setup), c.keys) << c.name;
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

// The keypad's application forms, which a terminal sends with Num Lock on
// (PuTTY 0.78: ESC O q r s p for keypad 1 2 3 0): the keypad's keys
// with Num Lock, their digits. The same strings bound to curses' keypad
// codes (xterm's ka1 ESC O w is keypad 7, PuTTY's ka1 ESC O q keypad 1),
// rxvt's Ctrl+End (kel), PuTTY's Ctrl with the cursor keys (ESC O D with
// the cursor keys in normal mode), all as the terminals send them.
const Setup kPutty{.putty = true};
const Setup kXtermKeypad{.bound = {{KEY_A1, "\x1bOw"}, {KEY_C1, "\x1bOq"}, {KEY_B2, "\x1bOu"}}};
const Setup kPuttyKeypad{.putty = true, .bound = {{KEY_A1, "\x1bOq"}, {KEY_C1, "\x1bOp"}}};
const Setup kRxvt{.bound = {{KEY_EOL, "\x1b[8^"}, {KEY_END, "\x1b[8~"}}};
INSTANTIATE_TEST_SUITE_P(
    KeypadAndTerminals, KeyStreamCases,
    testing::Values(
        Case{"keypad 1 2 3 0 (PuTTY)",
             {"\x1bOq\x1bOr\x1bOs\x1bOp"},
             {{'1', 0x4F}, {'2', 0x50}, {'3', 0x51}, {'0', 0x52}}},
        Case{"keypad 4 to 9",
             {"\x1bOt\x1bOu\x1bOv\x1bOw\x1bOx\x1bOy"},
             {{'4', 0x4B}, {'5', 0x4C}, {'6', 0x4D}, {'7', 0x47}, {'8', 0x48}, {'9', 0x49}}},
        Case{"keypad Enter", {"\x1bOM"}, {{13, 0x1C}}},
        Case{"keypad * + , - . /",
             {"\x1bOj\x1bOk\x1bOl\x1bOm\x1bOn\x1bOo"},
             {{'*', 0x37}, {'+', 0x4E}, {'+', 0x4E}, {'-', 0x4A}, {'.', 0x53}, {'/', 0x35}}},
        Case{
            "the keypad's forms are SS3 only: CSI M is a mouse report", {"\x1b[Mx"}, {{'x', 0x2D}}},
        Case{"xterm's ka1 kc1 kb2 are keypad 7 1 5",
             {KEY_A1, KEY_C1, KEY_B2},
             {{'7', 0x47}, {'1', 0x4F}, {'5', 0x4C}},
             kXtermKeypad},
        Case{"PuTTY's ka1 kc1 are keypad 1 0",
             {KEY_A1, KEY_C1},
             {{'1', 0x4F}, {'0', 0x52}},
             kPuttyKeypad},
        Case{"rxvt's Ctrl+End (kel), End", {KEY_EOL, KEY_END}, {{0, 117}, {0, 79}}, kRxvt},
        Case{"rxvt's Ctrl+End as bytes", {"\x1b[8^"}, {{0, 117}}},
        Case{"PuTTY's Ctrl+Left and Ctrl+Right, Left and Right",
             {"\x1bOD\x1bOC\x1b[D\x1b[C"},
             {{0, 115}, {0, 116}, kLeft, kRight},
             kPutty},
        Case{"PuTTY's Ctrl+Up and Ctrl+Down", {"\x1bOA\x1bOB"}, {{0, 141}, {0, 145}}, kPutty},
        Case{"PuTTY's Ctrl+Left through curses (kcub1 ESC O D)",
             {KEY_LEFT},
             {{0, 115}},
             {.putty = true, .bound = {{KEY_LEFT, "\x1bOD"}}}},
        Case{"elsewhere ESC O D stays Left", {"\x1bOD"}, {kLeft}}),
    CaseName);

// What a terminal answers, kept out of the keys: the status report, and
// colours told late (an operating system command, dropped whole, ended
// by ST or BEL); ESC ] alone is Alt+].
INSTANTIATE_TEST_SUITE_P(
    Answers, KeyStreamCases,
    testing::Values(
        Case{"status report", {"a\x1b[0nb"}, {{'a', 0x1E}, kReport, {'b', 0x30}}},
        Case{"colour told late, ST", {"\x1b]4;16;rgb:0000/0000/0000\x1b\\x"}, {{'x', 0x2D}}},
        Case{"colour told late, BEL", {"\x1b]4;207;rgb:ff/55/ff\ay"}, {{'y', 0x15}}},
        Case{"ESC ] cut by ESC", {"\x1b]4;1\x1b[A"}, {kUp}}, Case{"Alt+]", {"\x1b]"}, {{0, 0x1B}}},
        Case{"colours told late, each ended by an ESC alone (rxvt-unicode)",
             {"\x1b]4;16;rgb:0000/0000/0000\x1b\x1b]4;207;rgb:ffff/5f5f/ffff\x1b\x1b[0nx"},
             {kReport, {'x', 0x2D}}},
        Case{"Alt+] then a KEY_ code", {"\x1b]", KEY_UP}, {{0, 0x1B}, kUp}}),
    CaseName);

// A terminal of code page 437: each byte from 128 up is its character.
const Setup kCp437{.cp437 = true};
INSTANTIATE_TEST_SUITE_P(
    Cp437, KeyStreamCases,
    testing::Values(
        Case{"e acute", {"\x82"}, {{0x82, 0}}, kCp437},
        Case{"pound and n tilde", {"\x9c\xa4"}, {{0x9C, 0}, {0xA4, 0}}, kCp437},
        Case{"the cent sign is no CSI",
             {"\x9b"
              "A"},
             {{0x9B, 0}, {'A', 0x1E}},
             kCp437},
        Case{"box pieces and the blank", {"\xc4\xff"}, {{0xC4, 0}, {0xFF, 0}}, kCp437},
        Case{"keys as ever", {"a\x1b[A\r"}, {{'a', 0x1E}, kUp, {13, 0x1C}}, kCp437},
        Case{"UTF-8 bytes are characters each", {"\xc3\xa9"}, {{0xC3, 0}, {0xA9, 0}}, kCp437}),
    CaseName);

}  // namespace

void PrintTo(const BiosKey& k, std::ostream* os) { *os << int(k.ch) << "/" << int(k.scan); }

}  // namespace pc::term
