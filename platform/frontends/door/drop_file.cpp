#include "platform/frontends/door/drop_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

namespace pc::door {
namespace {

constexpr size_t kDoor32Lines = 11;
constexpr size_t kDoorSysLines = 19;
// Lines counted from 1, as the formats count them.
constexpr size_t kDoor32CommType = 1, kDoor32Handle = 2, kDoor32RealName = 6, kDoor32Alias = 7,
                 kDoor32Minutes = 9, kDoor32Node = 11;
constexpr size_t kDoorSysNode = 4, kDoorSysName = 10, kDoorSysSeconds = 18, kDoorSysMinutes = 19,
                 kDoorSysAlias = 36;

// A week: more time left than any board gives a call.
constexpr int64_t kMaxMinutes = 7 * 24 * 60;
constexpr int64_t kMaxNode = 65535;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The file's lines without their line ends (CR LF or LF).
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // A line end at the end of the file adds no empty line: "a\nb\n" gives two lines, "a\n\nb"
    // three.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string LineClause(size_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// A whole decimal number 0..max on the line, or nothing.
std::optional<int64_t> Number(std::string_view field, int64_t max) {
  field = Trim(field);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first byte that is no digit, so "12x" fails on end; a number too big
  // for int64_t fails on ec. A blank field is refused here too.
  if (field.empty() || ec != std::errc() || end != field.data() + field.size() || value < 0 ||
      value > max)
    return std::nullopt;
  return value;
}

class Reader {
 public:
  explicit Reader(std::string_view text) : lines_(Lines(text)) {}
  size_t count() const { return lines_.size(); }
  // n counts from 1 and must not be 0. A line past the end reads as blank, which the number and
  // handle checks then refuse.
  std::string_view Line(size_t n) const { return n <= lines_.size() ? lines_[n - 1] : ""; }

  // The number on line n, or the fault in fault_.
  std::optional<int64_t> NumberAt(size_t n, int64_t max, const char* what) {
    std::optional<int64_t> v = Number(Line(n), max);
    // A success leaves an earlier fault in place, so fault() means something only right after a
    // call that returned nothing.
    if (!v)
      fault_ = LineClause(n, std::string(what) + " \"" + std::string(Trim(Line(n))) +
                                 "\" is not a number from 0 to " + std::to_string(max));
    return v;
  }
  const std::string& fault() const { return fault_; }

 private:
  std::vector<std::string_view> lines_;
  std::string fault_;
};

// The handle from the first line of the two that is not blank; the fault
// when it cannot name a caller's folder.
std::optional<std::string> CheckHandle(const Reader& r, size_t line, size_t fallback,
                                       std::string& fault) {
  std::string_view handle = Trim(r.Line(line));
  // A fallback of 0 means there is no second line. line itself is changed so that later faults
  // name the line the handle really came from.
  if (handle.empty() && fallback != 0) {
    line = fallback;
    handle = Trim(r.Line(line));
  }
  if (handle.empty()) {
    fault = LineClause(line, "no handle for the caller");
    return std::nullopt;
  }
  if (handle.size() > kMaxHandle) {
    fault = LineClause(line, "the handle is longer than " + std::to_string(kMaxHandle) + " bytes");
    return std::nullopt;
  }
  for (char c : handle) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') {
      fault = LineClause(line, "the handle " + Printable(handle) + " holds a path character '" +
                                   std::string(1, c) + "'");
      return std::nullopt;
    }
    // Bytes from 128 up pass, so code page letters may stand in a handle; CallerFolderName escapes
    // them.
    if (b < 0x20 || b == 0x7F) {
      fault = LineClause(line, "the handle " + Printable(handle) + " holds a control character");
      return std::nullopt;
    }
  }
  return std::string(handle);
}

