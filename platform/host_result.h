// How the platform's host side answers a failure of the host under it: no
// terminal, no display, a PNG file that cannot be written. Such a failure
// is neither thrown nor printed: the call answers a HostResult, which holds
// what was made or why not, in words for the user ("no display (DISPLAY is
// not set)"); the program decides what to try next and what to say.
// (Failures of the emulated PC are DOS error codes, dos_file.h, or run-time
// errors, exit_chain.h.)
#pragma once
#include <concepts>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace pc {

// Why the host cannot give what was asked: one clause for the user.
struct Refusal {
  std::string why;
};

// What was made, or the Refusal.
template <class T>
class [[nodiscard]] HostResult {
 public:
  template <std::convertible_to<T> U>
  HostResult(U&& made) : made_(std::forward<U>(made)) {}
  HostResult(Refusal refusal) : why_(std::move(refusal.why)) {}

  explicit operator bool() const { return made_.has_value(); }
  // Why not; empty when it was made.
  const std::string& why() const { return why_; }
  // Takes what was made. For callers with nothing else to try (tests, tools),
  // a refusal here is an error: it throws std::runtime_error with the reason.
  T value() && {
    if (!made_) throw std::runtime_error(why_);
    return std::move(*made_);
  }

 private:
  std::optional<T> made_;
  std::string why_;
};

// Done, or the Refusal.
template <>
class [[nodiscard]] HostResult<void> {
 public:
  HostResult() = default;
  HostResult(Refusal refusal) : refused_(true), why_(std::move(refusal.why)) {}

  explicit operator bool() const { return !refused_; }
  const std::string& why() const { return why_; }

 private:
  bool refused_ = false;
  std::string why_;
};

class Frontend;
// What every front end's factory answers (terminal, window, web).
using FrontendResult = HostResult<std::unique_ptr<Frontend>>;

}  // namespace pc
