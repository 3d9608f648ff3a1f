#include "platform/machine.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/dos_file.h"
#include "platform/exit_chain.h"
#include "platform/frontends/headless.h"
#include "platform/heap.h"
#include "tests/support/scratch_dir.h"

namespace pc {
namespace {

TEST(Dac, IndexesAdvanceEveryThirdByteAndKeepSixBits) {
  Dac dac;
  dac.SetWriteIndex(254);
  for (uint8_t v : {1, 2, 3, 0xFF, 5, 6}) dac.WriteData(v);
  EXPECT_EQ(dac.rgb()[254 * 3 + 0], 1);
  EXPECT_EQ(dac.rgb()[255 * 3 + 0], 63);
  dac.SetReadIndex(255);
  EXPECT_EQ(dac.ReadData(), 63);
  EXPECT_EQ(dac.ReadData(), 5);
  EXPECT_EQ(dac.ReadData(), 6);
  EXPECT_EQ(dac.ReadData(), 0);  // index wrapped to entry 0
}

TEST(Keyboard, ScriptedKeysArriveInOrder) {
  HeadlessFrontend fe;
  M().frontend = &fe;
  fe.Type("ab");
  EXPECT_EQ(WaitKey().ch, 'a');
  EXPECT_EQ(WaitKey().ch, 'b');
  EXPECT_THROW(WaitKey(), HeadlessStarved);
}

void First() { std::puts("first"); }
ExitProc g_saved;
void Second() { ExitRoutine = g_saved; }

TEST(ExitChain, RunsUntilSlotStaysEmpty) {
  ExitRoutine = First;
  g_saved = ExitRoutine;
  ExitRoutine = Second;
  testing::internal::CaptureStdout();
  int code = RunProgram(std::make_unique<HeadlessFrontend>(), [] { Halt(7); });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "first\n");
  EXPECT_EQ(ExitRoutine, nullptr);
}

TEST(ExitChain, RunErrorReportsOnScreenAndStderr) {
  testing::internal::CaptureStderr();
  int code = RunProgram(std::make_unique<HeadlessFrontend>(), [] { RunError(100, 0x0012, 0xAB); });
  EXPECT_EQ(code, 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Runtime error 100 at 0012:00AB.\n");
  EXPECT_EQ(M().text.RowText(1).substr(0, 31), "Runtime error 100 at 0012:00AB.");
}

// Blocks a program still holds go back when it ends, however it ends; the
// leak checker of the sanitizer build sees any that would not.
TEST(Heap, WhatAProgramHoldsGoesBackWhenItEnds) {
  const std::function<void()> endings[] = {
      [] { HeapGet(1000, 1); },
      [] {
        HeapGet(1000, 1);
        RunError(100, 0, 2);
      },
      [] {
        HeapGet(1000, 1);
        HeapGet(kDefaultHeapBytes, 3);
      },  // 203: does not fit
  };
  for (const auto& body : endings) {
    RunProgram(std::make_unique<HeadlessFrontend>(), body);
    EXPECT_EQ(HeapFree(), kDefaultHeapBytes);
  }
  void* kept = nullptr;
  RunProgram(std::make_unique<HeadlessFrontend>(), [&] {
    kept = HeapGet(16, 1);
    HeapRelease(kept);
  });
  EXPECT_EQ(HeapFree(), kDefaultHeapBytes);
}

// A block goes back with the size it was handed out with, aligned or not;
// none is no block; a pointer the heap does not hold ends the program with 204.
TEST(Heap, ReleaseCountsTheRecordedSize) {
  RunProgram(std::make_unique<HeadlessFrontend>(), [&] {
    void* p = HeapGet(1000, 1);
    void* q = HeapGetAligned(333, 64, 4, 2);
    EXPECT_EQ(HeapFree(), kDefaultHeapBytes - 1333);
    HeapRelease(p);
    HeapRelease(q);
    HeapRelease(nullptr);
    EXPECT_EQ(HeapFree(), kDefaultHeapBytes);
  });
  int local = 0;
  testing::internal::CaptureStderr();
  int twice = RunProgram(std::make_unique<HeadlessFrontend>(), [] {
    void* p = HeapGet(64, 1);
    HeapRelease(p);
    HeapRelease(p);
  });
  int foreign = RunProgram(std::make_unique<HeadlessFrontend>(), [&] { HeapRelease(&local); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(twice, 204);
  EXPECT_EQ(foreign, 204);
  EXPECT_EQ(err.substr(0, 21), "Runtime error 204 at ");
  EXPECT_EQ(HeapFree(), kDefaultHeapBytes);
}

TEST(DosFile, OpenErrorsAsDosHasThem) {
  const test::ScratchDir scratch{"zdos"};
  const std::string d = scratch.str();
  std::ofstream(d + "/ro") << "x";
  chmod((d + "/ro").c_str(), 0444);
  mkdir((d + "/sub").c_str(), 0755);
  struct Case {
    std::string name;
    dos::Error code;
  } cases[] = {{d + "/none", dos::kFileNotFound},
               {d + "/nodir/x", dos::kPathNotFound},
               {d + "/ro", dos::kAccessDenied},
               {d + "/sub", dos::kAccessDenied}};
  for (const auto& c : cases) {
    dos::File f;
    EXPECT_EQ(f.Open(c.name, dos::kReadWrite), c.code) << c.name;
  }
  dos::File f;
  EXPECT_EQ(f.Open(d + "/ro", dos::kRead), dos::kOk);
}

}  // namespace
}  // namespace pc

// A host whose timers cannot wait less than 4 ms (as a browser's nested
// timers): a run of DelayUnits keeps its pace of 1.25 ms a unit instead of
// taking 4 ms each, and nothing spins waiting for a deadline.
class CoarseTimers : public pc::Frontend {
 public:
  void Present() override {}
  void Pump(int timeout_ms) override {
    if (timeout_ms == 0) return;
    ++waits;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::max(timeout_ms, 4)));
  }
  bool FineTimers() const override { return false; }
  int waits = 0;
};

