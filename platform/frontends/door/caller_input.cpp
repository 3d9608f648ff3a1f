/*
 * Takes the caller's bytes one at a time through a small state machine, so a sequence split
 * between two reads resumes from the saved state. Feed sorts telnet commands from data, and Data
 * alone writes to out.
 */
#include "platform/frontends/door/caller_input.h"

namespace pc::door {
namespace {

// Telnet's command bytes (RFC 854).
constexpr uint8_t kIac = 255, kDont = 254, kWill = 251, kSb = 250, kSe = 240;

}  // namespace

void CallerInput::Data(uint8_t b, std::string& out) {
  // Worked out before after_cr_ is overwritten: CR LF LF gives CR LF, as only the first LF follows
  // a CR.
  const bool pair = after_cr_ && (b == 0 || b == '\n');
  after_cr_ = b == '\r';
  if (!pair) out += static_cast<char>(b);
}

void CallerInput::Feed(std::string_view in, std::string& out) {
  for (char c : in) {
    const auto b = static_cast<uint8_t>(c);
    if (!telnet_) {
      Data(b, out);
      continue;
    }
    switch (state_) {
      case State::kData:
        if (b == kIac)
          state_ = State::kCommand;
        else
          Data(b, out);
        break;
      case State::kCommand:
        if (b == kIac) {  // IAC IAC: the byte 255 itself
          Data(b, out);
          state_ = State::kData;
        } else if (b >= kWill && b <= kDont) {
          state_ = State::kOption;
        } else if (b == kSb) {
          state_ = State::kSub;
        } else {
          state_ = State::kData;  // a command of its own (NOP, AYT, GA, ...)
        }
        break;
      case State::kOption: state_ = State::kData; break;
      case State::kSub:
        if (b == kIac) state_ = State::kSubCommand;
        break;
      // After a doubled IAC the state is kSub again, so a 240 coming next does not end the
      // subnegotiation.
      case State::kSubCommand: state_ = b == kSe ? State::kData : State::kSub; break;
    }
  }
}

}  // namespace pc::door
