#include "platform/frontends/terminal/curses_use.h"

// tputs; its capability macros stay in this file.
#include <ncursesw/term.h>

namespace pc::term {
namespace {

// tputs hands its bytes to a function of one int; they are collected here.
std::string* g_sink = nullptr;

int Collect(int c) {
  g_sink->push_back(static_cast<char>(c));
  return c;
}

}  // namespace

std::string Padded(const char* s) {
  std::string out;
  if (s == nullptr) return out;
  std::string* outer = g_sink;
  g_sink = &out;
  tputs(s, 1, Collect);
  g_sink = outer;
  return out;
}

}  // namespace pc::term
