/*
 * Turns the seconds a caller has left into two moments on the steady clock, the notice and the
 * end, and reports each once. Only Check moves the state on; MsUntilNext and SecondsLeft just read
 * it, so after a wait Check must be called or MsUntilNext keeps giving 0.
 */
#include "platform/frontends/door/time_limit.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <string_view>

namespace pc::door {

// With 30 seconds left the notice would fall before the start, so it is held at the start.
TimeLimit::TimeLimit(Clock::time_point start, int64_t seconds_left, Clock::duration second)
    : end_(start + seconds_left * second),
      notice_(start + std::max<int64_t>(0, seconds_left - kNoticeSeconds) * second),
      second_(second) {}

TimeLimit::Event TimeLimit::Check(Clock::time_point now) {
  if (up_) return Event::kNone;
  // Tested before the notice, so a late look yields only the end.
  if (now >= end_) {
    up_ = noticed_ = true;
    return Event::kTimeUp;
  }
  if (!noticed_ && now >= notice_) {
    noticed_ = true;
    return Event::kNotice;
  }
  return Event::kNone;
}

int TimeLimit::MsUntilNext(Clock::time_point now) const {
  if (up_) return -1;
  const Clock::time_point next = noticed_ ? end_ : notice_;
  if (next <= now) return 0;
  // Rounded up, so that the wait ends with the event due.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - now).count();
  return static_cast<int>(std::min<int64_t>(ms, INT_MAX));
}

int64_t TimeLimit::SecondsLeft(Clock::time_point now) const {
  if (now >= end_) return 0;
  // Rounds up: 59.5 seconds plus one second less a tick divides to 60.
  return (end_ - now + second_ - Clock::duration(1)) / second_;
}

TimeLimit::Clock::duration CallerSecond() {
  static const TimeLimit::Clock::duration second = []() -> TimeLimit::Clock::duration {
    constexpr auto kSecond = std::chrono::seconds(1);
    const char* knob = std::getenv("ZENTH_TEST_DOOR_SECOND");
    if (!knob) return kSecond;
    const std::string_view value = knob;
    const size_t colon = value.find(':');
    if (colon == std::string_view::npos) return kSecond;
    auto number = [](std::string_view text, long& out) {
      auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
      return ec == std::errc() && end == text.data() + text.size();
    };
    long pid = 0, ms = 0;
    // The pid must match, so a child process that inherits the variable keeps real seconds.
    if (!number(value.substr(0, colon), pid) || !number(value.substr(colon + 1), ms) ||
        pid != static_cast<long>(getpid()) || ms < 1 || ms > 1000)
      return kSecond;
    return std::chrono::milliseconds(ms);
  }();
  return second;
}

}  // namespace pc::door
