#include "zenthapp/line_editor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/machine.h"
#include "zenthapp/console.h"

namespace zenth {
namespace {

enum class Key {
  kChar,
  kEnter,
  kBackspace,
  kDelete,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kDeleteToEnd,
  kErase,
  kToggleInsert,
  kTab,
  kOvertype,  // Ctrl+J: back to overtype, nothing else
  kKeyLine,   // Ctrl+T
  kBreak,
  kBell,
  kIgnore,
};

Key ExtendedKey(uint8_t scan) {
  using namespace pc::ext;
  switch (scan) {
    case kDel: return Key::kDelete;
    case kLeft: return Key::kLeft;
    case kRight: return Key::kRight;
    case kHome: return Key::kHome;
    case kEnd: return Key::kEnd;
    case kCtrlLeft: return Key::kWordLeft;
    case kCtrlRight: return Key::kWordRight;
    case kCtrlEnd: return Key::kDeleteToEnd;
    case kIns: return Key::kToggleInsert;
    case kPgUp:
    case kPgDn:
    case kF11:
    case kF12: return Key::kIgnore;
    default: break;
  }
  if (scan >= kF1 && scan <= kF10) return Key::kIgnore;
  // Up, Down, Ctrl+Home, Ctrl+PgDn, Alt+letter, shifted function keys and
  // every extended key the editor has no use for.
  return Key::kBell;
}

Key Classify(pc::dos::Key k) {
  using pc::dos::CtrlChar;
  if (k.kind == pc::dos::Key::kBreak) return Key::kBreak;
  if (k.kind == pc::dos::Key::kExtended) return ExtendedKey(k.code);
  switch (k.code) {
    case pc::dos::kEnterChar: return Key::kEnter;  // Enter, Ctrl+M
    case CtrlChar('H'): return Key::kBackspace;    // Backspace, Ctrl+H
    case CtrlChar('I'): return Key::kTab;          // Tab, Ctrl+I
    case CtrlChar('J'): return Key::kOvertype;
    case CtrlChar('K'): return Key::kHome;
    case CtrlChar('N'): return Key::kEnd;
    case CtrlChar('B'): return Key::kWordLeft;
    case CtrlChar('F'): return Key::kWordRight;
    case CtrlChar('E'): return Key::kDeleteToEnd;
    case pc::dos::kEscChar:
    case CtrlChar('U'): return Key::kErase;
    case CtrlChar('R'): return Key::kToggleInsert;
    case CtrlChar('C'): return Key::kBreak;  // its character, however it was typed
    case CtrlChar('G'):
    case CtrlChar('L'): return Key::kBell;
    case CtrlChar('T'): return Key::kKeyLine;
    default: break;
  }
  if (k.code <= CtrlChar('Z')) return Key::kChar;  // the other Ctrl+letters are characters
  if (k.code < ' ') return Key::kBell;             // Ctrl with [ \ ] 6 -
  return Key::kChar;
}

bool IsWordChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

// The function-key line Ctrl+T shows on row 25: each key's number on
// black, then an empty label field in reverse video, eight columns a key.
std::array<pc::Cell, pc::kTextCols> KeyLine() {
  std::array<pc::Cell, pc::kTextCols> line;
  line.fill(pc::Cell{' ', pc::MakeAttr(pc::TextColor::kBlack, pc::TextColor::kLightGrey)});
  for (int key = 1; key <= 10; ++key) {
    int col = (key - 1) * 8;
    std::string number = std::to_string(key);
    for (size_t i = 0; i < number.size(); ++i)
      line[col + i] = pc::Cell{static_cast<uint8_t>(number[i]), pc::kNormalAttr};
  }
  return line;
}

// What row 25 held before the key line covered it.
std::array<pc::Cell, pc::kTextCols> g_row25_under;

// Shows the key line, or puts back what it covered when it is showing.
// Decided by what row 25 holds, so a screen clear in between does no harm.
void ToggleKeyLine() {
  pc::TextScreen& t = pc::M().text;
  const auto line = KeyLine();
  bool showing = true;
  for (int c = 1; c <= pc::kTextCols; ++c)
    showing = showing && t.At(pc::kTextRows, c) == line[c - 1];
  for (int c = 1; c <= pc::kTextCols; ++c) {
    if (!showing) g_row25_under[c - 1] = t.At(pc::kTextRows, c);
    const pc::Cell& cell = showing ? g_row25_under[c - 1] : line[c - 1];
    t.Put(pc::kTextRows, c, cell.ch, cell.attr);
  }
}

class Editor {
 public:
  Editor() {
    const pc::Cursor& c = pc::M().text.cursor;
    origin_ = (c.row - 1) * pc::kTextCols + (c.col - 1);
  }

