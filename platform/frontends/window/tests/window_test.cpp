#include "platform/frontends/window/window.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/exit_chain.h"
#include "platform/frontends/window/window_frontend.h"
#include "platform/host_paths.h"
#include "platform/render.h"
#include "platform/tty.h"
#include "platform/vga.h"
#include "tests/support/fresh_pc.h"
#include "tests/support/scratch_dir.h"

namespace pc {
namespace {

namespace fs = std::filesystem;

// The tests open their windows on SDL's dummy video driver unless told otherwise.
const bool kDummyDriver = setenv("SDL_VIDEODRIVER", "dummy", 0) == 0;

SDL_Event KeyEvent(Uint32 type, SDL_Scancode sc, Uint16 mod = KMOD_NONE,
                   SDL_Keycode sym = SDLK_UNKNOWN) {
  SDL_Event ev{};
  ev.type = type;
  ev.key.type = type;
  ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.scancode = sc;
  ev.key.keysym.sym = sym != SDLK_UNKNOWN ? sym : SDL_GetKeyFromScancode(sc);
  ev.key.keysym.mod = mod;
  return ev;
}

SDL_Event Text(const char* utf8) {
  SDL_Event ev{};
  ev.type = SDL_TEXTINPUT;
  SDL_strlcpy(ev.text.text, utf8, sizeof ev.text.text);
  return ev;
}

class Window : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kDummyDriver);
    fe = std::make_unique<WindowFrontend>("window test");
    M().frontend = fe.get();
  }
  void TearDown() override {
    M().frontend = nullptr;
    fe.reset();
  }
  // Hands the events to the front end as SDL would in one pump.
  void Feed(std::initializer_list<SDL_Event> events) {
    for (SDL_Event ev : events) SDL_PushEvent(&ev);
    fe->Pump(0);
  }
  std::vector<BiosKey> Keys() { return {M().keys.begin(), M().keys.end()}; }

  std::unique_ptr<WindowFrontend> fe;
};

TEST_F(Window, SetsADefaultQuitHandlerOnlyWhenNoneIsSet) {
  ASSERT_TRUE(M().on_quit);
  int got = 0;
  M().on_quit = [&](int sig) { got = sig; };
  WindowFrontend second("second");
  M().on_quit(5);
  EXPECT_EQ(got, 5);
}

TEST_F(Window, ClosingTheWindowAsksTheProgramToQuit) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_CLOSE;
  fe->HandleEvent(ev);
  EXPECT_EQ(M().quit_signal, SIGTERM);
  M().quit_signal = 0;
  ev.type = SDL_QUIT;
  fe->HandleEvent(ev);
  EXPECT_EQ(M().quit_signal, SIGTERM);
}

TEST_F(Window, DefaultQuitEndsTheProgramWithCodeZero) {
  test::FreshPc();  // without the fixture's window's quit handler
  auto owned = std::make_unique<WindowFrontend>("quit");
  WindowFrontend* w = owned.get();
  testing::internal::CaptureStdout();
  int code = RunProgram(std::move(owned), [w] {
    SDL_Event ev{};
    ev.type = SDL_QUIT;
    SDL_PushEvent(&ev);
    for (;;) WaitKey();
    (void)w;
  });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
}

sighandler_t HangupDisposition() {
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  return now.sa_handler;
}

// The terminal the program came from went away: the program ends the way a
// closed window ends it, also from a wait that nothing else would end.
TEST_F(Window, HangupEndsTheProgramThroughItsQuitHandler) {
  raise(SIGHUP);
  fe->Pump(0);
  EXPECT_EQ(M().quit_signal, SIGHUP);

  fe.reset();
  EXPECT_EQ(HangupDisposition(), SIG_DFL) << "the old disposition is back";
  test::FreshPc();
  int got = 0;
  M().on_quit = [&](int sig) {
    got = sig;
    Halt(0);
  };
  testing::internal::CaptureStdout();
  const int code = RunProgram(std::make_unique<WindowFrontend>("hangup"), [] {
    SetVideoMode(kModeGfx);  // no cursor to blink: the key wait sleeps until an event
    raise(SIGHUP);
    for (;;) WaitKey();
  });
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(got, SIGHUP);
}

