// Renders ZENTHAPP's screens, drawn headless by the program's own code, to
// PNG files for the README: zenth_shots OUT_DIR (run in the pack folder, it
// also renders the logo file zenth.v through its palette and the demo's
// picture quazmor.pcx). Every picture is scaled to 4:3 by the window's own
// scaler, as the window shows it: text screens to 720 x 540, the 320 x 200
// pictures to 640 x 480.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
#include "platform/frontends/window/scaler.h"
#include "platform/machine.h"
#include "platform/png.h"
#include "platform/render.h"
#include "platform/vga.h"
#include "zenthapp/console.h"
#include "zenthapp/flow.h"
#include "zenthapp/form.h"
#include "zenthapp/menu.h"
#include "zenthapp/pause.h"

namespace {

std::string g_out;

// Scales xrgb pixels to the given size with the window's scaler and writes
// them as a PNG.
bool WriteScaled(const std::string& name, const std::vector<uint32_t>& src, int w, int h, int out_w,
                 int out_h) {
  pc::SharpScaler scaler;
  scaler.Configure(w, h, out_w, out_h);
  std::vector<uint32_t> out(static_cast<size_t>(out_w) * out_h);
  scaler.Scale(src.data(), w, out.data(), out_w);
  std::vector<uint8_t> rgb;
  rgb.reserve(out.size() * 3);
  for (uint32_t p : out) {
    rgb.push_back(static_cast<uint8_t>(p >> 16));
    rgb.push_back(static_cast<uint8_t>(p >> 8));
    rgb.push_back(static_cast<uint8_t>(p));
  }
  const std::string path = g_out + "/" + name + ".png";
  if (pc::HostResult<void> written = pc::WritePng(path, out_w, out_h, rgb); !written) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), written.why().c_str());
    return false;
  }
  return true;
}

// A screen page through its palette, at 4:3.
bool WriteGfx(const std::string& name, const uint8_t* page, const pc::Dac& dac) {
  std::vector<uint32_t> px(pc::kPageBytes);
  pc::DrawGfxScreen(page, dac, px.data(), pc::kGfxWidth);
  return WriteScaled(name, px, pc::kGfxWidth, pc::kGfxHeight, 2 * pc::kGfxWidth,
                     2 * pc::kGfxWidth * 3 / 4);
}

std::vector<uint8_t> ReadFile(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs a piece of the program on a fresh machine with the given keys, then
// writes the screen as it was left.
bool Shot(const char* name, const std::string& keys, const std::function<void()>& body) {
  pc::ResetMachine();
  zenth::ResetConsole();
  auto fe = std::make_unique<pc::HeadlessFrontend>();
  for (char c : keys) fe->script.emplace_back(pc::BiosKey{static_cast<uint8_t>(c), 0});
  pc::M().on_quit = [](int) { zenth::BreakProgram(); };
  try {
    pc::RunProgram(std::move(fe), body);
  } catch (const pc::HeadlessStarved&) {
    // The screen stays as the program left it while it waited.
  }
  const int w = pc::kTextCols * 9, h = pc::kTextRows * pc::kCellHeight;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h);
  pc::DrawTextScreen(pc::M().text, pc::CellWidth::kNine, false, px.data(), w);
  return WriteScaled(name, px, w, h, w, w * 3 / 4);
}

// zenth.v: a palette block of 6-bit components, then a screen page.
bool LogoShot() {
  std::vector<uint8_t> bytes = ReadFile("zenth.v");
  if (bytes.size() < pc::kPaletteBytes + pc::kPageBytes)
    return true;  // not in a pack folder: nothing to show
  pc::Dac dac;
  dac.Load(bytes.data());
  return WriteGfx("logoview", bytes.data() + pc::kPaletteBytes, dac);
}

// quazmor.pcx: a 256-colour PCX of 320 x 200, decoded as the demo does (the
// run-length data from byte 128, the palette after the marker at the end).
bool DemoShot() {
  std::vector<uint8_t> file = ReadFile("quazmor.pcx");
  if (file.size() < 128 + 769 || file[file.size() - 769] != 12) return true;
  std::vector<uint8_t> page;
  page.reserve(pc::kPageBytes);
  for (size_t i = 128; i < file.size() - 769 && page.size() < static_cast<size_t>(pc::kPageBytes);
       ++i) {
    uint8_t b = file[i];
    int n = 1;
    if (b >= 0xC0) {
      n = b & 0x3F;
      if (n == 0) continue;  // an empty run: the next byte is a code of its own
      if (++i >= file.size() - 769) break;
      b = file[i];
    }
    page.insert(page.end(), static_cast<size_t>(n), b);
  }
  page.resize(pc::kPageBytes);
  uint8_t six[pc::kPaletteBytes];
  for (int k = 0; k < pc::kPaletteBytes; ++k)
    six[k] = file[file.size() - pc::kPaletteBytes + k] >> 2;
  pc::Dac dac;
  dac.Load(six);
  return WriteGfx("wavedemo", page.data(), dac);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zenth_shots OUT_DIR\n");
    return 2;
  }
  g_out = std::filesystem::absolute(argv[1]).string();
  bool ok = true;
  ok &= Shot("title", "", [] {
    zenth::TitleScreen();
    zenth::PausePrompt();
  });
  ok &= Shot("menu", "\r", [] { zenth::MainMenu(); });
  ok &= Shot("info", "", [] {
    zenth::InfoScreen();
    zenth::PausePrompt();
  });
  {
    // The form opens ARTIST.APP: in a directory of its own, so that neither
    // the pack folder nor the output keeps the record the shot breaks off.
    char scratch[] = "/tmp/zenth-shots-XXXXXX";
    if (mkdtemp(scratch) == nullptr) return 1;
    const auto home = std::filesystem::current_path();
    std::filesystem::current_path(scratch);
    ok &= Shot("artist", "zero cool\rdade\r", [] { zenth::RunArtistForm(); });
    std::filesystem::current_path(home);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
  }
  ok &= Shot("exit", "", [] { zenth::ExitScreen(); });
  ok &= LogoShot();
  ok &= DemoShot();
  return ok ? 0 : 1;
}
