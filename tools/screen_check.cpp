#include "tools/screen_check.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/cp437.h"
#include "zenthapp/form.h"
#include "zenthapp/menu.h"
#include "zenthapp/screens/screens.h"

namespace art {
namespace {

constexpr const char* kColourNames[16] = {"black",     "blue",          "green",       "cyan",
                                          "red",       "magenta",       "brown",       "light grey",
                                          "dark grey", "light blue",    "light green", "light cyan",
                                          "light red", "light magenta", "yellow",      "white"};

constexpr uint8_t kFullBlock = 0xDB;

bool BlankGlyph(uint8_t ch) { return ch == ' ' || ch == 0 || ch == 0xFF; }

// The one colour a cell shows all over (a blank: its background; a full
// block: its foreground), if it does.
std::optional<int> Uniform(const pc::Cell& c) {
  if (BlankGlyph(c.ch)) return (c.attr >> 4) & 7;
  if (c.ch == kFullBlock) return c.attr & 15;
  return std::nullopt;
}

// "'▄' light green on blue" for a report.
std::string Describe(const pc::Cell& c) {
  if (auto u = Uniform(c)) return std::string("a solid ") + kColourNames[*u] + " cell";
  std::string glyph;
  pc::AppendUtf8(glyph, pc::Cp437ToUnicode(c.ch));
  return "'" + glyph + "' " + kColourNames[c.attr & 15] + " on " + kColourNames[(c.attr >> 4) & 7];
}

struct Checker {
  const Canvas& picture;
  std::vector<Conflict> out;

  const pc::Cell& At(int row, int col) const { return picture.At(row, col); }
  void Add(int row, int col, std::string what) { out.push_back({row, col, std::move(what)}); }

  // ZENTHAPP writes its own text on `bg` over these cells: anything but a
  // solid cell of that colour is hidden or clashes.
  void Covered(int row, int first, int last, int bg, const std::string& by) {
    for (int col = first; col <= std::min(last, picture.columns()); ++col) {
      const pc::Cell& c = At(row, col);
      if (Uniform(c) != bg)
        Add(row, col, by + " is written here, " + kColourNames[bg] + " over " + Describe(c));
    }
  }

  // The pause prompt, drawn one row below the cursor: the cells its own
  // script writes, found on a screen of marked cells.
  void PausePrompt(int cursor_row, const std::string& after) {
    const int row = cursor_row + 1;
    if (row > pc::kTextRows - 1) {
      Add(std::min(row, pc::kTextRows), 1,
          "the pause prompt after " + after + " would be on row " + std::to_string(row) +
              " and scroll the screen (the picture ends too low)");
      return;
    }
    pc::TextScreen screen;
    constexpr pc::Cell kMark{0x08, 0x5A};
    for (int r = 1; r <= pc::kTextRows; ++r)
      for (int c = 1; c <= pc::kTextCols; ++c) screen.At(r, c) = kMark;
    screen.cursor.row = cursor_row;
    screen.cursor.col = 1;
    pc::AnsiDriver driver(screen);
    for (std::string_view chunk : zenth::screens::kPausePrompt) {
      driver.Write(chunk);
      driver.Write("\r\n");
    }
    for (int r = 1; r <= pc::kTextRows; ++r)
      for (int c = 1; c <= pc::kTextCols; ++c)
        if (!(screen.At(r, c) == kMark) && Uniform(At(r, c)) != 0)
          Add(r, c,
              "the pause prompt after " + after + " is drawn here over " + Describe(At(r, c)));
  }

  // The pause prompt after a picture comes one row below where its script
  // leaves the cursor: on the same row as after ZENTHAPP's own picture.
  void PromptRow(zenth::ScreenScript own, int empty_lines, const std::string& after) {
    pc::TextScreen screen;
    pc::AnsiDriver driver(screen);
    for (std::string_view chunk : own) {
      driver.Write(chunk);
      driver.Write("\r\n");
    }
    for (int i = 0; i < empty_lines; ++i) driver.Write("\r\n");
    const int want = screen.cursor.row + 1;
    const int row = CursorRowAfter(picture, empty_lines) + 1;
    if (row != want) {
      int last = 1, last_col = 1;
      for (int r = 1; r <= std::min(picture.rows(), pc::kTextRows); ++r)
        for (int c = 1; c <= picture.columns(); ++c)
          if (!LooksBlank(At(r, c), false)) last = r, last_col = c;
      Add(last, last_col,
          "the picture ends here, so the pause prompt after " + after + " comes on row " +
              std::to_string(row) + ", where ZENTHAPP has it on row " + std::to_string(want));
    }
    PausePrompt(row - 1, after);
  }