// Standard output is a pipe nobody reads any more: the leftover text is
// lost, but the program is not killed by SIGPIPE on its way out.
TEST_F(Window, ShutdownIntoAClosedPipeStillEnds) {
  M().text.Put(1, 1, 'A', 0x07);
  std::fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  close(p[0]);
  dup2(p[1], STDOUT_FILENO);
  close(p[1]);
  fe->Shutdown();
  dup2(saved, STDOUT_FILENO);
  close(saved);
  clearerr(stdout);
  struct sigaction now {};
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Started under nohup: SIGHUP stays ignored and the program runs on.
TEST_F(Window, IgnoredHangupStaysIgnored) {
  fe.reset();
  signal(SIGHUP, SIG_IGN);
  test::FreshPc();
  {
    WindowFrontend w("nohup");
    raise(SIGHUP);
    w.Pump(0);
    EXPECT_EQ(M().quit_signal, 0);
  }
  EXPECT_EQ(HangupDisposition(), SIG_IGN);
  signal(SIGHUP, SIG_DFL);
}

// Present draws only when something the window shows has changed.
TEST_F(Window, PresentDrawsOnlyOnChange) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // The cursor stays hidden until the last text case, so that its blink
  // draws nothing in between.
  const Case text_cases[] = {
      {"a cell", [] { M().text.Put(3, 4, 'x', 0x1F); }},
      {"the cursor moves", [] { M().text.cursor.col += 1; }},
      {"the cursor shape", [] { M().text.cursor.shape = CursorShape::kHalfBlock; }},
      {"the cursor shows", [] { M().text.cursor.visible = true; }},
  };
  const Case gfx_cases[] = {
      {"one pixel", [] { M().vga.vram[12345] ^= 1; }},
      {"a DAC entry",
       [] { OutPort(0x3C8, 7), OutPort(0x3C9, 1), OutPort(0x3C9, 2), OutPort(0x3C9, 3); }},
      {"the whole DAC",
       [] {
         const PaletteBlock pal{};
         M().vga.dac.Load(pal.data());
       }},
  };
  auto check = [&](const Case& c) {
    fe->Present();
    const uint64_t before = fe->redraws();
    fe->Present();
    EXPECT_EQ(fe->redraws(), before) << c.name << ": nothing changed";
    c.change();
    fe->Present();
    EXPECT_EQ(fe->redraws(), before + 1) << c.name;
  };
  M().text.cursor.visible = false;
  for (const Case& c : text_cases) check(c);
  const uint64_t before_mode = fe->redraws();
  SetVideoMode(kModeGfx);
  fe->Present();
  EXPECT_EQ(fe->redraws(), before_mode + 1) << "mode change";
  for (const Case& c : gfx_cases) check(c);
}

TEST_F(Window, CursorBlinkRedrawsDuringAWait) {
  M().text.cursor.visible = true;
  fe->Pump(0);  // the window's own events of opening
  fe->Present();
  const uint64_t before = fe->redraws();
  fe->Pump(static_cast<int>(3 * kCursorBlinkMs));
  EXPECT_GE(fe->redraws(), before + 2);
  M().text.cursor.visible = false;
  fe->Present();
  const uint64_t hidden = fe->redraws();
  fe->Pump(static_cast<int>(3 * kCursorBlinkMs));
  EXPECT_EQ(fe->redraws(), hidden);
}

// Only what changed goes to the display: a cell or the cursor's blink
// sends that cell's rectangle, a resize the whole new window.
TEST_F(Window, PresentsOnlyTheChangedRectangles) {
  EXPECT_EQ(fe->present_path(), PresentPath::kSurface) << "the dummy display has no GPU";
  M().text.cursor.visible = false;
  fe->Pump(0);  // the window's own events of opening
  fe->Present();
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(fe->window(), &w, &h);
  EXPECT_EQ(fe->last_presented_area(), int64_t{w} * h) << "the first picture is the whole window";
  // One 9 x 16 cell of 720 x 400 in the 4:3 picture, plus a mixed edge pixel each side.
  const int64_t cell = int64_t{(9 * w + 719) / 720 + 2} * ((16 * h + 399) / 400 + 2);
  const struct {
    const char* name;
    std::function<void()> change;
    int cells;
  } cases[] = {
      {"a cell", [] { M().text.Put(7, 30, 'x', 0x1F); }, 1},
      {"two cells of a row", [] { M().text.Put(9, 3, 'a', 0x1F), M().text.Put(9, 4, 'b', 0x1F); },
       2},
      {"the cursor shows",
       [] {
         M().text.cursor = {12, 40, true, CursorShape::kUnderline};
       },
       1},
      {"the cursor moves", [] { M().text.cursor.col = 41; }, 2},
  };
  for (const auto& c : cases) {
    c.change();
    const uint64_t before = fe->redraws();
    fe->Present();
    EXPECT_EQ(fe->redraws(), before + 1) << c.name;
    EXPECT_GT(fe->last_presented_area(), 0) << c.name;
    EXPECT_LE(fe->last_presented_area(), c.cells * cell) << c.name;
  }
  // The blink: the cursor's cell alone, and nothing between two blinks.
  fe->Pump(static_cast<int>(3 * kCursorBlinkMs));
  EXPECT_LE(fe->last_presented_area(), cell);
  SetVideoMode(kModeGfx);
  fe->Present();
  M().vga.vram[100 * kGfxWidth + 160] = 9;
  fe->Present();
  EXPECT_LE(fe->last_presented_area(), int64_t{w / 320 + 3} * (h / 200 + 3)) << "one pixel";
}

