// The ANSI console driver on any byte stream. Two drivers get the same
// bytes: one through Write in pieces of varying length (its fast paths for
// glyph runs and sequence bytes), the other one byte at a time through
// Put. Both must end with the same screen, cursor, colour and counts, and
// after every piece the cursor is on the screen, every cell's attribute is
// a valid one and a change of cells has moved the screen's generation.
//
// Input: byte 0 chooses how the stream is cut, bytes 1-2 the starting
// cursor, the rest is the stream.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/ansi_driver.h"
#include "platform/text_screen.h"

namespace {

using Cells = std::array<pc::Cell, pc::kTextRows * pc::kTextCols>;

struct Console {
  // Heap objects of their exact size: a write past the screen leaves the block.
  std::unique_ptr<pc::TextScreen> screen = std::make_unique<pc::TextScreen>();
  std::unique_ptr<pc::AnsiDriver> driver = std::make_unique<pc::AnsiDriver>(*screen);
  int bells = 0;
  int delays = 0;

  Console(int row, int col) {
    screen->cursor.row = row;
    screen->cursor.col = col;
    driver->on_bell = [this] { ++bells; };
    driver->on_delay_unit = [this] { ++delays; };
  }
  // The cells in screen order (At(1, 1) is the first of one array).
  Cells Snapshot() const {
    Cells c;
    std::memcpy(c.data(), &screen->At(1, 1), sizeof c);
    return c;
  }
};

// The cursor on the screen and the driver's colour a valid attribute:
// foreground in bits 0-3, background in bits 4-6, bit 7 never set.
void CheckCursor(const Console& con) {
  const pc::Cursor& cur = con.screen->cursor;
  FUZZ_CHECK(cur.row >= 1 && cur.row <= pc::kTextRows);
  FUZZ_CHECK(cur.col >= 1 && cur.col <= pc::kTextCols);
  FUZZ_CHECK(con.driver->attr() < 0x80);
}

// Every cell's attribute valid as well.
void CheckScreen(const Console& con) {
  CheckCursor(con);
  for (const pc::Cell& cell : con.Snapshot()) FUZZ_CHECK(cell.attr < 0x80);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return -1;
  const uint8_t cut = data[0];
  const int row = 1 + data[1] % pc::kTextRows;
  const int col = 1 + data[2] % pc::kTextCols;
  std::string_view stream(reinterpret_cast<const char*>(data + 3), size - 3);

  Console pieces(row, col);
  Console bytes(row, col);

  // Piece lengths: one whole Write, or a repeating pattern of 1..16 bytes.
  uint32_t seed = cut;
  auto next_length = [&]() -> size_t {
    if (cut == 0) return stream.size();
    seed = seed * 1103515245u + 12345u;
    return 1 + (seed >> 16) % 16;
  };
  for (size_t at = 0; at < stream.size();) {
    size_t n = std::min(next_length(), stream.size() - at);
    const Cells before = pieces.Snapshot();
    const uint64_t generation = pieces.screen->generation;
    pieces.driver->Write(stream.substr(at, n));
    CheckCursor(pieces);
    if (pieces.screen->generation == generation)
      FUZZ_CHECK(std::memcmp(before.data(), &pieces.screen->At(1, 1), sizeof before) == 0);
    at += n;
  }
  for (char b : stream) {
    bytes.driver->Put(static_cast<uint8_t>(b));
    CheckCursor(bytes);
  }
  CheckScreen(pieces);
  CheckScreen(bytes);
  // The same parser state: a byte that is a glyph in the ground state and a
  // final byte inside a sequence must do the same to both.
  pieces.driver->Write("A");
  bytes.driver->Put('A');

  FUZZ_CHECK(pieces.Snapshot() == bytes.Snapshot());
  FUZZ_CHECK(pieces.screen->cursor == bytes.screen->cursor);
  FUZZ_CHECK(pieces.driver->attr() == bytes.driver->attr());
  FUZZ_CHECK(pieces.bells == bytes.bells);
  FUZZ_CHECK(pieces.delays == bytes.delays);
  FUZZ_CHECK(pieces.driver->delay_units == bytes.driver->delay_units);
  return 0;
}
