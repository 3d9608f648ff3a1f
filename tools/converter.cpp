/*
 * Turns a converter's argv into a ConverterLine, the PNG it names into a quantised picture, and
 * the finished bytes into the output file. The tool has to call ParseConverterLine first and go on
 * only on nullopt, since Convert and WriteOutput index names[0] and names[1] without checking.
 * Each step prints its own error, so the caller has only to return the code.
 */
#include "tools/converter.h"

#include <cstdio>
#include <cstdlib>

#include "tools/art_file.h"

#ifndef ZENTH_VERSION
#define ZENTH_VERSION "0"
#endif

namespace art {

int LineMistake(const char* tool, const std::string& what) {
  std::fprintf(stderr, "%s: %s (%s --help tells more)\n", tool, what.c_str(), tool);
  return 2;
}

std::optional<int> ParseConverterLine(int argc, char** argv, ConverterLine& line,
                                      const OwnOption& own) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Holds i by reference: taking a value moves the loop on, so it is not read again as an option
    // or file name. A tool's own options advance the same loop through it.
    const OptionValue value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(line.help, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("%s (zenth pack) %s, libimagequant %s\n", line.tool, ZENTH_VERSION,
                  QuantiserVersion().c_str());
      return 0;
    } else if (a == "--dither") {
      char* end = nullptr;
      // The comma stores the number, then tests what follows it: "0.5x" stops at x and is a
      // mistake. The range is tested negated so that "nan" fails too.
      if (!value(v) || (line.dither = std::strtof(v.c_str(), &end), *end) || v.empty() ||
          !(line.dither >= 0 && line.dither <= 1))
        return LineMistake(line.tool, "--dither: expected a level from 0 to 1");
    } else if (a == "--fit") {
      if (!value(v) || !ParseFit(v, &line.fit))
        return LineMistake(line.tool, "--fit: expected cover, contain or stretch");
    } else if (std::optional<std::string> mistake = own(a, value)) {
      if (!mistake->empty()) return LineMistake(line.tool, *mistake);
    } else if (a.size() > 1 && a[0] == '-') {
      return LineMistake(line.tool, "unknown option " + a);
    } else {
      // A lone "-" gets here as well and counts as a file name.
      line.names.push_back(a);
    }
  }
  if (line.names.size() != 2)
    return LineMistake(line.tool,
                       line.names.size() < 2 ? "a file name is missing" : "too many file names");
  return std::nullopt;
}

int Convert(const ConverterLine& line, int colours, const std::vector<uint8_t>& fixed,
            Converted& out) {
  std::string error;
  if (!ReadPng(line.names[0], out.in, &error)) {
    std::fprintf(stderr, "%s: %s\n", line.tool, error.c_str());
    return 1;
  }
  out.fitted = FitToScreen(out.in, line.fit);
  if (!Quantise(out.fitted, colours, line.dither, fixed, out.q, &error)) {
    std::fprintf(stderr, "%s: %s: %s\n", line.tool, line.names[0].c_str(), error.c_str());
    return 3;
  }
  return 0;
}

int WriteOutput(const ConverterLine& line, const std::vector<uint8_t>& data) {
  if (!WriteWholeFile(line.names[1], data.data(), data.size())) {
    std::fprintf(stderr, "%s: cannot write %s\n", line.tool, line.names[1].c_str());
    return 1;
  }
  return 0;
}

}  // namespace art