// A resize gives the window a new surface: the next picture fills it, bars
// and all, and later changes go into the new one.
TEST_F(Window, AResizeDrawsTheNewSurfaceWhole) {
  M().text.cursor.visible = false;
  fe->Present();
  SDL_SetWindowSize(fe->window(), 500, 260);
  fe->Pump(0);
  fe->Pump(10);
  fe->Present();
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(fe->window(), &w, &h);
  ASSERT_EQ(w, 500);
  EXPECT_EQ(fe->last_presented_area(), int64_t{w} * h);
  SDL_Surface* s = SDL_GetWindowSurface(fe->window());
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->w, 500);
  M().text.Put(1, 1, 0xDB, 0x0F);  // a full block, white
  fe->Present();
  // The picture is 346 x 260 in the middle: x 77-423. Bars stay black.
  const auto* px = static_cast<const uint32_t*>(s->pixels);
  const int pitch = s->pitch / 4;
  EXPECT_EQ(px[5 * pitch + 79] & 0xFFFFFF, 0xFFFFFFu) << "the block at the picture's corner";
  EXPECT_EQ(px[5 * pitch + 70] & 0xFFFFFF, 0u) << "the bar left of it";
}

// Times the calling thread went to sleep of its own accord so far.
long Sleeps() {
  rusage r{};
  getrusage(RUSAGE_THREAD, &r);
  return r.ru_nvcsw;
}

// A wait sleeps once for what is due: a retrace once per retrace, a key
// wait with nothing to draw (no cursor in mode 13h) until something comes,
// without waking on a timer of its own.
TEST_F(Window, WaitsSleepOncePerThingDue) {
  SetVideoMode(kModeGfx);
  fe->Pump(0);
  fe->Present();
  WaitRetrace();
  long before = Sleeps();
  constexpr int kRetraces = 35;
  for (int i = 0; i < kRetraces; ++i) WaitRetrace();
  EXPECT_LE(Sleeps() - before, kRetraces + 3) << "one sleep per retrace";
  before = Sleeps();
  fe->PumpUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(800));
  EXPECT_LE(Sleeps() - before, 2) << "one sleep until the deadline";
}

// A signal ends a wait that nothing else would end, at once: the handler
// wakes it.
TEST_F(Window, ASignalEndsAWaitWithNothingDue) {
  SetVideoMode(kModeGfx);
  fe->Pump(0);
  const auto start = std::chrono::steady_clock::now();
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kill(getpid(), SIGTERM);
  });
  fe->Pump(-1);
  later.join();
  EXPECT_EQ(M().quit_signal, SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// With nobody to read standard error, a run-time error keeps the window
// until a key comes; keys typed before the error do not count.
TEST_F(Window, RunTimeErrorWaitsForAKeyWithoutATerminal) {
  if (isatty(STDERR_FILENO)) GTEST_SKIP() << "standard error is a terminal here";
  M().run_error = true;
  SDL_Event early = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A);
  SDL_PushEvent(&early);
  const uint64_t start = SDL_GetTicks64();
  std::thread key([] {
    SDL_Delay(300);
    SDL_Event ev = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    SDL_PushEvent(&ev);
  });
  testing::internal::CaptureStdout();
  fe->Shutdown();
  testing::internal::GetCapturedStdout();
  key.join();
  EXPECT_GE(SDL_GetTicks64() - start, 250u);
}

struct KeyCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<BiosKey> want;
  int bells = 0;
};

