// Renders ZENTHAPP's screens, drawn headless by the program's own code, to
// PNG files for the README: zenth_shots OUT_DIR (run in the pack folder, it
// also renders the logo file zenth.v through its palette).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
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
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  pc::RenderTextScreen(pc::M().text, rgb, w, h);
  std::string path = g_out + "/" + name + ".png";
  if (!pc::WritePng(path, w, h, rgb)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// zenth.v: a palette block of 6-bit components, then a screen page.
bool LogoShot() {
  std::ifstream in("zenth.v", std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (bytes.size() < pc::kPaletteBytes + pc::kPageBytes)
    return true;  // not in a pack folder: nothing to show
  pc::Dac dac;
  dac.Load(bytes.data());
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  pc::RenderGfxScreen(bytes.data() + pc::kPaletteBytes, dac, rgb, w, h);
  return static_cast<bool>(pc::WritePng(g_out + "/logoview.png", w, h, rgb));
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
  return ok ? 0 : 1;
}
