// Reading the terminal's keys: what curses reads from it, byte by byte and
// as KEY_ codes, through the key stream and decoder into the BIOS key buffer.
#pragma once
#include <functional>
#include <string>

#include "platform/bios_keys.h"
#include "platform/frontends/terminal/curses_use.h"
#include "platform/frontends/terminal/key_decoder.h"

namespace pc::term {

class InputReader {
 public:
  // What the input brings: a key, a bell (a character the code page lacks),
  // the terminal's answer to a status request.
  struct Events {
    std::function<void(BiosKey)> key;
    std::function<void()> bell;
    std::function<void()> report;
  };
  // in_fd is the terminal curses reads from (curses' own screen is current).
  InputReader(int in_fd, Events events);

  // Learns the strings the terminal's description binds to curses' key
  // codes; cp437: bytes from 128 up are code page 437 characters; putty:
  // the terminal is PuTTY (its Ctrl with the cursor keys).
  void SetUpKeys(bool cp437, bool putty);
  // Bytes read from the terminal before curses read anything (keys typed
  // while the front end asked the terminal something): taken first.
  void TypedAhead(std::string bytes) { typed_ahead_ += bytes; }
  // Reads whatever is pending without waiting (but for the rest of a key
  // begun); true when anything came.
  bool ReadKeys();

 private:
  // Waits up to curses' ESC delay for more input; true when some came.
  bool MoreWithin() const;

  int in_fd_;
  KeyDecoder decoder_;
  KeyStream stream_;
  std::string typed_ahead_;
};

}  // namespace pc::term
