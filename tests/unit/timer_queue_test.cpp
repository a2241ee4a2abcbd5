/*
 * Drives a timer queue with a clock that moves only when a test sets it. Create arms a callback
 * for a delay counted from the current time, and nothing runs until Pump is called, which fires
 * what is due by then. The callbacks write their names into a list, so both the choice and the
 * order of timers can be compared.
 */
#include "platform/timer_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "support/fake_clock.h"

namespace kerbo::platform {
namespace {

class TimerQueueTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockSource(&clock); }
    // The clock source is shared by the whole process, so it must be put back before this
    // fixture's clock is destroyed.
    void TearDown() override { SetClockSource(nullptr); }

    FakeClock clock;
    TimerQueue queue;
    std::vector<std::string> fired;
};

TEST_F(TimerQueueTest, RunsExactlyTheDueTimersInDueThenArmingOrder) {
    queue.Create(300, [&] { fired.push_back("c300"); });
    queue.Create(100, [&] { fired.push_back("a100"); });
    // Same due time as a100, so the order of arming decides. c300 was armed first yet runs last,
    // and a timer due at exactly the current time counts as due.
    queue.Create(100, [&] { fired.push_back("b100"); });
    queue.Create(301, [&] { fired.push_back("d301"); });

    clock.SetMilliseconds(99);
    queue.Pump();
    EXPECT_TRUE(fired.empty());

    clock.SetMilliseconds(300);
    queue.Pump();
    EXPECT_EQ(fired, (std::vector<std::string>{"a100", "b100", "c300"}));
    EXPECT_EQ(queue.Armed(), 1u);
    EXPECT_EQ(queue.NextDueMilliseconds(), 301);
}

TEST_F(TimerQueueTest, DeletedTimersNeverFireAndDeleteReportsWhetherArmed) {
    const TimerId first = queue.Create(10, [&] { fired.push_back("first"); });
    const TimerId second = queue.Create(10, [&] { fired.push_back("second"); });
    EXPECT_TRUE(queue.Delete(first));
    EXPECT_FALSE(queue.Delete(first));
    clock.SetMilliseconds(10);
    queue.Pump();
    EXPECT_EQ(fired, std::vector<std::string>{"second"});
    EXPECT_FALSE(queue.Delete(second));  // already ran
    EXPECT_FALSE(queue.Delete(kNoTimer));
}

TEST_F(TimerQueueTest, CallbacksMayDeleteThemselvesOthersAndArmNewTimers) {
    TimerId self = kNoTimer;
    TimerId later = kNoTimer;
    // The id is captured by reference because Create returns it only after the lambda is made.
    self = queue.Create(5, [&] {
        // A timer is already disarmed while its callback runs.
        EXPECT_FALSE(queue.Delete(self));
        EXPECT_TRUE(queue.Delete(later));
        // A delay of zero is due at once and still runs within the same Pump. The one of 1000
        // counts from 5, hence 1005 below.
        queue.Create(0, [&] { fired.push_back("armed-now"); });
        queue.Create(1000, [&] { fired.push_back("next-step"); });
        fired.push_back("self");
    });
    later = queue.Create(5, [&] { fired.push_back("deleted"); });

    clock.SetMilliseconds(5);
    queue.Pump();
    EXPECT_EQ(fired, (std::vector<std::string>{"self", "armed-now"}));
    clock.SetMilliseconds(1005);
    queue.Pump();
    EXPECT_EQ(fired.back(), "next-step");
    EXPECT_EQ(queue.Armed(), 0u);
}

TEST_F(TimerQueueTest, ClearDisarmsEveryTimerForGood) {
    const TimerId armed = queue.Create(10, [&] { fired.push_back("armed"); });
    queue.Clear();
    EXPECT_FALSE(queue.Delete(armed));
    clock.SetMilliseconds(10);
    queue.Pump();
    EXPECT_TRUE(fired.empty());
    // -1 means that no timer is armed.
    EXPECT_EQ(queue.NextDueMilliseconds(), -1);
}

TEST(ClockTest, MillisecondsFollowTheCounterAndItsFrequency) {
    FakeClock clock;
    SetClockSource(&clock);
    clock.SetMilliseconds(1234);
    EXPECT_EQ(CounterFrequency(), 1'000'000);
    // A million counts a second make 1000 a millisecond, so 1234 ms is 1,234,000 counts.
    EXPECT_EQ(CounterNow(), 1'234'000);
    EXPECT_EQ(NowMilliseconds(), 1234);
    SetClockSource(nullptr);
    // Without the fake clock no exact value can be expected, only that time does not run
    // backwards.
    const std::int64_t a = NowMilliseconds();
    EXPECT_GE(NowMilliseconds(), a);
}

}  // namespace
}  // namespace kerbo::platform
