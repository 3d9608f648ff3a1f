// Reading the board's drop files: the two formats, what each field gives,
// every fault a drop file can have, and the caller's folder name.
#include "platform/frontends/door/drop_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace pc::door {
namespace {

// A DOOR32.SYS with the given lines changed (1-based) and its line end.
std::string Door32(std::map<int, std::string> changes = {}, const char* eol = "\r\n",
                   int lines = 11) {
  // Neighbouring fields hold different values (8 is 30, 9 is 45, 10 is 1, 11 is 3), so a parser
  // that reads the wrong line gives a wrong result here.
  std::vector<std::string> l = {"2",     "7",  "38400", "Board 1.0", "12", "Quill Real",
                                "Quill", "30", "45",    "1",         "3"};
  // Cuts the file short or pads it with "extra" before the changes go in. A change to a line that
  // was cut off makes at() throw, so a mistaken case cannot pass unnoticed.
  l.resize(static_cast<size_t>(lines), "extra");
  for (auto& [n, text] : changes) l.at(static_cast<size_t>(n - 1)) = text;
  std::string s;
  // The last line gets its line end too; the case without one cuts two bytes off the finished
  // text.
  for (const std::string& line : l) s += line + eol;
  return s;
}

// A DOOR.SYS of 52 lines (or fewer), lines changed as given.
std::string DoorSys(std::map<int, std::string> changes = {}, int lines = 52) {
  std::vector<std::string> l(52, "0");
  l[0] = "COM0:";
  l[3] = "4";           // node
  l[9] = "Quill Real";  // name
  l[17] = "1800";       // seconds left
  l[18] = "30";         // minutes left
  l[35] = "Quill";      // alias
  l.resize(static_cast<size_t>(lines));
  for (auto& [n, text] : changes) l.at(static_cast<size_t>(n - 1)) = text;
  std::string s;
  for (const std::string& line : l) s += line + "\r\n";
  return s;
}

TEST(DropFile, Door32GivesTheSocketTheHandleTheNodeAndTheTime) {
  HostResult<DropFile> r = ParseDropFile(Door32());
  ASSERT_TRUE(r) << r.why();
  DropFile d = std::move(r).value();
  EXPECT_EQ(d.format, DropFormat::kDoor32);
  EXPECT_EQ(d.link, Link::kSocket);
  EXPECT_EQ(d.socket, 7);
  EXPECT_EQ(d.handle, "Quill");
  EXPECT_EQ(d.node, 3);
  EXPECT_EQ(d.seconds_left, 45 * 60);
}

TEST(DropFile, Door32VariantsThatAreFine) {
  struct Case {
    const char* name;
    std::string text;
    Link link;
    std::string handle;
  } cases[] = {
      {"local call", Door32({{1, "0"}, {2, "0"}}), Link::kStdio, "Quill"},
      {"local call, any handle line", Door32({{1, "0"}, {2, "-"}}), Link::kStdio, "Quill"},
      {"line feeds only", Door32({}, "\n"), Link::kSocket, "Quill"},
      {"no line end at the end", Door32().substr(0, Door32().size() - 2), Link::kSocket, "Quill"},
      {"blanks around the fields", Door32({{1, " 2 "}, {7, "  Quill  "}, {9, "45 "}}),
       Link::kSocket, "Quill"},
      {"no alias: the real name", Door32({{7, ""}}), Link::kSocket, "Quill Real"},
      {"lines past the eleventh", Door32({}, "\r\n", 14), Link::kSocket, "Quill"},
      {"code page 437 letters",
       Door32({{7,
                "\xA5"
                "and\xA3"}}),
       Link::kSocket,
       "\xA5"
       "and\xA3"},
  };
  for (const Case& c : cases) {
    HostResult<DropFile> r = ParseDropFile(c.text);
    ASSERT_TRUE(r) << c.name << ": " << r.why();
    DropFile d = std::move(r).value();
    EXPECT_EQ(d.link, c.link) << c.name;
    EXPECT_EQ(d.handle, c.handle) << c.name;
  }
}

TEST(DropFile, DoorSysGivesTheAliasTheNodeAndTheSeconds) {
  HostResult<DropFile> r = ParseDropFile(DoorSys());
  ASSERT_TRUE(r) << r.why();
  DropFile d = std::move(r).value();
  EXPECT_EQ(d.format, DropFormat::kDoorSys);
  EXPECT_EQ(d.link, Link::kStdio);
  EXPECT_EQ(d.handle, "Quill");
  EXPECT_EQ(d.node, 4);
  EXPECT_EQ(d.seconds_left, 1800);

  // The short form of 31 lines has no alias: the name.
  r = ParseDropFile(DoorSys({}, 31));
  ASSERT_TRUE(r) << r.why();
  EXPECT_EQ(std::move(r).value().handle, "Quill Real");
  // An empty alias: the name.
  r = ParseDropFile(DoorSys({{36, " "}}));
  ASSERT_TRUE(r) << r.why();
  EXPECT_EQ(std::move(r).value().handle, "Quill Real");
  // No seconds: the minutes.
  r = ParseDropFile(DoorSys({{18, ""}, {19, "2"}}));
  ASSERT_TRUE(r) << r.why();
  EXPECT_EQ(std::move(r).value().seconds_left, 120);
}

TEST(DropFile, EveryFaultIsOneClauseNamingItsLine) {
  struct Case {
    const char* name;
    std::string text;
    std::string clause;
  } cases[] = {
      {"empty", "", "is empty"},
      {"short DOOR32.SYS", Door32({}, "\r\n", 5), "has 5 lines; DOOR32.SYS has 11"},
      {"short DOOR.SYS", DoorSys({}, 10), "has 10 lines; DOOR.SYS has at least 19"},
      {"comm type no number", Door32({{1, "telnet"}}),
       "line 1: comm type \"telnet\" is not a number from 0 to 2"},
      {"comm type 3", Door32({{1, "3"}}), "line 1: comm type \"3\" is not a number from 0 to 2"},
      {"serial", Door32({{1, "1"}}), "line 1: comm type 1 (serial) is not supported"},
      {"socket no number", Door32({{2, "sock"}}), "line 2: socket handle \"sock\" is not a number"},
      {"socket negative", Door32({{2, "-1"}}), "line 2: socket handle \"-1\" is not a number"},
      {"handle climbing up", Door32({{7, "../../etc"}}),
       "line 7: the handle \"../../etc\" holds a path character '/'"},
      {"handle with a backslash", Door32({{7, "a\\b"}}),
       "line 7: the handle \"a\\x5Cb\" holds a path character '\\'"},
      {"handle with ESC", Door32({{7, "x\x1b[2J"}}),
       "line 7: the handle \"x\\x1B[2J\" holds a control character"},
      {"real name with a slash", Door32({{6, "a/b"}, {7, ""}}), "line 6: the handle"},
      {"no handle at all", Door32({{6, " "}, {7, ""}}), "line 6: no handle for the caller"},
      {"handle too long", Door32({{7, std::string(81, 'q')}}),
       "line 7: the handle is longer than 80 bytes"},
      {"time left negative", Door32({{9, "-5"}}), "line 9: time left \"-5\" is not a number"},
      {"time left text", Door32({{9, "lots"}}), "line 9: time left \"lots\" is not a number"},
      {"node no number", Door32({{11, "n1"}}), "line 11: node number \"n1\" is not a number"},
      {"DOOR.SYS node", DoorSys({{4, ""}}), "line 4: node number \"\" is not a number"},
      {"DOOR.SYS no time", DoorSys({{18, "x"}, {19, "y"}}), "line 19: time left \"y\""},
      {"DOOR.SYS alias with a slash", DoorSys({{36, "../x"}}), "line 36: the handle"},
  };
  for (const Case& c : cases) {
    HostResult<DropFile> r = ParseDropFile(c.text);
    ASSERT_FALSE(r) << c.name;
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(r.why().rfind(c.clause, 0), 0u) << c.name << ": " << r.why();
    // The clause goes into a one-line log entry, so a line end in it would break the entry in two.
    EXPECT_EQ(r.why().find('\n'), std::string::npos) << c.name;
  }
}

class DropFileOnDisk : public testing::Test {
 protected:
  // Binary mode keeps the CR LF pairs as given. The stream is a temporary that closes at the end
  // of its statement, so the whole text is on disk before the path is handed back.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = scratch_.PathOf(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  pc::test::ScratchDir scratch_{"zenth-drop-file"};
  // Declared after scratch_ because members are initialised in that order and this one reads it.
  const std::string dir_ = scratch_.str();
};

TEST_F(DropFileOnDisk, FilesThatAreNoDropFiles) {
  // EXPECT_FALSE and not ASSERT_FALSE: the ASSERT macros return without a value, which a lambda
  // returning a string does not allow.
  auto why = [](const std::string& path) {
    HostResult<DropFile> r = ReadDropFile(path);
    EXPECT_FALSE(r) << path;
    return r.why();
  };
  EXPECT_EQ(why(dir_ + "/DOOR32.SYS"), "cannot be read (No such file or directory)");
  EXPECT_EQ(why(dir_), "is not a regular file");
  const std::string fifo = dir_ + "/fifo";
  // Opening a FIFO for reading normally blocks until someone opens it for writing, so a reader
  // that opens first and checks the type later would hang this test instead of failing it.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(why(fifo), "is not a regular file");  // and no wait for a writer
  // One byte over the limit, 65537 in all, is the smallest file that must be refused for its size.
  EXPECT_EQ(why(Write("big", std::string(kMaxDropFileBytes + 1, '1'))), "is longer than 64 KB");
  EXPECT_EQ(why(Write("short", "2\r\n5\r\n")), "has 2 lines; DOOR32.SYS has 11");
}

// ParseDropFile accepts any number as a socket; only ReadDropFile asks the system about it. So
// these cases use real descriptors of the test process: a socket, an open directory and a number
// already closed.
TEST_F(DropFileOnDisk, TheSocketMustBeAnOpenSocket) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  HostResult<DropFile> r = ReadDropFile(Write("ok", Door32({{2, std::to_string(pair[0])}})));
  ASSERT_TRUE(r) << r.why();
  EXPECT_EQ(std::move(r).value().socket, pair[0]);

