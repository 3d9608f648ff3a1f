// ansirender on 1 MB of ANSI art, the goal being the whole picture in under
// a second, beside the renderer the pack had before (the console driver on
// the 80 x 25 text screen, the last screen rendered and written as an RGB
// PNG) on the same file. The art is made here, deterministically: rows of
// 80 cells as editors save them, colour changes every few cells, blocks,
// shades, line pieces and letters, cursor moves over gaps, half of the rows
// ended by CR LF and half filled to column 80.
//
// ansirender runs as the program a user starts (fork and exec, reading the
// file, writing the PNG); the earlier renderer's steps run in this process.
// Each is run several times, interleaved, and the best time is printed (on
// a shared machine other work only ever adds time).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/ansi_driver.h"
#include "platform/png.h"
#include "platform/render.h"
#include "platform/text_screen.h"

namespace {

constexpr size_t kArtBytes = 1 << 20;
constexpr int kRuns = 5;
constexpr double kGoalSeconds = 1.0;

std::string MakeArt() {
  std::mt19937 rng(7);
  const uint8_t glyphs[] = {0xDB, 0xDC, 0xDF, 0xB0, 0xB1, 0xB2, ' ', 0xC4, 0xCD, 0xBA, 'a', 'z'};
  std::string out = "\x1B[0m\x1B[2J";
  int rows = 0;
  while (out.size() < kArtBytes) {
    for (int col = 0; col < 80;) {
      const int n = std::min(80 - col, 1 + static_cast<int>(rng() % 8));
      if (rng() % 5 == 0) {
        out += "\x1B[" + std::to_string(n) + "C";
      } else {
        out += "\x1B[";
        if (rng() % 2) out += "0;";
        if (rng() % 2) out += "1;";
        out += std::to_string(30 + rng() % 8) + ";" + std::to_string(40 + rng() % 8) + "m";
        out.append(static_cast<size_t>(n), static_cast<char>(glyphs[rng() % std::size(glyphs)]));
      }
      col += n;
    }
    if (rng() % 2) out += "\r\n";
    ++rows;
  }
  out.resize(kArtBytes);
  return out;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The program, as a user runs it: its exit code and wall-clock time.
double RunProgram(const std::vector<std::string>& argv, int* code) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  return Seconds(start);
}

// What the pack rendered before: the file through the driver onto the text
// screen, the last screen as an RGB PNG (read, drawn, written, as the tool did).
double EarlierRenderer(const std::string& path, const std::string& png) {
  const auto start = std::chrono::steady_clock::now();
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pc::TextScreen screen;
  pc::AnsiDriver driver(screen);
  driver.Write(bytes);
  std::vector<uint8_t> rgb;
  int w = 0, h = 0;
  pc::RenderTextScreen(screen, rgb, w, h, pc::CellWidth::kNine);
  if (!pc::WritePng(png, w, h, rgb)) std::exit(1);
  return Seconds(start);
}

// Width and height of a PNG, from its header.
std::pair<uint32_t, uint32_t> PngSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  uint8_t head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  auto be = [&](int at) {
    return static_cast<uint32_t>(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 |
           head[at + 3];
  };
  return {be(16), be(20)};
}

}  // namespace

int main() {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("ansirender-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string art = (dir / "art.ans").string();
  const std::string ours = (dir / "whole.png").string(), earlier = (dir / "last.png").string();
  { std::ofstream(art, std::ios::binary) << MakeArt(); }
  std::vector<double> t_ours, t_earlier;
  for (int i = 0; i < kRuns; ++i) {
    int code = 0;
    t_ours.push_back(RunProgram({ANSIRENDER, art, ours}, &code));
    if (code != 0) {
      std::fprintf(stderr, "ansirender ended with %d\n", code);
      return 1;
    }
    t_earlier.push_back(EarlierRenderer(art, earlier));
  }
  const double best = *std::min_element(t_ours.begin(), t_ours.end());
  const double best_earlier = *std::min_element(t_earlier.begin(), t_earlier.end());
  const auto [w, h] = PngSize(ours);
  const auto [ew, eh] = PngSize(earlier);
  std::printf("ansirender on %zu bytes of ANSI art (best of %d runs)\n\n", kArtBytes, kRuns);
  std::printf("%-26s %24s %28s\n", "", "ansirender, whole picture", "before: the last screen");
  std::printf("%-26s %17u x %-6u %21u x %-6u\n", "picture", w, h, ew, eh);
  std::printf("%-26s %24.3f %28.3f\n", "seconds", best, best_earlier);
  std::printf("%-26s %24.1f %28.1f\n", "million pixels a second",
              w * static_cast<double>(h) / best / 1e6,
              ew * static_cast<double>(eh) / best_earlier / 1e6);
  std::printf("%-26s %24s\n", "goal: under 1 s", best < kGoalSeconds ? "met" : "MISSED");
  std::filesystem::remove_all(dir);
  return 0;
}
