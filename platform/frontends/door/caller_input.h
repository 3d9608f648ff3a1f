// The caller's bytes as the door reads them from the connection, before
// they become keys: on a telnet connection (DOOR32.SYS comm type 2) the
// telnet commands the caller's client sends among them are taken out (the
// board has made the options before the door starts); on any connection
// the CR NUL and CR LF a client may send for Enter come to one CR.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::door {

class CallerInput {
 public:
  explicit CallerInput(bool telnet) : telnet_(telnet) {}

  // The caller's bytes of in onto out; a command or CR pair cut off at the
  // end of in goes on with the next call.
  void Feed(std::string_view in, std::string& out);

 private:
  enum class State {
    kData,
    kCommand,     // after IAC
    kOption,      // after IAC WILL, WONT, DO or DONT: one option byte
    kSub,         // inside IAC SB ... IAC SE
    kSubCommand,  // IAC inside a subnegotiation
  };
  void Data(uint8_t b, std::string& out);

  bool telnet_;
  State state_ = State::kData;
  bool after_cr_ = false;
};

}  // namespace pc::door
