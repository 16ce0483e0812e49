/*
 * Checks how a system error number turns into a kind, a message and a full description, for POSIX
 * codes and for the failures the program names itself. Most expected texts are built from the
 * table and strerror, so they follow the system's wording; the last test pins one description
 * literally. The helpers that fetch the last error read errno, so it is set right before they are
 * called.
 */
#include "foundation/system_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/result.hpp"

namespace {

struct KindCase {
    int code;
    const char* kind;
};

class SystemErrorKindTest : public testing::TestWithParam<KindCase> {};

TEST_P(SystemErrorKindTest, DescriptionCarriesCodeKindAndMessage) {
    const KindCase& c = GetParam();
    foundation::SystemError error(c.code);
    EXPECT_EQ(error.code(), c.code);
    EXPECT_EQ(error.kind(), c.kind);
    // strerror is the reference the message must match; no other thread runs in this test.
    const std::string expected_message = std::strerror(c.code);  // NOLINT(concurrency-mt-unsafe)
    EXPECT_EQ(error.message(), expected_message);
    EXPECT_EQ(error.description(), "Os { code: " + std::to_string(c.code) + ", kind: " + c.kind +
                                       ", message: \"" + expected_message + "\" }");
    // The exception text is the full description, so a handler that knows only what() still sees
    // code, kind and message.
    EXPECT_STREQ(error.what(), error.description().c_str());
}

// Several codes may share a kind: EACCES and EPERM both read PermissionDenied. ENOTTY has none of
// its own and reads Uncategorized.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SystemErrorKindTest,
    testing::Values(KindCase{ENOENT, "NotFound"}, KindCase{EACCES, "PermissionDenied"},
                    KindCase{EPERM, "PermissionDenied"}, KindCase{EEXIST, "AlreadyExists"},
                    KindCase{EAGAIN, "WouldBlock"}, KindCase{EINVAL, "InvalidInput"},
                    KindCase{EPIPE, "BrokenPipe"}, KindCase{EINTR, "Interrupted"},
                    KindCase{ENOTDIR, "NotADirectory"}, KindCase{ENOTTY, "Uncategorized"}));

TEST(SystemError, LastTakesErrno) {
    errno = EEXIST;
    EXPECT_EQ(foundation::SystemError::last().code(), EEXIST);
    // A different number from the one above, so a stale EEXIST would show. The last check passes
    // true and must succeed although errno was set to an error.
    errno = EBADF;
    const foundation::Result<void> failed = foundation::ok_or_last_error(false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), foundation::ErrorCode(EBADF));
    EXPECT_TRUE(foundation::ok_or_last_error(true));
}

// What the program finds itself reads as the system's errors of the same meaning.
TEST(ErrorCode, FailuresAreTheSystemsNumbers) {
    struct Case {
        foundation::Failure failure;
        int number;
        const char* kind;
    };
    // EIO has no named kind, so an input that ended early is told apart by its number, not by its
    // kind.
    for (const Case& c : {Case{foundation::Failure::missing, ENOENT, "NotFound"},
                          Case{foundation::Failure::too_large, EFBIG, "FileTooLarge"},
                          Case{foundation::Failure::out_of_memory, ENOMEM, "OutOfMemory"},
                          Case{foundation::Failure::is_directory, EISDIR, "IsADirectory"},
                          Case{foundation::Failure::ended_early, EIO, "Uncategorized"}}) {
        const foundation::ErrorCode code = foundation::ErrorCode::of(c.failure);
        EXPECT_EQ(code.number(), c.number);
        EXPECT_EQ(code.kind(), c.kind);
    }
}

TEST(SystemError, NotFoundDescriptionReadsExactly) {
    EXPECT_EQ(foundation::SystemError(ENOENT).description(),
              R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
}

}  // namespace