  // A directory's descriptor is open but no socket, which sets "is not a socket" apart from "is
  // not open".
  const int file = open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(file, 0);
  r = ReadDropFile(Write("file", Door32({{2, std::to_string(file)}})));
  EXPECT_EQ(r.why(), "line 2: socket handle " + std::to_string(file) + " is not a socket");

  // The number just freed is likely to be the next one the system hands out, so ReadDropFile's own
  // open of the drop file may get it. The clause expected below then holds only if that file is
  // closed again before the descriptor is checked.
  const int closed = pair[1];
  close(closed);
  r = ReadDropFile(Write("closed", Door32({{2, std::to_string(closed)}})));
  EXPECT_EQ(r.why(), "line 2: socket handle " + std::to_string(closed) +
                         " is not open in ZENTHAPP (Bad file descriptor)");
  // A local call does not look at line 2.
  r = ReadDropFile(Write("local", Door32({{1, "0"}, {2, std::to_string(closed)}})));
  EXPECT_TRUE(r) << r.why();
  close(file);
  close(pair[0]);
}

TEST(CallerFolderName, MakesOneSafeNameOfEachHandle) {
  // In "../../etc" the first dot becomes %2E, the second stays because it is neither first nor
  // last, and each slash becomes %2F. ".." loses both dots, one being first and the other last.
  // COM10 and CONSOLE stay, as a device name counts only alone or before a dot. "%41" becomes
  // "%2541", so it cannot be mistaken for an escaped "A".
  const std::pair<std::string, std::string> cases[] = {
      {"Quill", "Quill"},
      {"quill_2-x", "quill_2-x"},
      {"Dr. Who", "Dr.%20Who"},
      {"../../etc", "%2E.%2F..%2Fetc"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {".hidden", "%2Ehidden"},
      {"end.", "end%2E"},
      {"CON", "%43ON"},
      {"con.txt", "%63on.txt"},
      {"Nul", "%4Eul"},
      {"COM1", "%43OM1"},
      {"lpt9.app", "%6Cpt9.app"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"COM0", "COM0"},
      {"100%", "100%25"},
      {"%41", "%2541"},
      {"a:b*c?", "a%3Ab%2Ac%3F"},
      {"\xA5"
       "and\xA3",
       "%A5and%A3"},
  };
  for (const auto& [handle, name] : cases) EXPECT_EQ(CallerFolderName(handle), name) << handle;
}

// Reads a folder name back to its handle; nothing when it is no name
// CallerFolderName can make.
std::optional<std::string> HandleOf(const std::string& name) {
  // The inverse of CallerFolderName, written apart from it: if every name reads back to its own
  // handle, no two handles can share a name.
  std::string handle;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      handle += name[i];
      continue;
    }
    // Fewer than two characters follow the '%', so the triple is cut off. In "ab%4" i is 2 and the
    // size 4, so 4 >= 4 ends it.
    if (i + 2 >= name.size()) return std::nullopt;
    // stoi throws when the first character is no hexadecimal digit, which also fails the test. The
    // cast brings bytes above 127 back to the char the handle held: "A5" is 165 and becomes
    // '\xA5'.
    handle += static_cast<char>(std::stoi(name.substr(i + 1, 2), nullptr, 16));
    // Skips the two digits; the loop's own step passes the '%'.
    i += 2;
  }
  return handle;
}

