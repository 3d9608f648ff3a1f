// The window front end's class, for its tests and benchmark; programs use
// MakeWindowFrontend (window_frontend.h).
#pragma once
#include <SDL.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/frontends/window/presenter.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/screen_damage.h"
#include "platform/window_options.h"

namespace pc {

class WindowFrontend : public Frontend {
 public:
  // Throws std::runtime_error, with the reason in one line, when no window
  // can be opened (no display).
  explicit WindowFrontend(const std::string& title, const WindowOptions& options = {});
  ~WindowFrontend() override;
  WindowFrontend(const WindowFrontend&) = delete;
  WindowFrontend& operator=(const WindowFrontend&) = delete;

  void Present() override;
  void Pump(int timeout_ms) override;
  void PumpUntil(std::chrono::steady_clock::time_point deadline) override;
  void Bell() override;
  void Shutdown() override;

  // One SDL event as the front end handles it in Pump.
  void HandleEvent(const SDL_Event& ev);
  // Saves the emulated screen as the next free zenthNNNN.png in the
  // screenshot folder (host_paths.h); returns its path, or "" when it could
  // not be written.
  std::string Screenshot();

  static constexpr uint32_t kFlashMs = 90;
  // How long the title names a screenshot just saved.
  static constexpr uint32_t kSavedTitleMs = 4000;
  // Pump(0) asks the display for events at most once a retrace; checks in
  // between see the events SDL holds already (a program that polls for a
  // key many times a retrace would otherwise spend its time talking to X).
  static constexpr uint32_t kPumpIntervalMs = 1000 / 70;
  // After sleeps that only ran out (the cursor's blinks), SDL is asked for
  // events at least this often.
  static constexpr uint32_t kQuietPumpMs = 1000;
  // Longest sleep in one wait for SDL's events where the front end cannot
  // wait on the display's connection itself (not X11): a signal that comes
  // just before SDL starts waiting cannot wake it, so it is seen after this
  // at most. On X11 a wait sleeps until something is due.
  static constexpr int kMaxWaitMs = 250;

  // How often the picture was drawn and presented (for tests).
  uint64_t redraws() const { return redraws_; }
  uint64_t bells() const { return bells_; }
  SDL_Window* window() const { return window_; }
  PresentPath present_path() const { return presenter_->path(); }
  // Window pixels sent to the display by the last redraw.
  int64_t last_presented_area() const { return presenter_->last_area(); }

 private:
  struct PendingText {
    PcKey key = PcKey::kNone;         // the key, whose scan code the typed characters get
    std::optional<BiosKey> fallback;  // AltGr: the Alt key, if the layout types nothing else
    SDL_Keycode sym = SDLK_UNKNOWN;
  };

  using Clock = std::chrono::steady_clock;

  void Close();
  // SIGINT, SIGTERM and SIGHUP to OnSignal, and back to what they were.
  void TakeSignals();
  void GiveSignalsBack();
  // The signals' flags into M().quit_signal.
  void CheckSignals();
  // Sleeps until an event may be there or a signal came (true), or until
  // the time (false).
  bool Sleep(Clock::time_point until);
  // A time of SDL's millisecond clock on the steady clock (max for UINT64_MAX).
  Clock::time_point SteadyAt(uint64_t ticks_ms) const;
  // A run-time error with nobody to read standard error: the window stays
  // until a key or a close.
  void HoldRunError();
  void KeyDown(const SDL_KeyboardEvent& key);
  void KeyUp(const SDL_KeyboardEvent& key);
  void FocusLost();
  void TextInput(const char* utf8);
  void FlushPending();
  void ToggleFullscreen();
  // The title says where the screenshot went, until kSavedTitleMs later.
  void ShowSaved(const std::string& path);
  void RestoreTitle(uint64_t now);
  // With --scale: the window N times the 4:3 picture of the mode.
  void FitScale(bool gfx);
  // When the picture must be drawn again without a change of the machine
  // (cursor blink, end of a bell flash); UINT64_MAX for never.
  uint64_t NextTimedRedraw(uint64_t now) const;
  bool TimedRedrawDue(uint64_t now) const;

  SDL_Window* window_ = nullptr;
  std::string title_;
  WindowOptions options_;
  uint64_t saved_title_until_ = 0;  // 0: the title is the program's own
  int scaled_for_ = -1;             // --scale: sized for text (0) or graphics (1)
  std::unique_ptr<Presenter> presenter_;
  std::vector<uint8_t> text_px_;  // the text screen at its own size, colour numbers
  uint32_t palette_[256] = {};    // the DAC's colours, for mode 13h
  std::vector<SharpScaler::Rect> changed_;
  uint64_t last_pump_ms_ = 0;  // when Pump last asked the display for events
  bool shut_down_ = false;
  // What a wait sleeps on: the display's connection (X11), nothing but the
  // wake pipe (SDL's dummy driver: events come only from the program), or
  // unknown (SDL waits itself).
  static constexpr int kNoDisplayFd = -1, kUnknownDisplayFd = -2;
  int display_fd_ = kUnknownDisplayFd;
  void* x_display_ = nullptr;             // Xlib's Display, on X11
  int wake_read_ = -1, wake_write_ = -1;  // the self-pipe the signal handlers write to
  // The signals that end the program, where they were ours to take; the
  // old actions are put back at the end.
  static constexpr int kSignals = 3;
  static constexpr int kSignal[kSignals] = {SIGINT, SIGTERM, SIGHUP};
  std::array<bool, kSignals> handled_{};
  struct sigaction old_action_[kSignals] {};

  // What the window shows now: the screen, and the bell's veil over it.
  DamageTracker damage_;
  bool flash_shown_ = false;
  bool dirty_ = true;  // the window needs drawing anew (resize, expose)
  uint64_t redraws_ = 0;
  uint64_t bells_ = 0;
  uint64_t flash_until_ = 0;

  Keyboard keyboard_;
  // The window's side of the keyboard: text keys waiting for their text
  // input, and the platform keys.
  std::optional<PendingText> pending_;
  bool drop_text_ = false;                           // the last key was taken as a non-text key
  std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // platform keys held down
};

}  // namespace pc