HostResult<DropFile> ParseDoor32(const Reader& in) {
  // A copy, because NumberAt records its fault in the reader and in is const. The copied views
  // still point into the same text.
  Reader r = in;
  if (r.count() < kDoor32Lines)
    return Refusal{"has " + std::to_string(r.count()) + " lines; DOOR32.SYS has " +
                   std::to_string(kDoor32Lines)};
  DropFile drop;
  drop.format = DropFormat::kDoor32;
  std::optional<int64_t> comm = r.NumberAt(kDoor32CommType, 2, "comm type");
  if (!comm) return Refusal{r.fault()};
  if (*comm == 1)
    return Refusal{LineClause(kDoor32CommType,
                              "comm type 1 (serial) is not supported; ZENTHAPP takes 0 (standard "
                              "input and output) or 2 (an inherited socket)")};
  if (*comm == 2) {
    std::optional<int64_t> fd = r.NumberAt(kDoor32Handle, INT_MAX, "socket handle");
    if (!fd) return Refusal{r.fault()};
    drop.link = Link::kSocket;
    drop.socket = static_cast<int>(*fd);
  }
  std::string fault;
  std::optional<std::string> handle = CheckHandle(r, kDoor32Alias, kDoor32RealName, fault);
  if (!handle) return Refusal{fault};
  drop.handle = std::move(*handle);
  std::optional<int64_t> minutes = r.NumberAt(kDoor32Minutes, kMaxMinutes, "time left");
  if (!minutes) return Refusal{r.fault()};
  // The limit on minutes keeps this small: 10080 minutes become 604800 seconds.
  drop.seconds_left = *minutes * 60;
  std::optional<int64_t> node = r.NumberAt(kDoor32Node, kMaxNode, "node number");
  if (!node) return Refusal{r.fault()};
  drop.node = static_cast<int>(*node);
  return drop;
}

HostResult<DropFile> ParseDoorSys(const Reader& in) {
  Reader r = in;
  if (r.count() < kDoorSysLines)
    return Refusal{"has " + std::to_string(r.count()) + " lines; DOOR.SYS has at least " +
                   std::to_string(kDoorSysLines)};
  DropFile drop;
  drop.format = DropFormat::kDoorSys;
  std::optional<int64_t> node = r.NumberAt(kDoorSysNode, kMaxNode, "node number");
  if (!node) return Refusal{r.fault()};
  drop.node = static_cast<int>(*node);
  std::string fault;
  // The alias where the file is long enough to have it, else the name.
  std::optional<std::string> handle =
      r.count() >= kDoorSysAlias && !Trim(r.Line(kDoorSysAlias)).empty()
          ? CheckHandle(r, kDoorSysAlias, 0, fault)
          : CheckHandle(r, kDoorSysName, 0, fault);
  if (!handle) return Refusal{fault};
  drop.handle = std::move(*handle);
  // Number rather than NumberAt, since a bad seconds line is no fault: the minutes on the next
  // line are used instead. A 0 is a valid number, so it stands and the minutes are not read.
  if (std::optional<int64_t> seconds = Number(r.Line(kDoorSysSeconds), kMaxMinutes * 60)) {
    drop.seconds_left = *seconds;
  } else {
    std::optional<int64_t> minutes = r.NumberAt(kDoorSysMinutes, kMaxMinutes, "time left");
    if (!minutes) return Refusal{r.fault()};
    drop.seconds_left = *minutes * 60;
  }
  return drop;
}

// DOOR.SYS begins with the caller's port, "COM0:" for a local call.
bool IsDoorSys(std::string_view first) {
  // "COM0:" and "com1:" pass, but "Com1:" does not, and such a file is parsed as DOOR32.SYS.
  first = Trim(first);
  return first.size() >= 4 && (first.substr(0, 3) == "COM" || first.substr(0, 3) == "com") &&
         first.back() == ':';
}

// DOS and Windows keep these names for devices in either case. COM and LPT count only with one
// digit from 1 to 9, so "COM0" and "COM10" are ordinary names.
bool IsDosDevice(std::string_view stem) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  std::string s;
  for (char c : stem) s += upper(c);
  for (const char* name : {"CON", "PRN", "AUX", "NUL"})
    if (s == name) return true;
  return s.size() == 4 && (s.starts_with("COM") || s.starts_with("LPT")) && s[3] >= '1' &&
         s[3] <= '9';
}

}  // namespace