TEST(CallerFolderName, TwoHandlesNeverShareAFolder) {
  // Handles from the bytes that matter most: the ones kept, the dot, the
  // escape itself, the letters of the device names, blanks and high bytes.
  const std::string alphabet = std::string("aAcCoOnNlLpPtTuUxX0129._-% /:") + "\x80\xA5\xFF";
  // A fixed seed gives the same handles on each run, so a failure can be repeated.
  std::mt19937 rng(19);
  std::map<std::string, std::string> seen;  // name -> handle
  for (int i = 0; i < 50000; ++i) {
    std::string handle;
    // One to eight bytes: short enough that device names such as CON and COM1 turn up, alone or
    // before a dot.
    const int len = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < len; ++k) handle += alphabet[rng() % alphabet.size()];
    const std::string name = CallerFolderName(handle);
    // An empty optional equals no string, so a name with a broken triple fails here as well.
    ASSERT_EQ(HandleOf(name), handle) << name;
    // emplace leaves an existing entry alone, so when fresh is false it->second is the handle that
    // made this name first. Short handles do come up again, so a repeated name is a fault only if
    // the handles differ.
    auto [it, fresh] = seen.emplace(name, handle);
    ASSERT_TRUE(fresh || it->second == handle) << handle << " and " << it->second << ": " << name;
    // One file name, on any disk.
    ASSERT_FALSE(name.empty());
    // Eight bytes give at most 24 here; the case that comes near the limit is the one after the
    // loop, where 80 blanks become 240 characters.
    ASSERT_LE(name.size(), 255u);
    ASSERT_NE(name, ".");
    ASSERT_NE(name, "..");
    ASSERT_NE(name.front(), '.');
    ASSERT_NE(name.back(), '.');
    // The names use only these characters, so blanks, slashes, colons and high bytes must all have
    // been escaped.
    ASSERT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "0123456789._-%"),
              std::string::npos)
        << name;
  }
  // The longest handle stays a file name.
  EXPECT_LE(CallerFolderName(std::string(kMaxHandle, ' ')).size(), 255u);
}

TEST(Printable, QuotesAndEscapesWhatALogCannotShow) {
  EXPECT_EQ(Printable("Quill"), "\"Quill\"");
  // The backslash is escaped along with the quote, so a \x in the log is always an escape and
  // never the caller's own text.
  EXPECT_EQ(Printable("a\"b\\c\x1b\xA5"), "\"a\\x22b\\x5Cc\\x1B\\xA5\"");
}

}  // namespace
}  // namespace pc::door
