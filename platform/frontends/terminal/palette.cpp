/*
 * Builds the OSC 4 sequences that query, set and give back palette entries, and separates the
 * terminal's answers from keys typed meanwhile. AskColours sends the queries and passes each read
 * to Feed, where Scan sorts the bytes into colours, typed keys or an unfinished tail. Finish must
 * come after the last Feed, or that tail is missing from TakeTyped. The colours kept then go to
 * RestorePalette, which writes them back to the terminal.
 */
#include "platform/frontends/terminal/palette.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/frontends/terminal/signals.h"

namespace pc::term {
namespace {

constexpr std::string_view kColourAnswer = "\x1b]4;";
constexpr std::string_view kReady = "\x1b[0n", kMalfunction = "\x1b[3n";
constexpr size_t kMaxAnswer = 96;  // longer is no answer of ours

// rest is the start of what, not all of it yet.
bool Begins(std::string_view rest, std::string_view what) {
  // A full match gives false, so a whole answer goes on to be parsed instead of being waited for.
  return rest.size() < what.size() && what.substr(0, rest.size()) == rest;
}

// A colour as a terminal names it: letters, digits and the separators of
// rgb:, rgbi: and #; nothing that could end or start a control sequence.
bool PlainSpec(std::string_view spec) {
  // An accepted spec is later written back inside an OSC 4 sequence, so an ESC, BEL or semicolon
  // in it would change what the terminal reads.
  if (spec.empty() || spec.size() > 64) return false;
  for (char c : spec)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ':' && c != '/' && c != '#' &&
        c != '.')
      return false;
  return true;
}

}  // namespace

void TerminalAnswers::Feed(std::string_view bytes) {
  pending_.append(bytes);
  Scan();
}

void TerminalAnswers::Scan() {
  size_t i = 0;
  while (i < pending_.size()) {
    const std::string_view rest = std::string_view(pending_).substr(i);
    // After the status report even an ESC counts as typed, so later bytes pass straight through.
    if (rest[0] != 0x1b || complete_) {
      typed_ += rest[0];
      ++i;
      continue;
    }
    // A lone ESC also stops here: it stays pending until the next Feed or Finish decides whether
    // it was a key.
    if (Begins(rest, kColourAnswer) || Begins(rest, kReady) || Begins(rest, kMalfunction)) break;
    if (rest.substr(0, kReady.size()) == kReady ||
        rest.substr(0, kMalfunction.size()) == kMalfunction) {
      complete_ = true;
      // Both reports are four bytes long, so one length serves for either.
      i += kReady.size();
      continue;
    }
    if (rest.substr(0, kColourAnswer.size()) == kColourAnswer) {
      // ESC ] 4 ; n ; colour, ended by BEL or ST.
      size_t j = kColourAnswer.size(), body_end = 0, stop = 0;
      bool wait = false;
      for (; j < rest.size() && j < kMaxAnswer; ++j) {
        if (rest[j] == 0x07) {
          body_end = j;
          stop = j + 1;
          break;
        }
        if (rest[j] == 0x1b) {
          // ESC backslash; or an ESC alone (rxvt-unicode's) when the next
          // sequence's ESC follows; else the ESC starts the next.
          if (j + 1 == rest.size()) {
            wait = true;
          } else {
            body_end = j;
            if (rest[j + 1] == '\\')
              stop = j + 2;
            else if (rest[j + 1] == 0x1b)
              stop = j + 1;
            else
              stop = j;
          }
          break;
        }
      }
      // Unfinished but still short enough: wait for more. At 96 bytes without an end, the ESC
      // falls through as typed and the bytes after it follow.
      if (wait || (stop == 0 && j == rest.size() && rest.size() < kMaxAnswer)) break;
      if (stop != 0) {
        const std::string_view body =
            rest.substr(kColourAnswer.size(), body_end - kColourAnswer.size());
        const size_t semi = body.find(';');
        // One to three digits are taken: "12;rgb:..." has semi 2 and index goes 0, 1, 12. A
        // non-digit makes it -1, which ends the loop.
        int index = semi != std::string_view::npos && semi > 0 && semi <= 3 ? 0 : -1;
        for (size_t k = 0; index >= 0 && k < semi; ++k)
          index =
              std::isdigit(static_cast<unsigned char>(body[k])) ? index * 10 + (body[k] - '0') : -1;
        if (index >= 0 && index < 256 && PlainSpec(body.substr(semi + 1)))
          colours_[index] = std::string(body.substr(semi + 1));
        // A malformed answer or an index such as 300 is dropped too, so it never shows up as keys.
        i += stop;
        continue;
      }
    }
    typed_ += rest[0];  // an ESC of a key
    ++i;
  }
  // What stays begins with the ESC of a possible answer, and the next Scan starts from it again.
  pending_.erase(0, i);
}

void TerminalAnswers::Finish() {
  typed_ += pending_;
  pending_.clear();
}

std::string TerminalAnswers::TakeTyped() {
  std::string out;
  out.swap(typed_);
  return out;
}

TerminalAnswers AskColours(int in_fd, int out_fd, const std::vector<int>& entries, int timeout_ms) {
  TerminalAnswers answers;
  std::string ask;
  for (int n : entries) ask += "\x1b]4;" + std::to_string(n) + ";?\x1b\\";
  ask += "\x1b[5n";
  WriteAll(out_fd, ask);
  // One deadline covers the whole exchange; typed keys or interrupted calls don't extend it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!answers.complete()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{in_fd, POLLIN, 0};
    // Checked before poll, since a negative timeout would make it wait without limit.
    if (left.count() <= 0) break;
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(p.revents & POLLIN)) break;
    char buf[512];
    ssize_t n = read(in_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answers.Feed(std::string_view(buf, static_cast<size_t>(n)));
  }
  answers.Finish();
  return answers;
}

std::string SetPaletteEntry(int index, const uint8_t rgb[3]) {
  // The longest result is 30 characters, with an 11-character index, so it is never cut short.
  char s[48];
  std::snprintf(s, sizeof s, "\x1b]4;%d;rgb:%02X/%02X/%02X\x1b\\", index, rgb[0], rgb[1], rgb[2]);
  return s;
}

std::string RestorePalette(const std::vector<int>& entries,
                           const std::map<int, std::string>& colours) {
  std::string out, reset;
  for (int n : entries) {
    auto it = colours.find(n);
    if (it != colours.end())
      out += "\x1b]4;" + std::to_string(n) + ";" + it->second + "\x1b\\";
    else
      reset += ";" + std::to_string(n);
  }
  // Entries 1 and 9 untold give a single "104;1;9". With no numbers, OSC 104 would reset the whole
  // palette, hence the check.
  if (!reset.empty()) out += "\x1b]104" + reset + "\x1b\\";
  return out;
}

}  // namespace pc::term
