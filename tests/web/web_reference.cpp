// What the native program shows for a script of keys, for the browser tests
// to hold the page to: web_reference PROGRAM EVENT... runs ZENTHAPP,
// wavedemo or logoview on the headless front end in the current folder and
// prints, as JSON, the picture F12 saves of the screen it was left at (when
// the script ran out, or at its end), its exit code (null while it still
// waits) and the text it leaves.
//   t:TEXT   each character of the UTF-8 TEXT typed as a BIOS key (CP437)
//   k:CC:SS  one BIOS key, character and scan code in hex
//   r:BB     one scan code set 1 byte in hex
#include <cstdio>
#include <string>
#include <vector>

#include "logoview/logo_viewer.h"
#include "platform/cp437.h"
#include "platform/exit_chain.h"
#include "platform/exit_text.h"
#include "platform/frontends/headless.h"
#include "platform/machine.h"
#include "platform/render.h"
#include "wavedemo/demo.h"
#include "zenthapp/console.h"
#include "zenthapp/flow.h"

namespace {

std::string Base64(const std::vector<uint8_t>& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    uint32_t v = in[i] << 16;
    if (i + 1 < in.size()) v |= in[i + 1] << 8;
    if (i + 2 < in.size()) v |= in[i + 2];
    out += k[v >> 18 & 63];
    out += k[v >> 12 & 63];
    out += i + 1 < in.size() ? k[v >> 6 & 63] : '=';
    out += i + 2 < in.size() ? k[v & 63] : '=';
  }
  return out;
}

std::string Json(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// UTF-8 to code points; a malformed byte stands for itself.
std::u32string Decode(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
    char32_t cp = extra ? c & (0x3F >> extra) : c;
    size_t j = 1;
    for (; j <= static_cast<size_t>(extra) && i + j < s.size(); ++j)
      cp = cp << 6 | (s[i + j] & 0x3F);
    out += cp;
    i += j;
  }
  return out;
}

bool Script(pc::HeadlessFrontend& fe, const std::string& ev) {
  if (ev.size() < 2 || ev[1] != ':') return false;
  const std::string arg = ev.substr(2);
  switch (ev[0]) {
    case 't':
      for (char32_t c : Decode(arg)) {
        auto b = pc::UnicodeToCp437(c);
        if (!b) return false;
        fe.script.emplace_back(pc::BiosKey{*b, 0});
      }
      return true;
    case 'k': {
      unsigned ch = 0, scan = 0;
      if (std::sscanf(arg.c_str(), "%x:%x", &ch, &scan) != 2) return false;
      fe.script.emplace_back(pc::BiosKey{static_cast<uint8_t>(ch), static_cast<uint8_t>(scan)});
      return true;
    }
    case 'r': {
      unsigned b = 0;
      if (std::sscanf(arg.c_str(), "%x", &b) != 1) return false;
      fe.script.emplace_back(pc::RawScan{static_cast<uint8_t>(b)});
      return true;
    }
    default: return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: web_reference ZENTHAPP|wavedemo|logoview [t:TEXT|k:CC:SS|r:BB]...\n");
    return 2;
  }
  const std::string program = argv[1];
  auto fe = std::make_unique<pc::HeadlessFrontend>();
  // A program that waits on after the script has run out is looked at then.
  fe->starve_after = 2000;
  for (int i = 2; i < argc; ++i)
    if (!Script(*fe, argv[i])) {
      std::fprintf(stderr, "web_reference: bad event %s\n", argv[i]);
      return 2;
    }
  std::function<void()> body;
  if (program == "ZENTHAPP") {
    pc::M().on_quit = [](int) { zenth::BreakProgram(); };
    body = [] { zenth::RunFlow(); };
  } else if (program == "wavedemo") {
    pc::M().on_quit = [](int) { pc::Halt(0); };
    body = [] {
      wave::StartUnits();
      wave::DemoMain();
    };
  } else if (program == "logoview") {
    body = [] { logo::RunLogoViewer(); };
  } else {
    std::fprintf(stderr, "web_reference: no program %s\n", program.c_str());
    return 2;
  }
  std::string code = "null";
  try {
    code = std::to_string(pc::RunProgram(std::move(fe), body));
  } catch (const pc::HeadlessStarved&) {
  }
  const pc::Machine& m = pc::M();
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  if (m.vga.mode == pc::kModeGfx) {
    pc::RenderGfxScreen(m.vga.vram.data(), m.vga.dac, rgb, w, h);
  } else {
    pc::RenderTextScreen(m.text, rgb, w, h);
  }
  std::printf(
      "{\"mode\":\"%s\",\"width\":%d,\"height\":%d,\"exit\":%s,\"text\":%s,\"rgb\":\"%s\"}\n",
      m.vga.mode == pc::kModeGfx ? "gfx" : "text", w, h, code.c_str(),
      Json(pc::ExitText(m)).c_str(), Base64(rgb).c_str());
  return 0;
}
