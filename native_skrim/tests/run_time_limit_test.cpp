// What NATIVE_SKRIM_RUN_TIMEOUT accepts: a positive number of seconds, with up to three decimals.
#include "fixtures/run_time_limit.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace native_skrim {
namespace {

using std::chrono::milliseconds;

// Feeds parse_run_time_limit accepted and refused texts: an accepted one yields its exact
// milliseconds and the text as written, a refused one an empty optional.
TEST(RunTimeLimit, ReadsSecondsWithUpToThreeDecimals) {
    struct Case {
        std::string_view value;
        milliseconds expected;
    };
    // Leading zeros do not change the value: "007" is 7000 ms. 604800 seconds, seven days, is the
    // upper limit, as 604800.001 is refused below.
    for (const Case& one :
         {Case{"3", milliseconds(3000)}, Case{"0.5", milliseconds(500)},
          Case{"0.001", milliseconds(1)}, Case{"12.25", milliseconds(12250)},
          Case{"007", milliseconds(7000)}, Case{"604800", milliseconds(604800000)}}) {
        const std::optional<RunTimeLimit> limit = parse_run_time_limit(one.value);
        ASSERT_TRUE(limit.has_value()) << one.value;
        EXPECT_EQ(limit->duration, one.expected) << one.value;
        EXPECT_EQ(limit->seconds, one.value);
    }
}

TEST(RunTimeLimit, RefusesWhatIsNotAPositiveNumberOfSeconds) {
    // "0.0001" is refused for its fourth decimal, "1." and ".5" for lacking digits on one side of
    // the point.
    for (const std::string_view value :
         {"", "0", "0.000", "-1", "+1", "abc", "1s", " 1", "1 ", "1.", ".5", "0.0001", "1e3", "1,5",
          "604800.001", "9999999999"}) {
        EXPECT_FALSE(parse_run_time_limit(value).has_value()) << '"' << value << '"';
    }
}

}  // namespace
}  // namespace native_skrim
