// The stand-in PC: one text screen with its ANSI driver, the BIOS key
// buffer, the VGA, and the front end that shows them and brings the keys.
// Everything runs on the program's one thread; front ends are pumped from
// the waits below, never from a thread of their own.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ansi_driver.h"
#include "platform/bios_keys.h"
#include "platform/text_screen.h"
#include "platform/vga.h"

namespace pc {

class Frontend {
 public:
  virtual ~Frontend() = default;
  // Makes the emulated screen visible as it is now (only what changed).
  virtual void Present() = 0;
  // Handles pending host events (keys, resize, close, signals); when none is
  // pending, waits up to timeout_ms for one (-1: until one comes).
  virtual void Pump(int timeout_ms) = 0;
  // The same up to a moment of the steady clock, for the timed waits: a
  // front end that can wake at it exactly does so in one sleep. This one
  // waits the whole milliseconds in Pump and, with fine timers, sleeps the
  // rest of the last two.
  virtual void PumpUntil(std::chrono::steady_clock::time_point deadline);
  virtual void Bell() {}
  // Gives the host back as it was found and leaves the final text visible.
  virtual void Shutdown() {}
  // False for the headless front end: waits then take no real time.
  virtual bool RealTime() const { return true; }
  // False where the host's timers cannot wait a millisecond or two without
  // spinning (the browser's): the last moments of a wait then go to Pump
  // as well, and a late DelayUnit is not waited for.
  virtual bool FineTimers() const { return true; }
  // Where the host paces the retrace itself (the browser's animation
  // frames): waits for the program's next tick there and answers true.
  // False: the platform sleeps until the next tick by its own clock.
  virtual bool WaitRetrace() { return false; }
};

struct Machine {
  // The driver's redundant saves are DelayUnits, its BEL the front end's bell.
  Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  TextScreen text;
  AnsiDriver ansi{text};
  // Not bounded at the BIOS's 15 keys: a paste into a form would lose its rest.
  std::deque<BiosKey> keys;
  // The scan code of an extended key whose 0 byte a program has read from
  // DOS and whose second byte it has not (dos_keys.h).
  std::optional<uint8_t> dos_pending_scan;
  Vga vga;
  // Scan code set 1 bytes go here when a program has taken over the
  // keyboard interrupt; otherwise key events become BIOS keys only.
  std::function<void(uint8_t)> raw_keyboard;
  // What the BIOS teletype wrote in graphics mode; left in the terminal at
  // the end (exit_text.h).
  std::string gfx_transcript;
  Frontend* frontend = nullptr;
  // Set by a front end when the user closes the window or a signal comes.
  // Checked after every pump; the handler ends the program.
  int quit_signal = 0;
  std::function<void(int)> on_quit;
  // Set by RunError, and by a program that ends on an error line of its own
  // (ZENTHAPP's file errors): the program is ending on an error the user
  // must see.
  bool run_error = false;
  // Where hosts with coarse timers wait out DelayUnits several at a time:
  // when the last unit asked for is due.
  std::chrono::steady_clock::time_point delay_due{};
};

Machine& M();
// A fresh machine (text mode, empty buffer, no DelayUnit owed); the front end is kept.
void ResetMachine();
// Where the program set no M().on_quit: one that ends it with Halt(0), for
// front ends whose window can be closed. Set here, in the platform's own
// code, so that a front end loaded as a module (window_loader.h) leaves
// no code of its own for the exit chain to unwind through.
void DefaultOnQuit();

// Front end services, all pumping events.
void Present();
void Pump(int timeout_ms);
void Bell();
// Shows the screen and sleeps until the front end has an event (a key
// press or release, a resize); for loops that wait on state only events change.
void WaitEvent();
// One DelayUnit of the console driver: kDelayUnit, chosen so that the pause
// prompt's animation (about 1600 units) takes about two seconds.
inline constexpr std::chrono::microseconds kDelayUnit{1250};
void DelayUnit();
// Waits for the start of the next vertical retrace (70 per second).
void WaitRetrace();

// BIOS keyboard (int 16h).
void PushKey(BiosKey key);
bool KeyWaiting();                 // function 01h: test, do not read
std::optional<BiosKey> TakeKey();  // read if one is there, never wait
BiosKey WaitKey();                 // function 00h: wait and read
void FlushKeys();

}  // namespace pc