  // Where an answer is typed: the dot leader or nothing, on black.
  void AnswerField(int row, int first, int last, const std::string& what) {
    for (int col = first; col <= last; ++col) {
      const pc::Cell& c = At(row, col);
      const bool quiet = (BlankGlyph(c.ch) || c.ch == '.') && ((c.attr >> 4) & 7) == 0;
      if (!quiet)
        Add(row, col,
            what + " (typed from column " + std::to_string(first) + ") covers " + Describe(c));
    }
  }

  void Form(const zenth::ApplicationForm& form) {
    const std::string_view title = form.title;
    for (size_t i = 0; i < title.size(); ++i) {
      const int col = form.title_column + static_cast<int>(i);
      if (col > picture.columns() || At(1, col).ch != static_cast<uint8_t>(title[i])) {
        Add(1, form.title_column,
            "the form's title \"" + std::string(title) + "\" is not on row 1 from column " +
                std::to_string(form.title_column));
        break;
      }
    }
    int n = 0;
    for (const zenth::FormField& q : form.questions) {
      ++n;
      const std::string name = "the answer to question " + std::to_string(n);
      if (q.column < 2 || At(q.row, q.column - 1).ch != ':')
        Add(q.row, q.column - 1,
            "question " + std::to_string(n) + " is asked at column " + std::to_string(q.column) +
                ", but no label ends with ':' just before it");
      AnswerField(q.row, q.column, picture.columns(), name);
    }
  }

  void FreeText() {
    // The page covers every row a form asks a question on, so that nothing
    // of the first page shows through.
    int top = pc::kTextRows, bottom = 1;
    for (const zenth::ApplicationForm* f : {&zenth::ArtistForm(), &zenth::CourierForm()})
      for (const zenth::FormField& q : f->questions) {
        top = std::min(top, q.row);
        bottom = std::max(bottom, q.row);
      }
    for (int r = top; r <= bottom; ++r)
      for (int c = 1; c <= picture.columns(); ++c)
        if (LooksBlank(At(r, c), false)) {
          Add(r, c, "nothing is drawn here, so the form's first page shows through");
          break;  // one report a row
        }
    for (int i = 0; i < zenth::kFreeTextLines; ++i)
      AnswerField(zenth::kFreeTextFirstRow + i, zenth::kFreeTextColumn, picture.columns() - 1,
                  "free-text line " + std::to_string(i + 1));
    // Enter on the last line leaves the cursor on the row below it.
    PausePrompt(zenth::kFreeTextFirstRow + zenth::kFreeTextLines, "a form");
  }
};

}  // namespace

namespace {

// A script's name without the constants' leading 'k' (kTitle and Title
// are the same screen).
std::string Plain(const std::string& name) {
  return name.size() > 1 && name[0] == 'k' && name[1] >= 'A' && name[1] <= 'Z' ? name.substr(1)
                                                                               : name;
}

}  // namespace

bool IsZenthScreen(const std::string& name) {
  for (const char* n : {"Title", "Menu", "Info", "ArtistPage", "CourierPage", "FreeTextPage"})
    if (Plain(name) == n) return true;
  return false;
}

int CursorRowAfter(const Canvas& picture, int empty_lines) {
  int last = 0, last_col = 0;
  for (int r = 1; r <= std::min(picture.rows(), pc::kTextRows); ++r)
    for (int c = 1; c <= picture.columns(); ++c)
      if (!LooksBlank(picture.At(r, c), false)) last = r, last_col = c;
  if (last == 0) return std::min(pc::kTextRows, 2 + empty_lines);
  const int row = last + 1 + (last_col >= pc::kTextCols ? 1 : 0) + empty_lines;
  return std::min(row, pc::kTextRows);
}

std::vector<Conflict> CheckScreen(const std::string& name, int empty_lines, const Canvas& picture) {
  Checker check{picture, {}};
  const std::string screen = Plain(name);
  if (screen == "Title") {
    check.PromptRow(zenth::screens::kTitle, empty_lines, "the title");
  } else if (screen == "Info") {
    check.PromptRow(zenth::screens::kInfo, empty_lines, "the information screen");
  } else if (screen == "Menu") {
    for (int i = 1; i <= static_cast<int>(zenth::MenuEntries.size()); ++i)
      check.Covered(zenth::kMenuFirstRow + i, zenth::kMenuColumn,
                    zenth::kMenuColumn + static_cast<int>(zenth::MenuEntries[i - 1].size()),
                    static_cast<int>(zenth::kMenuEntryColors.bg),
                    "menu entry " + std::to_string(i));
  } else if (screen == "ArtistPage") {
    check.Form(zenth::ArtistForm());
  } else if (screen == "CourierPage") {
    check.Form(zenth::CourierForm());
  } else if (screen == "FreeTextPage") {
    check.FreeText();
  }
  std::stable_sort(check.out.begin(), check.out.end(), [](const Conflict& a, const Conflict& b) {
    return a.row != b.row ? a.row < b.row : a.col < b.col;
  });
  return check.out;
}

}  // namespace art
