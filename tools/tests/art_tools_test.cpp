// The art tools' pieces: SAUCE records, the canvas against the text screen
// it extends, the check of a picture against what ZENTHAPP writes, the
// picture measures of the converters, and how the tools write their files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "tools/art_file.h"
#include "tools/canvas.h"
#include "tools/image.h"
#include "tools/sauce.h"
#include "tools/screen_check.h"
#include "zenthapp/screens/screens.h"

namespace art {
namespace {

// A record as an editor appends it (after 1Ah and the comment block).
std::string Record(int width, uint8_t flags, int comments, int data_type = 1, int file_type = 1) {
  // The pieces add up to 128 bytes: 7 + 35 + 20 + 20 + 8 + 4 + 1 + 1 + 2 + 6 + 1 + 1 + 22. The
  // padding counts fit these very texts, so a changed title or name needs a new count.
  std::string r = "SAUCE00";
  r += std::string("a title").append(28, ' ');
  r += std::string("an author").append(11, ' ');
  r += std::string("a group").append(13, ' ');
  r += "20261225";
  // The length is given because the literal holds NULs, which would otherwise end the string
  // early.
  r += std::string("\x10\x00\x00\x00", 4);
  r += static_cast<char>(data_type);
  r += static_cast<char>(file_type);
  // The low byte comes first: width 1000 is written as E8h 03h.
  r += static_cast<char>(width & 255);
  r += static_cast<char>(width >> 8);
  r += std::string("\x19\x00\x00\x00\x00\x00", 6);
  r += static_cast<char>(comments);
  r += static_cast<char>(flags);
  r += std::string("IBM VGA").append(15, '\0');
  EXPECT_EQ(r.size(), kSauceSize);
  return r;
}

std::string Comments(std::initializer_list<std::string> lines) {
  // The block is 5 bytes and 64 more a line, so two lines make 133. A line must not be longer than
  // 64 characters, or the unsigned subtraction for its padding wraps around.
  std::string out = "COMNT";
  for (const std::string& l : lines)
    out += std::string(l).append(kSauceCommentSize - l.size(), ' ');
  return out;
}

TEST(Sauce, RecordsAsEditorsWriteThem) {
  struct Case {
    const char* what;
    std::string file;
    bool present;
    std::string art;  // what is left
    int width;
    LetterSpacing spacing;
    AspectRatio aspect;
    bool ice;
    // The lines really read, not the count in the record: the case that announces 3 without a
    // block expects 0.
    int comments;
  };
  const std::string art = "\x1B[0mart\r\n";
  // The flags worked out: 0Ch has 2 in bits 1-2 (nine dots) and 1 in bits 3-4 (legacy aspect). 13h
  // has bit 0 set (iCE), 1 in bits 1-2 (eight dots) and 2 in bits 3-4 (square). The bitmap's 0Dh
  // has bits set as well, but its data type makes the accessors ignore them.
  const Case cases[] = {
      {"none", art, false, art, 0, LetterSpacing::kNone, AspectRatio::kNone, false, 0},
      {"plain", art + "\x1A" + Record(80, 0, 0), true, art, 80, LetterSpacing::kNone,
       AspectRatio::kNone, false, 0},
      {"no end-of-file byte", art + Record(80, 0, 0), true, art, 80, LetterSpacing::kNone,
       AspectRatio::kNone, false, 0},
      {"comments", art + "\x1A" + Comments({"one", "two"}) + Record(80, 0x0C, 2), true, art, 80,
       LetterSpacing::kNine, AspectRatio::kLegacy, false, 2},
      {"8 dots, square, iCE", art + "\x1A" + Record(160, 0x13, 0), true, art, 160,
       LetterSpacing::kEight, AspectRatio::kSquare, true, 0},
      {"comments announced, none there", art + "\x1A" + Record(80, 0, 3), true, art, 80,
       LetterSpacing::kNone, AspectRatio::kNone, false, 0},
      {"a bitmap's record: no width, no flags", art + "\x1A" + Record(320, 0x0D, 0, 2, 1), true,
       art, 0, LetterSpacing::kNone, AspectRatio::kNone, false, 0},
      {"a record inside the file is art", "x" + Record(80, 0, 0) + "y", false,
       "x" + Record(80, 0, 0) + "y", 0, LetterSpacing::kNone, AspectRatio::kNone, false, 0},
      {"too short", "SAUCE00", false, "SAUCE00", 0, LetterSpacing::kNone, AspectRatio::kNone, false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TakeSauce cuts the record off its argument, so each case works on a copy.
    std::string bytes = c.file;
    const Sauce s = TakeSauce(bytes);
    EXPECT_EQ(s.present, c.present);
    EXPECT_EQ(bytes, c.art);
    EXPECT_EQ(s.Width(), c.width);
    EXPECT_EQ(s.Spacing(), c.spacing);
    EXPECT_EQ(s.Aspect(), c.aspect);
    EXPECT_EQ(s.IceColours(), c.ice);
    EXPECT_EQ(static_cast<int>(s.comments.size()), c.comments);
    if (c.present) {
      EXPECT_EQ(s.title, "a title");
      EXPECT_EQ(s.font, "IBM VGA");
    }
  }
}

TEST(Sauce, RecordsOfOtherThanTextAreBadArt) {
  // These types are refused although a usable width of 80 is passed in: the caller's width does
  // not overrule the data type.
  for (int type : {2, 5, 6, 7}) {
    ArtFile file;
    std::string error;
    EXPECT_EQ(PrepareArt("x\x1A" + Record(80, 0, 0, type, 1), Encoding::kDetect, 80, file, &error),
              Status::kBadArt);
    EXPECT_NE(error.find("(data type " + std::to_string(type) + "), not ANSI art"),
              std::string::npos)
        << error;
  }
  ArtFile file;
  // Data type 0 does not count as another format, and the art is accepted even with no width asked
  // for.
  EXPECT_EQ(PrepareArt("x\x1A" + Record(80, 0, 0, 0, 0), Encoding::kDetect, 0, file, nullptr),
            Status::kOk);
}

TEST(Sauce, WidthsThatCannotBeDrawnAreBadArt) {
  // Zero, a width that is too large, and the largest number the two bytes can hold. Each fails
  // when the record has to supply the width (columns 0) and passes once the caller gives 80.
  for (int width : {0, 1000, 65535}) {
    ArtFile file;
    std::string error;
    EXPECT_EQ(PrepareArt("x\x1A" + Record(width, 0, 0), Encoding::kDetect, 0, file, &error),
              Status::kBadArt);
    EXPECT_NE(error.find("width of " + std::to_string(width)), std::string::npos) << error;
    EXPECT_EQ(PrepareArt("x\x1A" + Record(width, 0, 0), Encoding::kDetect, 80, file, &error),
              Status::kOk);
    EXPECT_EQ(file.columns, 80);
  }
}

// The art through both drivers: the canvas's screen is the text screen.
void ExpectSameScreen(const std::string& bytes, int columns) {
  ArtFile file;
  ASSERT_EQ(PrepareArt(bytes, Encoding::kDetect, columns, file, nullptr), Status::kOk);
  Drawing drawing(file);
  drawing.feeder.FeedAll(drawing.driver);
  pc::TextScreen screen;
  pc::AnsiDriver driver(screen);
  driver.SetColumns(file.columns);
  driver.SetIceColours(true);
  // The drawing's own feeder has already run to the end of the file, so the second driver gets one
  // that starts afresh.
  ArtFeeder feeder(file);
  feeder.FeedAll(driver);
  EXPECT_EQ(drawing.canvas.cursor_row, screen.cursor.row);
  // The canvas can be wider than the 80 columns of the text screen, so cursor columns from 80 on
  // count as equal: 100 is compared as 80.
  EXPECT_EQ(std::min(drawing.canvas.cursor_col, 80), std::min(screen.cursor.col, 80));
  for (int r = 1; r <= pc::kTextRows; ++r)
    for (int c = 1; c <= std::min(80, drawing.canvas.columns()); ++c)
      ASSERT_EQ(drawing.canvas.OnScreen(r, c), screen.At(r, c)) << "row " << r << " column " << c;
}

TEST(Canvas, ItsScreenIsTheTextScreenForTheTortureFiles) {
  const std::filesystem::path dir = std::filesystem::path(TOOLS_TESTS) / "torture";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() == ".last") continue;
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    ExpectSameScreen(bytes.str(), 0);
    ++files;
  }
  // With an empty folder the loop would check nothing and the test would still pass.
  EXPECT_GT(files, 8);
}

TEST(Canvas, ItsScreenIsTheTextScreenForAnyBytes) {
  // A fixed seed and plain remainders give the same bytes on every platform. The generator runs on
  // from round to round, so a failing round can be repeated only by running those before it.
  std::mt19937 rng(23);
  // Escape, '[', digits and command letters are frequent enough here to form real sequences by
  // chance. The high bytes are single code page 437 glyphs and the three UTF-8 bytes of '─'.
  const std::string alphabet = "\x1B[;0123456789HABCDJKmsu\r\n\b\t\a ax\xDB\xC4\xE2\x94\x80";
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const int n = static_cast<int>(rng() % 3000);
    for (int i = 0; i < n; ++i) bytes += alphabet[rng() % alphabet.size()];
    SCOPED_TRACE(round);
    // Widths from 1 to 120 cover art both narrower and wider than the text screen.
    ExpectSameScreen(bytes, 1 + static_cast<int>(rng() % 120));
  }
}

