// The result of a call that can fail: its value, or the system's error, which value() throws as
// the SystemError a caller that cannot go on reports.
#include "foundation/result.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using foundation::ErrorCode;
using foundation::Failure;
using foundation::Result;
using foundation::SystemError;

// The error a failed result carries, as value() throws it.
template <class T>
std::string thrown_by_value(const Result<T>& result) {
    try {
        result.value();
    } catch (const SystemError& error) {
        return error.description();
    }
    return "(nothing thrown)";
}

TEST(Result, HoldsTheValueOrTheError) {
    Result<std::string> made = std::string("text");
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, "text");
    EXPECT_EQ(made->size(), 4U);
    EXPECT_EQ(made.value(), "text");
    EXPECT_EQ(std::move(made).value(), "text");

    const ErrorCode missing = ErrorCode::of(Failure::missing);
    const Result<std::string> failed = missing;
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), missing);
    EXPECT_EQ(thrown_by_value(failed), missing.description());
}

TEST(Result, OfAStepIsDoneOrTheError) {
    const Result<void> done;
    EXPECT_TRUE(done);
    EXPECT_NO_THROW(done.value());

    const ErrorCode too_large = ErrorCode::of(Failure::too_large);
    const Result<void> failed = too_large;
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), too_large);
    EXPECT_EQ(thrown_by_value(failed), too_large.description());
}

// The exception of a code says what the code says.
TEST(SystemError, IsItsErrorCode) {
    for (const Failure failure : {Failure::missing, Failure::too_large, Failure::out_of_memory,
                                  Failure::is_directory, Failure::ended_early}) {
        const ErrorCode code = ErrorCode::of(failure);
        const SystemError error(code);
        EXPECT_EQ(error.error(), code);
        EXPECT_EQ(error.code(), code.number());
        EXPECT_EQ(error.kind(), code.kind());
        EXPECT_EQ(error.message(), code.message());
        EXPECT_EQ(error.description(), code.description());
        EXPECT_NE(code, ErrorCode(0));
    }
}

}  // namespace
