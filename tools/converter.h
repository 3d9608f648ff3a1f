// What the picture converters (png2pcx, png2logo) do alike: their command
// line's common part (--help, --version, --dither, --fit, the two file
// names), reading the PNG, fitting it to the screen and making its palette,
// and writing the file made as a whole.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/image.h"
#include "tools/quantise.h"

namespace art {

struct ConverterLine {
  const char* tool;  // the name in messages
  const char* help;  // what --help prints
  float dither;      // the default, then as --dither set it
  Fit fit = Fit::kCover;
  std::vector<std::string> names;  // IN.png OUT
};

// Reads the option's value into v: false when there is none.
using OptionValue = std::function<bool(std::string& v)>;
// A tool's own option: nullopt when it is not one, "" when it is taken,
// else the mistake to report.
using OwnOption =
    std::function<std::optional<std::string>(const std::string& option, const OptionValue& value)>;

// A mistake on the command line: one line to standard error; answers 2.
int LineMistake(const char* tool, const std::string& what);

// Reads argv[1...]: nullopt to convert, else the exit code to end with
// (help or version printed, 0; a mistake, 2).
std::optional<int> ParseConverterLine(int argc, char** argv, ConverterLine& line,
                                      const OwnOption& own);

struct Converted {
  RgbImage in;      // the PNG as read
  RgbImage fitted;  // on the 320 x 200 screen
  Quantised q;
};

// Reads names[0], fits it and makes its palette of up to colours (fixed:
// as for Quantise): 0, else the exit code with the reason printed (1 the
// file cannot be read, 3 the picture cannot be converted).
int Convert(const ConverterLine& line, int colours, const std::vector<uint8_t>& fixed,
            Converted& out);

// Writes data as names[1] (through NAME.part, renamed over it): 0, else 1
// with the reason printed.
int WriteOutput(const ConverterLine& line, const std::vector<uint8_t>& data);

}  // namespace art