HostResult<DropFile> ParseDropFile(std::string_view text) {
  if (text.empty()) return Refusal{"is empty"};
  Reader r(text);
  return IsDoorSys(r.Line(1)) ? ParseDoorSys(r) : ParseDoor32(r);
}

HostResult<DropFile> ReadDropFile(const std::string& path) {
  // Not blocking on a FIFO of that name; not following into a device.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return Refusal{std::string("cannot be read (") + std::strerror(errno) + ")"};
  struct stat st {};
  std::string text;
  std::string fault;
  // Asked of the open descriptor and not the path, so the file checked is the one that is read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fault = "is not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > kMaxDropFileBytes) {
    fault = "is longer than " + std::to_string(kMaxDropFileBytes / 1024) + " KB";
  } else {
    std::array<char, 4096> buf;
    for (;;) {
      ssize_t n = read(fd, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        fault = std::string("cannot be read (") + std::strerror(errno) + ")";
        break;
      }
      if (n == 0) break;
      text.append(buf.data(), static_cast<size_t>(n));
      // Checked again while reading, because the file may have grown since fstat gave its size.
      if (text.size() > kMaxDropFileBytes) {
        fault = "is longer than " + std::to_string(kMaxDropFileBytes / 1024) + " KB";
        break;
      }
    }
  }
  // Faults are gathered in fault instead of returned from the loop, so that each way out of the
  // reading comes through this close.
  close(fd);
  if (!fault.empty()) return Refusal{fault};

  HostResult<DropFile> parsed = ParseDropFile(text);
  if (!parsed) return parsed;
  DropFile drop = std::move(parsed).value();
  if (drop.link == Link::kSocket) {
    struct stat sst {};
    const std::string handle = "socket handle " + std::to_string(drop.socket);
    // The number is only the file's word for it; this asks whether the descriptor exists in this
    // process.
    if (fstat(drop.socket, &sst) != 0)
      return Refusal{LineClause(
          kDoor32Handle, handle + " is not open in ZENTHAPP (" + std::strerror(errno) + ")")};
    if (!S_ISSOCK(sst.st_mode))
      return Refusal{LineClause(kDoor32Handle, handle + " is not a socket")};
  }
  return drop;
}

// Different handles give different names, because '%' is itself escaped: "Joe Doe" becomes
// "Joe%20Doe", and a handle "Joe%20Doe" becomes "Joe%2520Doe". A name can grow to three times the
// handle's length.
std::string CallerFolderName(std::string_view handle) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const size_t dot = handle.find('.');
  // Only the part before the first dot counts, as DOS ignores an extension on a device name.
  // Escaping the first byte is enough to break the match: "NUL.x" becomes "%4EUL.x".
  const bool device = IsDosDevice(handle.substr(0, dot));
  std::string name;
  for (size_t i = 0; i < handle.size(); ++i) {
    const auto b = static_cast<unsigned char>(handle[i]);
    const bool word = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                      b == '-' || b == '_';
    // A dot at either end is escaped, so ".." becomes "%2E%2E" and cannot name the parent folder;
    // "a.b" stays as it is.
    const bool inner_dot = b == '.' && i != 0 && i + 1 != handle.size();
    if ((word || inner_dot) && !(device && i == 0)) {
      name += static_cast<char>(b);
    } else {
      name += '%';
      name += kHex[b >> 4];
      name += kHex[b & 15];
    }
  }
  return name;
}

std::string Printable(std::string_view bytes) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "\"";
  for (char c : bytes) {
    // Unsigned, so that a byte from 128 up gives a shift result within kHex: 0x82 comes out as
    // \x82. Quotes and backslashes are escaped as well, which keeps the end of the quoted text
    // clear, and a line feed cannot split the log line.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  return out + "\"";
}

}  // namespace pc::door
