// The caller's time: the notice a minute before the end, then the end.
#include "platform/frontends/door/time_limit.h"

#include <gtest/gtest.h>

namespace pc::door {
namespace {

using Clock = TimeLimit::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;
using Event = TimeLimit::Event;

const Clock::time_point kStart{seconds(1000)};

TEST(TimeLimit, NoticeAMinuteBeforeThenTheEnd) {
  TimeLimit limit(kStart, 120, seconds(1));
  EXPECT_EQ(limit.Check(kStart), Event::kNone);
  EXPECT_EQ(limit.MsUntilNext(kStart), 60000);
  EXPECT_EQ(limit.SecondsLeft(kStart), 120);
  EXPECT_EQ(limit.Check(kStart + milliseconds(59999)), Event::kNone);
  EXPECT_EQ(limit.MsUntilNext(kStart + milliseconds(59999)), 1);
  EXPECT_EQ(limit.Check(kStart + seconds(60)), Event::kNotice);
  EXPECT_EQ(limit.Check(kStart + seconds(61)), Event::kNone);  // once
  EXPECT_EQ(limit.MsUntilNext(kStart + seconds(61)), 59000);
  EXPECT_EQ(limit.SecondsLeft(kStart + milliseconds(60500)), 60);  // rounded up
  EXPECT_FALSE(limit.up());
  EXPECT_EQ(limit.Check(kStart + seconds(120)), Event::kTimeUp);
  EXPECT_TRUE(limit.up());
  EXPECT_EQ(limit.Check(kStart + seconds(121)), Event::kNone);
  EXPECT_EQ(limit.MsUntilNext(kStart + seconds(121)), -1);
  EXPECT_EQ(limit.SecondsLeft(kStart + seconds(121)), 0);
}

TEST(TimeLimit, ShortTimesAndLateLooks) {
  // Less than a minute to begin with: the notice at once.
  TimeLimit little(kStart, 30, seconds(1));
  EXPECT_EQ(little.MsUntilNext(kStart), 0);
  EXPECT_EQ(little.Check(kStart), Event::kNotice);
  EXPECT_EQ(little.Check(kStart + seconds(30)), Event::kTimeUp);
  // No time: the end at once, no notice.
  TimeLimit none(kStart, 0, seconds(1));
  EXPECT_EQ(none.Check(kStart), Event::kTimeUp);
  EXPECT_EQ(none.Check(kStart), Event::kNone);
  // Looked at only after the end: the end, the notice skipped.
  TimeLimit late(kStart, 120, seconds(1));
  EXPECT_EQ(late.Check(kStart + seconds(500)), Event::kTimeUp);
  EXPECT_EQ(late.Check(kStart + seconds(501)), Event::kNone);
}

TEST(TimeLimit, AShorterSecondScalesEverything) {
  TimeLimit quick(kStart, 120, milliseconds(10));
  EXPECT_EQ(quick.MsUntilNext(kStart), 600);
  EXPECT_EQ(quick.Check(kStart + milliseconds(600)), Event::kNotice);
  EXPECT_EQ(quick.SecondsLeft(kStart + milliseconds(600)), 60);
  EXPECT_EQ(quick.Check(kStart + milliseconds(1200)), Event::kTimeUp);
}

}  // namespace
}  // namespace pc::door
