/*
 * Checks time_left against a fixed table with a given present, then against the running clock.
 */
#include "foundation/deadline.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Rounded up: a wait of the time left never ends before the deadline; a passed deadline leaves
// nothing, never a negative wait.
TEST(TimeLeft, RoundsUpAndIsNeverNegative) {
    // The same instant builds the deadline and is passed in, so the results can be compared
    // exactly.
    const auto now = std::chrono::steady_clock::now();
    struct Case {
        std::chrono::steady_clock::duration until_deadline;
        milliseconds left;
    };
    // 100500 us is 100.5 ms and rounds up to 101, and a single nanosecond already counts as 1 ms,
    // while an exact 100 ms gains nothing.
    for (const Case& c :
         {Case{-std::chrono::hours(1), milliseconds(0)},
          Case{std::chrono::nanoseconds(0), milliseconds(0)},
          Case{std::chrono::nanoseconds(1), milliseconds(1)},
          Case{microseconds(100500), milliseconds(101)}, Case{milliseconds(100), milliseconds(100)},
          Case{std::chrono::seconds(100), milliseconds(100000)}}) {
        EXPECT_EQ(foundation::time_left(now + c.until_deadline, now), c.left)
            << std::chrono::duration_cast<std::chrono::nanoseconds>(c.until_deadline).count()
            << " ns";
    }
}

TEST(TimeLeft, CountsFromTheClocksNow) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    const milliseconds left = foundation::time_left(deadline);
    // The clock runs on between the two calls, so only bounds hold: no more than the full 100 s,
    // and more than nothing unless the test stalls that long.
    EXPECT_LE(left, milliseconds(100000));
    EXPECT_GT(left, milliseconds(0));
    EXPECT_EQ(foundation::time_left(std::chrono::steady_clock::now() - milliseconds(1)),
              milliseconds(0));
}

}  // namespace
