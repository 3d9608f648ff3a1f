// The main of every GoogleTest binary of the pack: GoogleTest's own, with a
// fresh PC (fresh_pc.h) before each test, so that no test sees what an
// earlier one left and none has to reset the PC itself.
#include <gtest/gtest.h>

#include "tests/support/fresh_pc.h"

namespace {

class FreshPcForEachTest : public ::testing::EmptyTestEventListener {
  // Before the fixture is made: its constructor and SetUp build on the fresh PC.
  void OnTestStart(const ::testing::TestInfo&) override { pc::test::FreshPc(); }
  // What the last test held (heap blocks, open channels) goes back too.
  void OnTestProgramEnd(const ::testing::UnitTest&) override { pc::test::FreshPc(); }
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshPcForEachTest);
  return RUN_ALL_TESTS();
}
