// The caller's time left on the board, as the drop file gives it: a notice
// a minute before it runs out, then the end.
#pragma once
#include <chrono>
#include <cstdint>

namespace pc::door {

class TimeLimit {
 public:
  using Clock = std::chrono::steady_clock;
  // How long before the end the notice comes, in the caller's seconds.
  static constexpr int64_t kNoticeSeconds = 60;

  enum class Event { kNone, kNotice, kTimeUp };

  // From start, seconds_left of the caller's seconds, each second long
  // (a real second but for the tests, CallerSecond()).
  TimeLimit(Clock::time_point start, int64_t seconds_left, Clock::duration second);

  // What is due at now, each event once and in order; the notice is
  // skipped when the time is already up.
  Event Check(Clock::time_point now);
  // Milliseconds until the next event is due (0: now), -1 when none is left.
  int MsUntilNext(Clock::time_point now) const;
  // The caller's whole seconds left at now.
  int64_t SecondsLeft(Clock::time_point now) const;
  bool up() const { return up_; }

 private:
  Clock::time_point end_, notice_;
  Clock::duration second_;
  bool noticed_ = false, up_ = false;
};

// A real second, or the shorter one that ZENTH_TEST_DOOR_SECOND asks for:
// "<pid>:<milliseconds>", taken only by the process of that pid (as with
// the DelayUnit's test knob), so that a test need not wait out a minute.
TimeLimit::Clock::duration CallerSecond();

}  // namespace pc::door