TEST_F(Window, KeyEventsBecomeBiosKeys) {
  const KeyCase cases[] = {
      {"a",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), Text("a"), KeyEvent(SDL_KEYUP, SDL_SCANCODE_A)},
       {{'a', 0x1E}}},
      {"Shift+a", {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LSHIFT), Text("A")}, {{'A', 0x1E}}},
      {"the layout decides the character, the key the scan code",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Y, KMOD_NONE, 'z'), Text("z")},
       {{'z', 0x15}}},
      {"a character from another key map",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UNKNOWN), Text("\xC3\xA9")},
       {{0x82, 0}}},
      {"text with no key (an input method)", {Text("\xC3\xBC")}, {{0x81, 0}}},
      {"a character CP437 lacks rings the bell",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_E), Text("\xE2\x82\xAC")},
       {},
       1},
      {"a malformed byte rings the bell, the text around it stays",
       {Text("A\xC3(")},
       {{'A', 0}, {'(', 0}},
       1},
      {"Ctrl+Left", {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT, KMOD_LCTRL)}, {{0, 115}}},
      {"Ctrl+C", {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_C, KMOD_LCTRL)}, {kCtrlC}},
      {"Ctrl+Pause", {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_PAUSE, KMOD_RCTRL)}, {kCtrlBreak}},
      {"Alt+N and the text some systems send with it",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_N, KMOD_LALT), Text("n")},
       {{0, 49}}},
      {"AltGr typing another character",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_RALT), Text("@")},
       {{'@', 0x10}}},
      {"right Alt typing the key's own letter is Alt",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_N, KMOD_RALT), Text("n")},
       {{0, 49}}},
      {"right Alt with no text is Alt",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_N, KMOD_RALT)},
       {{0, 49}}},
      {"Alt+keypad 6 5 types A when Alt is let go",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LALT, KMOD_NONE),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_6, KMOD_LALT),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_5, KMOD_LALT),
        KeyEvent(SDL_KEYUP, SDL_SCANCODE_LALT)},
       {{'A', 0}}},
      {"Enter, Esc, Backspace",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE)},
       {{13, 0x1C}, {27, 1}, {8, 0x0E}}},
      {"keypad 8 without Num Lock is Up", {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_8)}, {{0, 72}}},
      {"keypad 8 with Num Lock types 8",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_8, KMOD_NUM), Text("8")},
       {{'8', 0x48}}},
      {"Alt+Enter stays with the window",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT),
        KeyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT),
        KeyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN)},
       {}},
      {"key repeat gives the key again",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_DOWN), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_DOWN)},
       {{0, 80}, {0, 80}}},
  };
  for (const KeyCase& c : cases) {
    FlushKeys();
    const uint64_t bells = fe->bells();
    for (SDL_Event ev : c.events) SDL_PushEvent(&ev);
    fe->Pump(0);
    EXPECT_EQ(Keys(), c.want) << c.name;
    EXPECT_EQ(fe->bells() - bells, static_cast<uint64_t>(c.bells)) << c.name;
  }
}

TEST_F(Window, RawKeyboardGetsScanCodesAndTheBiosNothing) {
  std::vector<uint8_t> bytes;
  M().raw_keyboard = [&](uint8_t b) { bytes.push_back(b); };
  Feed({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE), Text(" "),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT), KeyEvent(SDL_KEYUP, SDL_SCANCODE_LEFT),
        KeyEvent(SDL_KEYUP, SDL_SCANCODE_SPACE),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RCTRL, KMOD_NONE),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_PAUSE, KMOD_RCTRL)});
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x39, 0xE0, 0x4B, 0xE0, 0xCB, 0xB9, 0xE0, 0x1D, 0xE0, 0x46,
                                         0xE0, 0xC6}));
  EXPECT_TRUE(M().keys.empty());
}

TEST_F(Window, PlatformKeysNeverReachTheRawKeyboard) {
  test::ScratchDir dir{"zwin"};
  dir.Enter();
  std::vector<uint8_t> bytes;
  M().raw_keyboard = [&](uint8_t b) { bytes.push_back(b); };
  Feed({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12), KeyEvent(SDL_KEYUP, SDL_SCANCODE_F12),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LALT),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT),
        KeyEvent(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT),
        KeyEvent(SDL_KEYUP, SDL_SCANCODE_LALT)});
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x38, 0xB8}));
  EXPECT_TRUE(fs::exists("zenth0001.png"));
}

SDL_Event WindowEvent(Uint8 what) {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = what;
  return ev;
}

SDL_Event Repeat(SDL_Scancode sc) {
  SDL_Event ev = KeyEvent(SDL_KEYDOWN, sc);
  ev.key.repeat = 1;
  return ev;
}