TEST(Canvas, KeepsEveryRowScrolledOffAndItsFirstRowsPastTheLimit) {
  // The limit is a number of cells, so the widest canvas reaches it after the fewest rows.
  Canvas canvas(kMaxColumns);
  CanvasDriver driver(CanvasGrid{&canvas});
  driver.SetColumns(kMaxColumns);
  for (int i = 1; i <= 4000; ++i) driver.Write("row " + std::to_string(i) + "\r\n");
  EXPECT_TRUE(canvas.overflowed());
  EXPECT_EQ(canvas.rows(), canvas.max_rows());
  // The picture's rows up to the limit are the file's first rows.
  const int limit = canvas.max_rows() - kScreenRows;
  EXPECT_EQ(limit, kMaxCells / kMaxColumns);
  for (int r : {1, 2, limit / 2, limit}) {
    std::string text;
    for (int c = 1; c <= 9; ++c) text += static_cast<char>(canvas.At(r, c).ch);
    // The search starts behind "row " and stops at the blank after the number. Nine cells leave
    // room for four digits and that blank.
    EXPECT_EQ(text.substr(0, text.find(' ', 4)), "row " + std::to_string(r)) << r;
  }
}

TEST(Canvas, PictureRowsLeaveOutTheBlankEnd) {
  Canvas canvas(80);
  CanvasDriver driver(CanvasGrid{&canvas});
  driver.SetColumns(80);
  for (int i = 0; i < 30; ++i) driver.Write("x\r\n");
  EXPECT_EQ(canvas.rows(), 31);  // six line ends scrolled: 25 + 6
  // Row 31 holds only the cursor, so it is not part of the picture.
  EXPECT_EQ(canvas.PictureRows(false), 30);
  driver.Write("\x1B[44m\r\n\r\n");  // rows 32 and 33 scroll in on blue: they are drawn
  EXPECT_EQ(canvas.PictureRows(false), 33);
}

