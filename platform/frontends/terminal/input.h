// Reading the terminal's keys: what curses reads from it, through the key
// decoder, into the BIOS key buffer.
#pragma once
#include "platform/frontends/terminal/curses_use.h"
#include "platform/frontends/terminal/key_decoder.h"

namespace pc::term {

class InputReader {
 public:
  // in_fd is the terminal curses reads from (curses' own screen is current).
  explicit InputReader(int in_fd) : in_fd_(in_fd) {}

  // Learns the codes curses gave the terminal's extended key names.
  void SetUpKeys();
  // Reads whatever is pending without waiting; true when anything came.
  bool ReadKeys();

 private:
  // wget_wch, but ERR only when no input is left.
  int NextInput(wint_t* wch);
  // Reads the rest of an unknown ESC [ or ESC O sequence; false when
  // nothing follows the introducer.
  bool SwallowSequence(wint_t introducer);
  void Deliver(const Decoded& d);

  int in_fd_;
  KeyDecoder decoder_;
};

}  // namespace pc::term
