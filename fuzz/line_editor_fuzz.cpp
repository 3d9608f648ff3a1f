// ZENTHAPP's line editor on any key stream: ReadLine on the headless front
// end, the keys from the input, Enter after them so that it returns. A
// break key on the way ends the program instead, through the exit chain.
//
// Input: bytes 0-1 the cursor's start (any row, row 25 too), byte 2 the
// answer's colour, then two bytes per key (character, scan code).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/frontends/headless.h"
#include "platform/text_screen.h"
#include "zenthapp/console.h"
#include "zenthapp/line_editor.h"
#include "zenthapp/tests/support.h"

namespace {

constexpr pc::BiosKey kEnter{13, 0x1C};

// How a key ends the line: the editor's own reading of Enter and the breaks.
bool IsEnter(pc::BiosKey k) { return k.ch == 13; }
bool IsBreak(pc::BiosKey k) { return k == pc::kCtrlBreak || k.ch == 3; }
bool IsKeyLine(pc::BiosKey k) { return k.ch == 20; }  // Ctrl+T draws on row 25

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return -1;
  pc::test::FreshPc();

  pc::TextScreen& t = pc::M().text;
  // A status line on row 25 that the answer must never touch.
  const std::string status = "F1 Help  F10 Quit";
  for (size_t i = 0; i < status.size(); ++i) t.Put(25, static_cast<int>(i) + 1, status[i], 0x70);
  std::vector<pc::Cell> row25;
  for (int c = 1; c <= pc::kTextCols; ++c) row25.push_back(t.At(25, c));
  zenth::SetColor(static_cast<pc::TextColor>(data[2] & 15),
                  static_cast<pc::TextColor>((data[2] >> 4) & 7));
  zenth::Locate(1 + data[0] % pc::kTextRows, 1 + data[1] % pc::kTextCols);
  const pc::Cursor start = t.cursor;

  auto fe = std::make_unique<pc::HeadlessFrontend>();
  std::vector<pc::BiosKey> keys;
  for (size_t i = 3; i + 1 < size; i += 2) keys.push_back({data[i], data[i + 1]});
  keys.push_back(kEnter);
  // The editor reads up to the first Enter or break; what follows stays unread.
  bool ends_in_break = false;
  bool key_line = false;
  size_t typed = 0;  // keys before the one that ends the line
  for (pc::BiosKey k : keys) {
    if (IsEnter(k)) break;
    if (IsBreak(k)) {
      ends_in_break = true;
      break;
    }
    key_line = key_line || IsKeyLine(k);
    ++typed;
  }
  for (pc::BiosKey k : keys) fe->script.emplace_back(k);
  fe->starve_after = 0;  // every wait the editor makes is for a key

  bool returned = false;
  std::string answer;
  int code = pc::RunProgram(std::move(fe), [&] {
    answer = zenth::ReadLine();
    returned = true;
  });

  FUZZ_CHECK(code == 0);
  FUZZ_CHECK(returned == !ends_in_break);
  FUZZ_CHECK(answer.size() <= zenth::kMaxAnswer);
  FUZZ_CHECK(answer.size() <= typed * 8);  // a Tab adds at most 8 blanks, other keys at most 1
  FUZZ_CHECK(pc::M().keys.empty());
  const pc::Cursor& c = t.cursor;
  FUZZ_CHECK(c.row >= 1 && c.row <= pc::kTextRows);
  FUZZ_CHECK(c.col >= 1 && c.col <= pc::kTextCols);
  if (returned) {
    // Column 1 of the row after the text, inside the own output's rows,
    // with the cursor's look as it was before.
    FUZZ_CHECK(c.col == 1 && c.row <= 24);
    FUZZ_CHECK(c.visible == start.visible && c.shape == start.shape);
    // The answer stands on the screen as returned, in the answer's colour,
    // ending where the line end began: scrolling moves whole rows, so that
    // column follows from where the answer started and its length.
    const long start_offset = (start.row - 1) * pc::kTextCols + (start.col - 1);
    const long end_col = (start_offset + static_cast<long>(answer.size())) % pc::kTextCols;
    const long end = (c.row - 2) * pc::kTextCols + end_col;  // one past the last character
    for (size_t i = 0; i < answer.size(); ++i) {
      long at = end - static_cast<long>(answer.size()) + static_cast<long>(i);
      if (at < 0) continue;  // scrolled off the top
      const pc::Cell& cell =
          t.At(static_cast<int>(at / pc::kTextCols) + 1, static_cast<int>(at % pc::kTextCols) + 1);
      FUZZ_CHECK(cell.ch == static_cast<uint8_t>(answer[i]));
      FUZZ_CHECK(cell.attr == zenth::CurrentAttr());
    }
  }
  for (int r = 1; r <= pc::kTextRows; ++r)
    for (int col = 1; col <= pc::kTextCols; ++col) FUZZ_CHECK(t.At(r, col).attr < 0x80);
  if (!key_line)
    for (int col = 1; col <= pc::kTextCols; ++col) FUZZ_CHECK(t.At(25, col) == row25[col - 1]);
  return 0;
}