// A picture drawn from a script, as ZENTHAPP draws it.
Canvas FromScript(zenth::ScreenScript script, Canvas canvas = Canvas(80)) {
  // The driver writes through a pointer to the parameter, which is this function's own copy; the
  // caller's canvas stays as it was. Each chunk gets a line end, as when the checker plays a
  // script, so that the rows agree.
  CanvasDriver driver(CanvasGrid{&canvas});
  driver.SetColumns(80);
  for (std::string_view chunk : script) {
    driver.Write(chunk);
    driver.Write("\r\n");
  }
  return canvas;
}

TEST(ScreenCheck, ZenthappsOwnScreensHaveNoConflicts) {
  struct Own {
    const char* name;
    zenth::ScreenScript script;
    // Empty lines after the script. CheckScreen uses them for the title and the information screen
    // only; for the others the number has no effect.
    int after;
  };
  const Own own[] = {{"kTitle", zenth::screens::kTitle, 1},
                     {"kMenu", zenth::screens::kMenu, 1},
                     {"kInfo", zenth::screens::kInfo, 2},
                     {"kArtistPage", zenth::screens::kArtistPage, 0},
                     {"kCourierPage", zenth::screens::kCourierPage, 0},
                     {"FreeTextPage", zenth::screens::FreeTextPage, 0}};
  for (const Own& o : own) {
    SCOPED_TRACE(o.name);
    EXPECT_TRUE(IsZenthScreen(o.name));
    for (const Conflict& c : CheckScreen(o.name, o.after, FromScript(o.script)))
      ADD_FAILURE() << "row " << c.row << " column " << c.col << ": " << c.what;
  }
  // The cursor lands one row below the last drawn one, plus the empty lines: 16 after one empty
  // line means the title ends on row 14, or on row 13 if that row reaches column 80. Likewise 21
  // after two means row 18 or 17.
  EXPECT_EQ(CursorRowAfter(FromScript(zenth::screens::kTitle), 1), 16);
  EXPECT_EQ(CursorRowAfter(FromScript(zenth::screens::kInfo), 2), 21);
}