  std::string Run() {
    for (;;) {
      Show();
      const pc::dos::Key k = pc::dos::WaitKey();
      const Key key = Classify(k);
      switch (key) {
        case Key::kChar: Type(static_cast<char>(k.code)); break;
        case Key::kEnter: return text_;
        case Key::kBackspace:
          if (pos_ > 0)
            text_.erase(--pos_, 1);
          else if (!text_.empty())
            text_.erase(0, 1);
          break;
        case Key::kDelete:
          if (pos_ < text_.size()) text_.erase(pos_, 1);
          break;
        case Key::kLeft:
          if (pos_ > 0) --pos_;
          break;
        case Key::kRight:
          if (pos_ < text_.size())
            ++pos_;
          else
            Type(' ');
          break;
        case Key::kHome: pos_ = 0; break;
        case Key::kEnd: pos_ = text_.size(); break;
        case Key::kWordLeft:
          while (pos_ > 0 && !IsWordChar(text_[pos_ - 1])) --pos_;
          while (pos_ > 0 && IsWordChar(text_[pos_ - 1])) --pos_;
          break;
        case Key::kWordRight:
          while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
          while (pos_ < text_.size() && !IsWordChar(text_[pos_])) ++pos_;
          break;
        case Key::kDeleteToEnd: text_.resize(pos_); break;
        case Key::kErase:
          text_.clear();
          pos_ = 0;
          break;
        case Key::kToggleInsert: insert_ = !insert_; break;
        case Key::kTab:
          // Blanks as typed, until the cursor stands on a multiple of 8
          // (always at least one) or the answer is full.
          while (Type(' ') && pos_ % 8 != 0) {
          }
          break;
        case Key::kOvertype: break;
        case Key::kKeyLine: ToggleKeyLine(); break;
        case Key::kBreak: Break(); break;
        case Key::kBell: pc::Bell(); break;
        case Key::kIgnore: break;
      }
      switch (key) {
        case Key::kLeft:
        case Key::kRight:
        case Key::kHome:
        case Key::kEnd:
        case Key::kWordLeft:
        case Key::kWordRight:
        case Key::kDeleteToEnd:
        case Key::kErase:
        case Key::kOvertype: insert_ = false; break;
        default: break;
      }
    }
  }

  // Puts the cursor at column 1 of the row after the text.
  void FinishLine() {
    pos_ = text_.size();
    Show();
    PrintText("", true);
  }

 private:
  // Places a character at the cursor; false (with the bell) when the
  // answer is full.
  bool Type(char c) {
    if (insert_ || pos_ == text_.size()) {
      if (text_.size() >= kMaxAnswer) {
        pc::Bell();
        return false;
      }
      text_.insert(pos_, 1, c);
    } else {
      text_[pos_] = c;
    }
    ++pos_;
    return true;
  }

  [[noreturn]] void Break() {
    pos_ = text_.size();
    Show();
    PrintText("*Break*", true);
    BreakProgram();
  }

  // Brings the screen up to date: scrolls so the cursor is inside rows
  // 1-24, draws the text over what it covers, puts back what shorter text
  // left free, and places and shapes the cursor.
  void Show() {
    pc::TextScreen& t = pc::M().text;
    uint8_t attr = CurrentAttr();
    size_t reach = std::max(text_.size(), pos_);
    while (Row(reach) > kAreaRows) {
      t.ScrollUp(1, kAreaRows, attr);  // as the own output scrolls
      origin_ -= pc::kTextCols;
    }
    while (under_.size() < text_.size()) {
      size_t i = under_.size();
      under_.push_back(OnScreen(i) ? t.At(Row(i), Col(i)) : pc::Cell{' ', attr});
    }
    for (size_t i = 0; i < under_.size(); ++i) {
      if (!OnScreen(i)) continue;
      pc::Cell cell = i < text_.size() ? pc::Cell{static_cast<uint8_t>(text_[i]), attr} : under_[i];
      if (t.At(Row(i), Col(i)) != cell) t.Put(Row(i), Col(i), cell.ch, cell.attr);
    }
    t.cursor.row = Row(pos_);
    t.cursor.col = Col(pos_);
    t.cursor.visible = true;
    t.cursor.shape = insert_ ? pc::CursorShape::kHalfBlock : pc::CursorShape::kUnderline;
  }

  long Offset(size_t i) const { return origin_ + static_cast<long>(i); }
  int Row(size_t i) const { return static_cast<int>(Offset(i) / pc::kTextCols) + 1; }
  int Col(size_t i) const { return static_cast<int>(Offset(i) % pc::kTextCols) + 1; }
  bool OnScreen(size_t i) const { return Offset(i) >= 0; }

  std::string text_;
  size_t pos_ = 0;
  bool insert_ = false;
  // Screen offset of the answer's first character, (row - 1) * 80 + col - 1;
  // below 0 once scrolling has moved that row off the top.
  long origin_ = 0;
  // The cells the answer has covered, as they were before, by index.
  std::vector<pc::Cell> under_;
};

}  // namespace

std::string ReadLine() {
  pc::Cursor before = pc::M().text.cursor;
  Editor editor;
  std::string answer = editor.Run();
  editor.FinishLine();
  pc::Cursor& c = pc::M().text.cursor;
  c.visible = before.visible;
  c.shape = before.shape;
  return answer;
}

}  // namespace zenth