struct FocusCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<uint8_t> want;  // what the raw keyboard gets
};

// A key let go in another window: its break comes with the focus loss,
// once, whether or not SDL sends the key-up itself (before or after).
TEST_F(Window, FocusLossReleasesEveryHeldKeyOnce) {
  const SDL_Event lost = WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  const std::vector<FocusCase> cases = {
      {"held keys break in press order",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RIGHT), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SPACE), lost},
       {0xE0, 0x4D, 0x39, 0xE0, 0xCD, 0xB9}},
      {"SDL's key-up before the focus event",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RIGHT), KeyEvent(SDL_KEYUP, SDL_SCANCODE_RIGHT), lost},
       {0xE0, 0x4D, 0xE0, 0xCD}},
      {"a late key-up after the focus event",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_KP_4), lost, KeyEvent(SDL_KEYUP, SDL_SCANCODE_KP_4)},
       {0x4B, 0xCB}},
      {"repeated makes, one break",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_UP), Repeat(SDL_SCANCODE_UP), lost},
       {0xE0, 0x48, 0xE0, 0x48, 0xE0, 0xC8}},
      {"a release without a press", {KeyEvent(SDL_KEYUP, SDL_SCANCODE_ESCAPE), lost}, {}},
      {"Pause breaks with its make",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_PAUSE), lost},
       {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
      {"PrintScreen's whole break",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_PRINTSCREEN), lost},
       {0xE0, 0x2A, 0xE0, 0x37, 0xE0, 0xB7, 0xE0, 0xAA}},
      {"a key the PC lacks", {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_AUDIOPLAY), lost}, {}},
      {"focus back, a new press",
       {KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), lost, WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED),
        KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A), KeyEvent(SDL_KEYUP, SDL_SCANCODE_A), lost},
       {0x1E, 0x9E, 0x1E, 0x9E}},
  };
  for (const FocusCase& c : cases) {
    std::vector<uint8_t> bytes;
    M().raw_keyboard = [&](uint8_t b) { bytes.push_back(b); };
    for (SDL_Event ev : c.events) SDL_PushEvent(&ev);
    fe->Pump(0);
    EXPECT_EQ(bytes, c.want) << c.name;
    M().raw_keyboard = nullptr;
    Feed({lost});  // nothing left held for the next case
  }
}

// A make that went to the BIOS path (no raw keyboard yet) owes the raw
// keyboard no break, and a key the program stopped listening to is forgotten.
TEST_F(Window, BreaksOnlyForMakesTheRawKeyboardGot) {
  std::vector<uint8_t> bytes;
  auto raw = [&](uint8_t b) { bytes.push_back(b); };
  Feed({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_RIGHT)});
  M().raw_keyboard = raw;
  Feed({KeyEvent(SDL_KEYUP, SDL_SCANCODE_RIGHT), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_LEFT)});
  M().raw_keyboard = nullptr;  // the program gives the keyboard back
  Feed({KeyEvent(SDL_KEYUP, SDL_SCANCODE_LEFT)});
  M().raw_keyboard = raw;
  Feed({WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST)});
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0xE0, 0x4B}));
}

// F12 let go in another window: the next F12 still takes a screenshot.
TEST_F(Window, PlatformKeyHeldAtFocusLossWorksAgain) {
  test::ScratchDir dir{"zwin"};
  dir.Enter();
  Feed({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12), WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
        WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12)});
  EXPECT_TRUE(fs::exists("zenth0001.png"));
  EXPECT_TRUE(fs::exists("zenth0002.png"));
}

// Reads an 8-bit RGB PNG with libpng.
bool ReadPng(const std::string& path, int& w, int& h, std::vector<uint8_t>& rgb) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(img));
  w = static_cast<int>(img.width), h = static_cast<int>(img.height);
  return png_image_finish_read(&img, nullptr, rgb.data(), 0, nullptr) != 0;
}