TEST(ScreenCheck, ACellUnderAMenuEntryIsNamed) {
  Canvas menu = FromScript(zenth::screens::kMenu);
  // A half block shows two colours, so it is no solid cell and conflicts whatever the entry's
  // background is. Attribute 1Eh is yellow (14) on blue (1), as the report must say.
  menu.At(15, 40) = pc::Cell{0xDC, 0x1E};
  const auto conflicts = CheckScreen("kMenu", 1, menu);
  // Must be an ASSERT, since the lines below index the first element.
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(conflicts[0].row, 15);
  EXPECT_EQ(conflicts[0].col, 40);
  EXPECT_NE(conflicts[0].what.find("menu entry 3"), std::string::npos) << conflicts[0].what;
  EXPECT_NE(conflicts[0].what.find("'▄' yellow on blue"), std::string::npos) << conflicts[0].what;
}

TEST(Image, SeamsAndPsnr) {
  RgbImage img;
  img.width = 320;
  img.height = 200;
  img.rgb.resize(320 * 200 * 3);
  // A ramp across: every inner column step is 1 grey level, the wrap 255.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      for (int c = 0; c < 3; ++c)
        img.rgb[(y * 320 + x) * 3 + c] = static_cast<uint8_t>(x * 255 / 319);
  const Seams s = MeasureSeams(img);
  EXPECT_TRUE(s.columns_seam());
  EXPECT_FALSE(s.rows_seam());
  // The wrap is the distance between white and black over three channels: the root of 3 x 255 x
  // 255, about 441.7. All rows are alike, so the row wrap is 0.
  EXPECT_NEAR(s.column_wrap, 255 * std::sqrt(3.0), 1e-9);
  EXPECT_EQ(s.row_wrap, 0);
  // Equal images have no error to divide by, and 99 stands for that case.
  EXPECT_EQ(Psnr(img, img), 99.0);
  RgbImage off = img;
  // Flipping the lowest bit moves each value by exactly 1 and cannot overflow (0 becomes 1, 255
  // becomes 254). The mean square error is therefore 1, which gives about 48.13 dB.
  for (auto& v : off.rgb) v = static_cast<uint8_t>(v ^ 1);
  EXPECT_NEAR(Psnr(img, off), 10 * std::log10(255.0 * 255.0), 1e-9);  // an error of 1 everywhere
  EXPECT_EQ(FitToScreen(img, Fit::kCover).rgb, img.rgb);              // 320 x 200 is taken as it is
}

// The tools' output files: the whole new contents or the old ones, never a
// part, and the failed step's errno for the message.
TEST(WholeFile, ReplacesWhollyOrFailsWithTheReason) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("art_whole_file_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "a folder");
  const std::string old_file = (dir / "old").string();
  // The temporary stream closes at the end of the statement, so the contents are in the file
  // before the cases run. They are longer than the new text, so a leftover tail would show in the
  // comparison.
  std::ofstream(old_file) << "the earlier contents";
  struct Case {
    std::string path;
    bool ok;
    int error;
  };
  const Case cases[] = {{(dir / "new").string(), true, 0},
                        {old_file, true, 0},
                        {(dir / "a folder").string(), false, EISDIR},
                        {(dir / "no folder" / "x").string(), false, ENOENT}};
  const std::string text = "new\ncontents\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared so that a value left by an earlier case cannot pass for this one's reason.
    errno = 0;
    EXPECT_EQ(WriteWholeFile(c.path, text.data(), text.size()), c.ok);
    if (c.ok) {
      std::ifstream in(c.path);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text);
    } else {
      EXPECT_EQ(errno, c.error);
    }
    // Checked after failures as well as successes: no ".part" file may be left behind either way.
    EXPECT_FALSE(fs::exists(c.path + ".part"));
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace art
