// Turns what curses reads from the terminal into the (character, scan code)
// pairs a PC BIOS puts in its keyboard buffer, through the one PC key table
// (platform/bios_keys.h): the decoder only knows which key and shift state a
// terminal means.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/bios_keys.h"

namespace pc::term {

// What a key comes to: a BIOS key, a character the code page lacks (the
// bell rings), nothing (a key no table covers), or the terminal's answer
// to a status request (ESC [ 5 n): it has read everything written before.
struct Decoded {
  enum Kind { kKey, kBell, kDrop, kReport } kind = kDrop;
  BiosKey key{};
  bool operator==(const Decoded&) const = default;
};

// The US layout's scan code for an ASCII character 0x20-0x7E, 0 for none.
uint8_t AsciiScanCode(char32_t ch);

class KeyDecoder {
 public:
  // A character curses read; alt when it came right after ESC.
  Decoded Char(char32_t ch, bool alt) const;
  // A curses KEY_ code (function keys, cursor keys, ...); alt as above.
  Decoded KeyCode(int code, bool alt) const;
  // A control sequence curses did not turn into a KEY_ code: introducer '['
  // (CSI) or 'O' (SS3), then body, its parameters and final byte. Both forms
  // of every cursor, editing and function key are taken, with xterm's
  // modifier parameter (ESC [ 1 ; 5 C is Ctrl+Right), rxvt's and the Linux
  // console's, and the keypad's application forms (ESC O p to ESC O y the
  // digits, ESC O M Enter, ESC O j k l m n o for * + + - . /: sent only with
  // Num Lock on, so they are its digits); alt when an ESC came before.
  // Others are dropped.
  Decoded Sequence(char introducer, std::string_view body, bool alt) const;

  // A curses KEY_ code with the string the terminal's description binds to
  // it (rxvt's kel ESC [ 8 ^ for Ctrl+End, xterm's kLFT5, ka1 ESC O w for
  // keypad 7, ...): a string Sequence() reads makes the code that key.
  void LearnKeyCode(int code, std::string_view bound);

  // PuTTY sends Ctrl with a cursor key as the key's form of the other
  // cursor key mode. The cursor keys are in normal mode here (ESC [ A), so
  // for PuTTY ESC O A to ESC O D are Ctrl with them.
  void SetCtrlArrowsAsSs3(bool on) { ctrl_arrows_ss3_ = on; }

  // A key and its shift state.
  struct Press {
    PcKey key = PcKey::kNone;
    KeyMods mods;
  };

 private:
  std::unordered_map<int, Press> learned_;
  bool ctrl_arrows_ss3_ = false;
};

// Strict UTF-8, a byte at a time. A sequence that is cut short or can never
// be UTF-8 is reported broken: one for each stray byte, one for the bytes of
// a character cut short (as many decoders put one U+FFFD in its place).
class Utf8Reader {
 public:
  struct Result {
    int broken = 0;
    std::optional<char32_t> ch;
  };
  Result Feed(uint8_t b);
  bool Pending() const { return need_ > 0; }
  // Gives up what is pending; true when there was something.
  bool Drop();

 private:
  int need_ = 0;  // continuation bytes still to come
  char32_t cp_ = 0;
  uint8_t lo_ = 0x80, hi_ = 0xBF;  // the range the next continuation byte must be in
};

// The terminal's input in the order it came, each a byte or a curses KEY_
// code, to keys: ESC before a key is Alt, a control sequence curses did not
// know goes to KeyDecoder::Sequence, a broken UTF-8 sequence rings the bell,
// an operating system command (ESC ] ... BEL or ESC \, a terminal's late
// answer to a colour query) is dropped whole, and nothing cuts off the keys
// around them.
class KeyStream {
 public:
  using Sink = std::function<void(const Decoded&)>;
  KeyStream(const KeyDecoder& decoder, Sink sink) : decoder_(decoder), sink_(std::move(sink)) {}

  // Bytes from 128 up are code page 437 characters, one byte each (a
  // terminal that shows the code page sends it), instead of UTF-8.
  void SetCp437(bool on) { cp437_ = on; }

  void Byte(uint8_t b);
  void KeyCode(int code);
  // True while the rest of a sequence or a character may still come.
  bool Unfinished() const {
    return state_ == State::kSequence || state_ == State::kOsc || state_ == State::kOscEsc ||
           utf8_.Pending();
  }
  // No more input for now: what is unfinished ends as it stands.
  void Finish();

 private:
  enum class State { kGround, kEsc, kEscEsc, kSequence, kOsc, kOscEsc };
  void Char(char32_t ch);
  void StartSequence(char introducer, bool prefixed);
  void BreakSequence();
  // An operating system command cut short: ESC ] alone is Alt+].
  void BreakOsc();
  void Broken(int count);

  const KeyDecoder& decoder_;
  Sink sink_;
  Utf8Reader utf8_;
  State state_ = State::kGround;
  char introducer_ = 0;
  bool prefixed_ = false;  // an ESC came before the sequence's own: Alt
  bool overlong_ = false;
  bool cp437_ = false;
  std::string body_;
};

}  // namespace pc::term
