// The painter read back on a caller's ANSI-BBS screen: whole screens and
// changes, every glyph and colour, the corner, the notice over a row.
#include "platform/frontends/door/ansi_painter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/support/bbs_screen.h"

namespace pc::door {
namespace {

bool Blank(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// The caller's screen shows the text screen: every glyph (as the painter
// stands in for the terminal's controls), its colours (only the background
// of a blank), the cursor.
void ExpectShows(const e2e::BbsScreen& caller, const TextScreen& text, const std::string& where,
                 int skip_row = 0) {
  int wrong = 0;
  for (int r = 1; r <= kTextRows; ++r) {
    if (r == skip_row) continue;
    for (int c = 1; c <= kTextCols && wrong < 5; ++c) {
      const Cell& cell = text.At(r, c);
      const uint8_t glyph = GlyphByte(cell.ch);
      bool ok = caller.Bg(r, c) == AttrBg(cell.attr);
      if (Blank(glyph))
        ok = ok && Blank(caller.Glyph(r, c));
      else
        ok = ok && caller.Glyph(r, c) == glyph && caller.Fg(r, c) == AttrFg(cell.attr);
      if (!ok) {
        ++wrong;
        ADD_FAILURE() << where << ": cell " << r << "," << c << " is " << int(caller.Glyph(r, c))
                      << " " << caller.Fg(r, c) << "/" << caller.Bg(r, c) << ", not "
                      << int(cell.ch) << " " << AttrFg(cell.attr) << "/" << AttrBg(cell.attr);
      }
    }
  }
  EXPECT_EQ(caller.CursorRow(), text.cursor.row) << where;
  EXPECT_EQ(caller.CursorCol(), text.cursor.col) << where;
  EXPECT_EQ(caller.CursorVisible(), text.cursor.visible) << where;
}

void RandomCell(TextScreen& text, std::mt19937& rng) {
  const int r = 1 + static_cast<int>(rng() % kTextRows);
  const int c = 1 + static_cast<int>(rng() % kTextCols);
  text.Put(r, c, static_cast<uint8_t>(rng()), MakeAttr(rng() % 16, rng() % 8));
}

TEST(AnsiPainter, AWholeScreenOfEveryByteAndColour) {
  TextScreen text;
  std::mt19937 rng(437);
  for (int r = 1; r <= kTextRows; ++r)
    for (int c = 1; c <= kTextCols; ++c) {
      const int i = (r - 1) * kTextCols + (c - 1);
      text.Put(r, c, static_cast<uint8_t>(i % 256), MakeAttr(rng() % 16, rng() % 8));
    }
  text.cursor = {12, 40, true, CursorShape::kUnderline};
  AnsiPainter painter;
  e2e::BbsScreen caller;
  const std::string bytes = painter.Paint(text);
  caller.Feed(bytes);
  ExpectShows(caller, text, "whole screen");
  // Nothing the terminal would act on but the escape sequences.
  for (char b : {'\0', '\a', '\b', '\t', '\n', '\r', '\xff'})
    EXPECT_EQ(bytes.find(b), std::string::npos) << int(b);
  EXPECT_EQ(painter.Paint(text), "");  // nothing changed
}

TEST(AnsiPainter, TheBottomRightCornerScrollsNothing) {
  TextScreen text;
  text.Put(1, 1, 'T', 0x0E);
  text.Put(25, 80, 'Z', 0x1F);
  text.Put(25, 79, 'Y', 0x1F);
  AnsiPainter painter;
  e2e::BbsScreen caller;
  // The callers' terminals wrap (and scroll, in the corner) as soon as a
  // character is in the last column: the wrap goes off before anything is
  // drawn and stays off.
  const std::string first = painter.Paint(text);
  EXPECT_EQ(first.rfind("\x1b[?7l", 0), 0u);
  caller.Feed(first);
  EXPECT_EQ(caller.Glyph(1, 1), 'T');
  EXPECT_EQ(caller.Glyph(25, 80), 'Z');
  // A change right after it, on the next row's start and the corner again.
  text.Put(25, 80, 'W', 0x1F);
  text.Put(1, 2, 'U', 0x0E);
  const std::string second = painter.Paint(text);
  caller.Feed(second);
  ExpectShows(caller, text, "after the corner");
  EXPECT_EQ((first + second).find("\x1b[?7h"), std::string::npos);
}

TEST(AnsiPainter, ChangesAreDrawnAsTheyCome) {
  TextScreen text;
  AnsiPainter painter;
  e2e::BbsScreen caller;
  caller.Feed(painter.Paint(text));
  std::mt19937 rng(25);
  size_t whole = 0;
  for (int step = 0; step < 300; ++step) {
    const int changes = static_cast<int>(rng() % 12);
    for (int i = 0; i < changes; ++i) RandomCell(text, rng);
    if (rng() % 5 == 0) {
      // A row's end cleared, as a clear or an erased answer leaves it.
      const int r = 1 + static_cast<int>(rng() % kTextRows);
      const uint8_t attr = MakeAttr(rng() % 16, rng() % 8);
      for (int c = 1 + static_cast<int>(rng() % kTextCols); c <= kTextCols; ++c)
        text.Put(r, c, rng() % 2 ? ' ' : 0, attr);
    }
    if (rng() % 4 == 0) text.cursor.visible = !text.cursor.visible;
    text.cursor.row = 1 + static_cast<int>(rng() % kTextRows);
    text.cursor.col = 1 + static_cast<int>(rng() % kTextCols);
    const std::string bytes = painter.Paint(text);
    whole = std::max(whole, bytes.size());
    caller.Feed(bytes);
    ExpectShows(caller, text, "step " + std::to_string(step));
    if (HasFailure()) break;
  }
  // A few cells are a few sequences, not a screen.
  EXPECT_LT(whole, 12u * 24u);
}

TEST(AnsiPainter, TheNoticeCoversItsRowAndLeavesTheScreenAlone) {
  TextScreen text;
  for (int c = 1; c <= kTextCols; ++c) text.Put(25, c, 'k', 0x1E);
  text.Put(10, 5, 'a', 0x0D);
  text.cursor = {10, 6, true, CursorShape::kUnderline};
  AnsiPainter painter;
  e2e::BbsScreen caller;
  caller.Feed(painter.Paint(text));

  caller.Feed(painter.ShowNotice(text, 25, " One minute left", MakeAttr(15, 4)));
  EXPECT_EQ(caller.RowText(25), " One minute left");
  EXPECT_EQ(caller.Bg(25, 80), 4);
  EXPECT_EQ(painter.notice_row(), 25);
  // The caller types on; the program also changes the row under the notice.
  text.Put(10, 6, 'b', 0x0D);
  text.cursor.col = 7;
  text.Put(25, 3, 'X', 0x1E);
  caller.Feed(painter.Paint(text));
  EXPECT_EQ(caller.RowText(25), " One minute left");
  ExpectShows(caller, text, "under the notice", 25);

  caller.Feed(painter.HideNotice(text));
  EXPECT_FALSE(painter.notice_row());
  ExpectShows(caller, text, "notice gone");
  EXPECT_EQ(painter.HideNotice(text), "");
}

TEST(AnsiPainter, LeaveGivesTheTerminalBack) {
  TextScreen text;
  text.cursor = {5, 1, false, CursorShape::kUnderline};
  AnsiPainter painter;
  e2e::BbsScreen caller;
  caller.Feed(painter.Paint(text));
  EXPECT_FALSE(caller.CursorVisible());
  caller.Feed(AnsiPainter::Leave(text));
  EXPECT_TRUE(caller.CursorVisible());
  EXPECT_EQ(caller.CursorRow(), 5);
  // The wrap is on again: 81 characters from column 1 end on the next row.
  caller.Feed(std::string(81, 'x'));
  EXPECT_EQ(caller.CursorRow(), 6);
}

}  // namespace
}  // namespace pc::door
