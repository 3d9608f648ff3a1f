/*
 * Tests the list of actions run at program end and the heap blocks that carry a size header.
 * InitRegistry remembers the exit routine it finds and puts its own in the slot; at exit the
 * registered actions run, their nodes are freed and the remembered routine follows. The block
 * tests compare the free heap before and after, so a lost or doubled byte shows. Running out of
 * heap is tested through the exit code of a headless program.
 */
#include "wavedemo/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/heap.h"
#include "platform/vga.h"
#include "wavedemo/tests/support.h"

namespace wave {
namespace {

// The actions take no arguments and return nothing, so they report their order through this shared
// string.
std::string g_log;
void ActionA() { g_log += 'A'; }
void ActionB() { g_log += 'B'; }
void ActionC() { g_log += 'C'; }
void Earlier() { g_log += 'E'; }

TEST(Registry, ActionsRunNewestFirstAtProgramEndAndChainGoesOn) {
  g_log.clear();
  const size_t free_before = pc::HeapFree();
  int code = test::RunHeadless([](pc::HeadlessFrontend&) {},
                               [] {
                                 // Must be set before InitRegistry, which saves whatever routine
                                 // is in the slot at that moment.
                                 pc::ExitRoutine = Earlier;
                                 InitRegistry();
                                 RegisterExitAction(ActionA);
                                 RegisterExitAction(ActionB);
                                 RegisterExitAction(ActionC);
                                 // The tail is ActionA's node, the first one registered, since
                                 // later nodes go in at the head.
                                 EXPECT_EQ(ObjectRegistry.RegistryTail->Next, nullptr);
                                 pc::Halt(4);
                               });
  EXPECT_EQ(code, 4);
  // The registry's actions, then the routine that was there before it.
  EXPECT_EQ(g_log, "CBAE");
  EXPECT_EQ(ObjectRegistry.RegistryHead, nullptr);
  EXPECT_EQ(ObjectRegistry.RegistryTail, nullptr);
  EXPECT_EQ(pc::HeapFree(), free_before);
}

// Calls RegistryExit directly, without ending a program. It has to put the saved routine back in
// the slot, or the exit chain would stop there.
TEST(Registry, ExitRestoresTheEarlierRoutine) {
  pc::ExitRoutine = Earlier;
  InitRegistry();
  EXPECT_EQ(pc::ExitRoutine, &RegistryExit);
  pc::ExitRoutine = nullptr;  // the chain empties the slot before calling
  RegistryExit();
  EXPECT_EQ(pc::ExitRoutine, &Earlier);
}

TEST(Registry, DisposeAllOfAnEmptyListClearsHeadAndTail) {
  RegistryNode node;
  RegistryNode* head = nullptr;
  RegistryNode* tail = &node;  // a stale tail: the list is empty when head is none
  head = nullptr;
  // The stale tail points at a stack object, so DisposeAll has to clear it without freeing it.
  DisposeAll(head, tail);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(tail, nullptr);
}

TEST(Registry, AddFirstPutsTheNewestAtTheHead) {
  RegistryNode a, b, c;
  RegistryNode* head = nullptr;
  RegistryNode* tail = nullptr;
  // The first node becomes head and tail together; the later ones move just the head, giving c, b,
  // a. AddFirst only links, so stack nodes will do.
  for (RegistryNode* n : {&a, &b, &c}) AddFirst(head, tail, n);
  EXPECT_EQ(head, &c);
  EXPECT_EQ(tail, &a);
  EXPECT_EQ(c.Next, &b);
  EXPECT_EQ(b.Next, &a);
  EXPECT_EQ(a.Next, nullptr);
}

TEST(Registry, RegisteringWithoutHeapEndsWithError203) {
  pc::SetHeapBudget(16);
  testing::internal::CaptureStderr();
  int code = test::RunHeadless([](pc::HeadlessFrontend&) {},
                               [] {
                                 InitRegistry();
                                 RegisterExitAction(ActionA);
                               });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 203);
  // Searching from position 0 backwards makes this a test of the prefix; the address behind it is
  // left open.
  EXPECT_EQ(err.rfind("Runtime error 203 at ", 0), 0u) << err;
}

TEST(Blocks, HeaderHoldsTotalSizeAndFreeGivesItBack) {
  const size_t free_before = pc::HeapFree();
  void* p = AllocBlock(pc::kPageBytes);
  ASSERT_NE(p, nullptr);
  uint16_t total;
  // The header is the four bytes in front of the block, and its first two hold the total: 64000 +
  // 4 = 64004.
  std::memcpy(&total, static_cast<uint8_t*>(p) - 4, 2);
  EXPECT_EQ(total, 64004);
  EXPECT_EQ(pc::HeapFree(), free_before - 64004);
  FreeBlock(p);
  // FreeBlock takes the pointer by reference and clears it, which is what makes the second call
  // below harmless.
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(pc::HeapFree(), free_before);
  FreeBlock(p);  // none again: nothing happens
  EXPECT_EQ(pc::HeapFree(), free_before);
}

TEST(Blocks, AnswerNoneWhenTheRequestDoesNotFit) {
  // Four header bytes are added to the size, so 65531 gives 65535, the most 16 bits hold. For
  // 0xFFFFFFFF a 32-bit sum would wrap round to 3 and seem to fit, so that request must be refused
  // too.
  struct Case {
    size_t heap;
    uint32_t size;
    bool fits;
  } cases[] = {
      {1000, 996, true},       // exactly the free total
      {1000, 997, false},      // one byte too many with the header
      {200000, 65531, true},   // the largest size the header can record
      {200000, 65532, false},  // the header's 16 bits cannot hold it
      {200000, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) {
    pc::SetHeapBudget(c.heap);  // each case gives back what it took
    void* p = AllocBlock(c.size);
    EXPECT_EQ(p != nullptr, c.fits) << c.heap << " " << c.size;
    if (p) {
      FreeBlock(p);
    } else {
      EXPECT_EQ(pc::HeapFree(), c.heap);
    }
  }
}

}  // namespace
}  // namespace wave
