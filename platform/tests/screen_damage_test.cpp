#include "platform/screen_damage.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/machine.h"

namespace pc {
namespace {

class DamageTest : public testing::Test {
 protected:
  void SetUp() override { M().text.cursor.visible = false; }
  // Looks and records, so that the next look starts from the screen as it is.
  void Show(bool lit = true) {
    tracker.Look(M(), lit);
    tracker.Record();
  }
  std::vector<std::pair<int, int>> ChangedCells(const Damage& d) {
    std::vector<std::pair<int, int>> out;
    for (int r = 1; r <= kTextRows; ++r)
      for (int c = 1; c <= kTextCols; ++c)
        if (d.cell(r, c)) out.push_back({r, c});
    return out;
  }
  static bool Same(const CellRange& a, const CellRange& b) {
    return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
  }

  DamageTracker tracker;
};

TEST_F(DamageTest, EverythingIsNewUntilRecordedAndAfterForget) {
  const Damage& first = tracker.Look(M(), true);
  EXPECT_TRUE(first.all());
  EXPECT_TRUE(first.any());
  EXPECT_EQ(ChangedCells(first).size(), size_t{kTextRows * kTextCols});
  ASSERT_EQ(first.CellBoxes(false).size(), 1u);
  EXPECT_TRUE(Same(first.CellBoxes(false)[0], CellRange{1, 1, kTextRows, kTextCols}));
  tracker.Record();
  EXPECT_TRUE(tracker.valid());
  EXPECT_FALSE(tracker.Look(M(), true).any()) << "nothing changed";
  tracker.Forget();
  EXPECT_TRUE(tracker.Look(M(), true).all());
  // In mode 13h the first look is the whole screen's pixels.
  SetVideoMode(kModeGfx);
  tracker.Forget();
  const Damage& gfx = tracker.Look(M(), true);
  EXPECT_TRUE(gfx.all());
  EXPECT_EQ(gfx.pixels(), (PixelBox{0, 0, kGfxWidth, kGfxHeight}));
}

// Changed cells come back one by one; as boxes, a run of rows with changes
// is one box spanning their columns, a row without changes ends it.
TEST_F(DamageTest, CellsAndTheirBoxes) {
  Show();
  M().text.Put(3, 10, 'a', 0x1F);
  M().text.Put(4, 2, 'b', 0x07);   // the same attribute, another glyph
  M().text.Put(4, 70, ' ', 0x17);  // the same glyph, another colour
  M().text.Put(6, 5, 'c', 0x1F);
  M().text.Put(7, 7, ' ', kNormalAttr);  // written, but as it was
  const Damage& d = tracker.Look(M(), true);
  EXPECT_FALSE(d.all());
  EXPECT_FALSE(d.cursor_changed());
  EXPECT_EQ(ChangedCells(d), (std::vector<std::pair<int, int>>{{3, 10}, {4, 2}, {4, 70}, {6, 5}}));
  const std::vector<CellRange> boxes = d.CellBoxes(true);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_TRUE(Same(boxes[0], CellRange{3, 2, 4, 70}));
  EXPECT_TRUE(Same(boxes[1], CellRange{6, 5, 6, 5}));
  tracker.Record();
  EXPECT_FALSE(tracker.Look(M(), true).any());
  EXPECT_EQ(tracker.shown_text().At(4, 70).attr, 0x17);
}

// The screen is compared by its cells, whatever its generation says: a new
// machine's screen may have counted to the same number.
TEST_F(DamageTest, CellsCountEvenWhenTheGenerationDidNotMove) {
  Show();
  const uint64_t gen = M().text.generation;
  M().text.At(12, 12) = Cell{'z', 0x4E};
  ASSERT_EQ(M().text.generation, gen);
  EXPECT_EQ(ChangedCells(tracker.Look(M(), true)), (std::vector<std::pair<int, int>>{{12, 12}}));
}

// The cursor: its old and new cell when it moves, its cell when it blinks,
// nothing for a hidden cursor's blink; the boxes without the cursor leave
// it to a front end that draws its own.
TEST_F(DamageTest, TheCursorOldAndNew) {
  struct Case {
    const char* name;
    bool lit_before, lit_now;
    std::function<void(Cursor&)> change;
    bool changed;
    std::vector<std::pair<int, int>> boxes;  // the top left cell of each box with the cursor
  };
  const Case cases[] = {
      {"moves while lit", true, true, [](Cursor& c) { c.col = 11; }, true, {{5, 10}}},
      {"moves down while lit", true, true, [](Cursor& c) { c.row = 7; }, true, {{5, 10}, {7, 10}}},
      {"moves while dark", false, false, [](Cursor& c) { c.col = 11; }, true, {{5, 11}}},
      {"blinks off", true, false, [](Cursor&) {}, true, {{5, 10}}},
      {"blinks on", false, true, [](Cursor&) {}, true, {{5, 10}}},
      {"changes shape",
       true,
       true,
       [](Cursor& c) { c.shape = CursorShape::kHalfBlock; },
       true,
       {{5, 10}}},
      {"hides", true, true, [](Cursor& c) { c.visible = false; }, true, {{5, 10}}},
      {"stays", true, true, [](Cursor&) {}, false, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    tracker.Forget();
    M().text.cursor = {5, 10, true, CursorShape::kUnderline};
    Show(c.lit_before);
    c.change(M().text.cursor);
    const Damage& d = tracker.Look(M(), c.lit_now);
    EXPECT_EQ(d.cursor_changed(), c.changed) << c.name;
    EXPECT_EQ(d.any(), c.changed) << c.name;
    EXPECT_EQ(d.old_cursor(), (Cursor{5, 10, true, CursorShape::kUnderline})) << c.name;
    EXPECT_EQ(d.cursor(), M().text.cursor) << c.name;
    EXPECT_EQ(d.old_lit(), c.lit_before) << c.name;
    EXPECT_EQ(d.lit(), M().text.cursor.visible && c.lit_now) << c.name;
    EXPECT_TRUE(d.CellBoxes(false).empty()) << c.name;
    std::vector<std::pair<int, int>> corners;
    for (const CellRange& b : d.CellBoxes(true)) corners.push_back({b.top, b.left});
    EXPECT_EQ(corners, c.boxes) << c.name;
  }
  // A hidden cursor's blink is nothing to draw.
  SetUp();
  tracker.Forget();
  Show(true);
  EXPECT_FALSE(tracker.Look(M(), false).any());
}

// Mode 13h: the box around the changed pixels; a new palette or a mode
// change is everything, a palette written as it was is nothing.
TEST_F(DamageTest, PixelsPaletteAndMode) {
  SetVideoMode(kModeGfx);
  Show();
  EXPECT_TRUE(tracker.shown_gfx());
  M().vga.vram[10 * kGfxWidth + 200] = 5;
  M().vga.vram[150 * kGfxWidth + 30] = 6;
  const Damage& d = tracker.Look(M(), true);
  EXPECT_TRUE(d.gfx());
  EXPECT_FALSE(d.all());
  EXPECT_EQ(d.pixels(), (PixelBox{30, 10, 171, 141}));
  EXPECT_TRUE(d.CellBoxes(true).empty()) << "no cells in mode 13h";
  tracker.Record();
  EXPECT_EQ(tracker.shown_vram()[150 * kGfxWidth + 30], 6);
  EXPECT_FALSE(tracker.Look(M(), true).any());
  // The whole palette loaded as it is, then one entry written as it was.
  M().vga.dac.Load(M().vga.dac.rgb().data());
  OutPort(kDacWriteIndex, 7);
  for (int i = 0; i < 3; ++i) OutPort(kDacData, M().vga.dac.rgb()[7 * 3 + i]);
  EXPECT_FALSE(tracker.Look(M(), true).any());
  OutPort(kDacWriteIndex, 7);
  OutPort(kDacData, 1), OutPort(kDacData, 2), OutPort(kDacData, 3);
  EXPECT_TRUE(tracker.Look(M(), true).all());
  tracker.Record();
  EXPECT_EQ(tracker.shown_dac().rgb()[7 * 3 + 2], 3);
  SetVideoMode(kModeText);
  const Damage& text = tracker.Look(M(), true);
  EXPECT_TRUE(text.all());
  EXPECT_FALSE(text.gfx());
}

// The terminal looks at the text screen whatever the mode.
TEST_F(DamageTest, LookTextIgnoresTheMode) {
  tracker.LookText(M().text, true);
  tracker.Record();
  SetVideoMode(kModeGfx);
  M().text.Put(2, 2, 'q', 0x1F);
  const Damage& d = tracker.LookText(M().text, true);
  EXPECT_FALSE(d.gfx());
  EXPECT_FALSE(d.all());
  EXPECT_EQ(ChangedCells(d), (std::vector<std::pair<int, int>>{{2, 2}}));
}

}  // namespace
}  // namespace pc
