// The caller's bytes before the keys: telnet's commands out, Enter as one CR.
#include "platform/frontends/door/caller_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pc::door {
namespace {

using namespace std::string_literals;

// One CallerInput takes all the reads of a case, so a telnet command or an Enter pair cut between
// two reads has to be remembered from one Feed to the next.
std::string Filtered(bool telnet, const std::vector<std::string>& reads) {
  CallerInput input(telnet);
  std::string out;
  for (const std::string& r : reads) input.Feed(r, out);
  return out;
}

TEST(CallerInput, TelnetCommandsAreTakenOut) {
  // The s suffix keeps the NUL bytes, where a plain C string would end. Literals are broken before
  // a letter such as b because \xff followed by b would be read as one longer hexadecimal escape.
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string caller;
  } cases[] = {
      {"plain bytes", {"ab\x80\xfe"s}, "ab\x80\xfe"s},
      {"doubled IAC is the byte 255",
       {"a\xff\xff"
        "b"s},
       "a\xff"
       "b"s},
      {"negotiation", {"\xff\xfb\x01x\xff\xfd\x03y\xff\xfc\x18\xff\xfe\x22z"s}, "xyz"s},
      {"window size subnegotiation", {"\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0q"s}, "q"s},
      {"IAC IAC inside a subnegotiation", {"\xff\xfa\x18\xff\xff\xff\xf0r"s}, "r"s},
      {"one-byte commands", {"\xff\xf1s\xff\xf6t"s}, "st"s},
      {"split over reads",
       {"u\xff"s, "\xfd"s, "\x03v\xff\xfa"s, "\x1f\x01"s, "\xff"s, "\xf0w"s},
       "uvw"s},
      {"Enter as CR NUL", {"a\r\0b"s}, "a\rb"s},
      {"Enter as CR LF, split", {"a\r"s, "\nb"s}, "a\rb"s},
      {"two Enters", {"\r\r\n\r"s}, "\r\r\r"s},
      {"a line feed alone stays", {"\n"s}, "\n"s},
  };
  for (const Case& c : cases) EXPECT_EQ(Filtered(true, c.reads), c.caller) << c.name;
}

TEST(CallerInput, StandardInputKeepsEveryByteButTheEnterPairs) {
  EXPECT_EQ(Filtered(false, {"\xff\xfb\x01x"}), "\xff\xfb\x01x");
  // Without telnet the Enter pairs still shrink: CR NUL and CR LF each leave one CR, so the line
  // feed is gone too.
  EXPECT_EQ(Filtered(false, {"a\r\0b\r\nc"s}), "a\rb\rc");
}

}  // namespace
}  // namespace pc::door