TEST_F(Window, ScreenshotsTakeTheNextFreeNumberAtNativeSize) {
  test::ScratchDir dir{"zwin"};
  dir.Enter();
  { std::ofstream("zenth0001.png") << "taken"; }
  std::ofstream("zenth0003.png") << "taken";

  M().text.Put(1, 1, 'A', 0x1E);
  EXPECT_EQ(fe->Screenshot(), "zenth0002.png");
  SetVideoMode(kModeGfx);
  for (int i = 0; i < kPageBytes; ++i) M().vga.vram[i] = static_cast<uint8_t>(i % 7);
  OutPort(0x3C8, 3), OutPort(0x3C9, 63), OutPort(0x3C9, 32), OutPort(0x3C9, 1);
  EXPECT_EQ(fe->Screenshot(), "zenth0004.png");

  int w = 0, h = 0;
  std::vector<uint8_t> got, want;
  ASSERT_TRUE(ReadPng("zenth0002.png", w, h, got));
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 400);
  ASSERT_TRUE(ReadPng("zenth0004.png", w, h, got));
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 200);
  RenderGfxScreen(M().vga.vram.data(), M().vga.dac, want, w, h);
  EXPECT_EQ(got, want);
  EXPECT_EQ(got[3 * 3 + 0], 0xFF);  // pixel 3 has colour 3: 63 -> 255, 32 -> 130, 1 -> 4
  EXPECT_EQ(got[3 * 3 + 1], 130);
  EXPECT_EQ(got[3 * 3 + 2], 4);
}

// The command line's window options and the screenshot folder.
TEST(WindowOptions, FullScreenAndScaleFollowingTheMode) {
  ASSERT_TRUE(kDummyDriver);
  ResetMachine();
  {
    WindowFrontend full("full", WindowOptions{.fullscreen = true});
    EXPECT_TRUE(SDL_GetWindowFlags(full.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  WindowFrontend scaled("scaled", WindowOptions{.scale = 2});
  M().frontend = &scaled;
  int w = 0, h = 0;
  SDL_GetWindowSize(scaled.window(), &w, &h);
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(h, 1080);
  EXPECT_FALSE(SDL_GetWindowFlags(scaled.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
  SetVideoMode(kModeGfx);
  scaled.Present();
  SDL_GetWindowSize(scaled.window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  SetVideoMode(kModeText);
  scaled.Present();
  SDL_GetWindowSize(scaled.window(), &w, &h);
  EXPECT_EQ(w, 1440);
  EXPECT_EQ(h, 1080);
  M().frontend = nullptr;
}

TEST_F(Window, ScreenshotsGoToTheShotFolderAndTheTitleSaysWhere) {
  char dir[] = "/tmp/zwinXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string shots = std::string(dir) + "/my/shots";
  SetSaveFolders({"", shots});
  Feed({KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_F12), KeyEvent(SDL_KEYUP, SDL_SCANCODE_F12)});
  EXPECT_TRUE(fs::exists(shots + "/zenth0001.png"));
  EXPECT_EQ(std::string(SDL_GetWindowTitle(fe->window())),
            "window test - saved " + shots + "/zenth0001.png");
  EXPECT_EQ(fe->Screenshot(), shots + "/zenth0002.png");
  EXPECT_EQ(fe->bells(), 0u);
  SetSaveFolders({});
  fs::remove_all(dir);
}

TEST_F(Window, ShutdownLeavesTheTextScreenInTheTerminal) {
  TtyWrite("first\r\n\r\n  third   \r\n", kNormalAttr);
  M().text.Put(4, 1, 0xC9, 0x07);  // a double box corner
  testing::internal::CaptureStdout();
  fe->Shutdown();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n\n  third\n\xE2\x95\x94\n");
  fe->Present();  // harmless after the window is gone
  fe->Pump(0);
}

TEST_F(Window, ShutdownInGraphicsModeLeavesTheTeletypeTranscript) {
  SetVideoMode(kModeGfx);
  M().gfx_transcript.clear();
  TtyWrite("Picture by \x82mile\r\n", kNormalAttr);
  TtyWrite("no line end", kNormalAttr);
  testing::internal::CaptureStdout();
  fe->Shutdown();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Picture by \xC3\xA9mile\nno line end\n");
}

TEST_F(Window, EmptyScreenLeavesNothing) {
  testing::internal::CaptureStdout();
  fe->Shutdown();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Where no window can be opened the factory answers why, and neither throws
// nor prints: what to say is the program's.
TEST(WindowFactory, RefusesWithTheReasonAndSaysNothing) {
  ASSERT_TRUE(kDummyDriver);
  const std::string driver = std::getenv("SDL_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  testing::internal::CaptureStderr();
  FrontendResult made = MakeWindowFrontend("refused");
  const std::string said = testing::internal::GetCapturedStderr();
  setenv("SDL_VIDEODRIVER", driver.c_str(), 1);
  EXPECT_FALSE(made);
  EXPECT_NE(made.why().find("no-such-driver"), std::string::npos) << made.why();
  EXPECT_EQ(said, "");
}

}  // namespace
}  // namespace pc
