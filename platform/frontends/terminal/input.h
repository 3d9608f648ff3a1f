// Reading the terminal's keys: what curses reads from it, byte by byte and
// as KEY_ codes, through the key stream and decoder into the BIOS key buffer.
#pragma once
#include "platform/frontends/terminal/curses_use.h"
#include "platform/frontends/terminal/key_decoder.h"

namespace pc::term {

class InputReader {
 public:
  // in_fd is the terminal curses reads from (curses' own screen is current).
  explicit InputReader(int in_fd);

  // Learns the codes curses gave the terminal's extended key names.
  void SetUpKeys();
  // Reads whatever is pending without waiting (but for the rest of a key
  // begun); true when anything came.
  bool ReadKeys();

 private:
  // Waits up to curses' ESC delay for more input; true when some came.
  bool MoreWithin() const;

  int in_fd_;
  KeyDecoder decoder_;
  KeyStream stream_;
};

}  // namespace pc::term