TEST(DelayUnit, CoarseTimersKeepThePaceOfARun) {
  CoarseTimers host;
  pc::M().frontend = &host;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 160; ++i) pc::DelayUnit();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  EXPECT_GE(ms.count(), 195);  // 160 units of 1.25 ms, less the last wait's rounding
  EXPECT_LT(ms.count(), 400);  // waited unit by unit: 640 ms
  // The host does the waiting (the thread never sleeps past it), each wait
  // covering about three units.
  EXPECT_GE(host.waits, 30);
  EXPECT_LE(host.waits, 60);
}

// A host that paces the retrace itself (the page's animation frames): the
// platform leaves the wait to it, then takes the keys that came meanwhile
// and shows the frame; it sleeps by its own clock for no one.
class PacedRetrace : public pc::Frontend {
 public:
  void Present() override { ++presents; }
  void Pump(int timeout_ms) override {
    pumps.push_back(timeout_ms);
    if (key_due) pc::PushKey({'a', 0x1E}), key_due = false;
  }
  bool WaitRetrace() override {
    ++retraces;
    key_due = true;
    return true;
  }
  int presents = 0, retraces = 0;
  bool key_due = false;
  std::vector<int> pumps;
};

TEST(WaitRetrace, AHostThatPacesTheRetraceWaitsForIt) {
  PacedRetrace host;
  pc::M().frontend = &host;
  for (int i = 0; i < 100; ++i) pc::WaitRetrace();
  EXPECT_EQ(host.retraces, 100);
  EXPECT_EQ(host.presents, 100);
  // One pump after each wait, which waits for nothing.
  EXPECT_EQ(host.pumps, std::vector<int>(100, 0));
  EXPECT_EQ(pc::M().keys.size(), 100u);
  pc::M().frontend = nullptr;
}
