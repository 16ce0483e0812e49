// Windows' error codes: their kinds and the system's text for them.
#include "foundation/system_error.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/error_text.hpp"
#include "foundation/result.hpp"

namespace {

// One row of the table below: a Windows error code and the kind name expected for it. Each row
// becomes a test of its own, so a wrong mapping is reported without hiding the others.
struct KindCase {
    DWORD code;
    const char* kind;
};

class WindowsErrorKind : public testing::TestWithParam<KindCase> {};

// The expected description is put together by hand around the error's own message(), because the
// system's wording can differ with the language of Windows. Code 2 must read as Os { code: 2,
// kind: NotFound, message: "..." }.
TEST_P(WindowsErrorKind, DescriptionCarriesCodeKindAndMessage) {
    const KindCase& c = GetParam();
    const foundation::SystemError error(static_cast<int>(c.code));
    EXPECT_EQ(error.kind(), c.kind);
    EXPECT_EQ(error.description(), "Os { code: " + std::to_string(c.code) + ", kind: " + c.kind +
                                       ", message: \"" + error.message() + "\" }");
}

// Several codes may share a kind, as a missing file and a missing path do. The last row pins the
// fallback name, Uncategorized.
INSTANTIATE_TEST_SUITE_P(Kinds, WindowsErrorKind,
                         testing::Values(KindCase{ERROR_FILE_NOT_FOUND, "NotFound"},
                                         KindCase{ERROR_PATH_NOT_FOUND, "NotFound"},
                                         KindCase{ERROR_ACCESS_DENIED, "PermissionDenied"},
                                         KindCase{ERROR_ALREADY_EXISTS, "AlreadyExists"},
                                         KindCase{ERROR_FILE_EXISTS, "AlreadyExists"},
                                         KindCase{ERROR_BROKEN_PIPE, "BrokenPipe"},
                                         KindCase{ERROR_NO_DATA, "BrokenPipe"},
                                         KindCase{ERROR_SHARING_VIOLATION, "ResourceBusy"},
                                         KindCase{ERROR_DIR_NOT_EMPTY, "DirectoryNotEmpty"},
                                         KindCase{ERROR_INVALID_PARAMETER, "InvalidInput"},
                                         KindCase{ERROR_FILE_TOO_LARGE, "FileTooLarge"},
                                         KindCase{ERROR_BAD_EXE_FORMAT, "Uncategorized"}));

// FormatMessage's text, without the line break Windows ends it with.
TEST(WindowsErrorText, IsTheSystemsMessageOnOneLine) {
    for (const DWORD code : {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_BROKEN_PIPE}) {
        const std::string text = foundation::error_text(static_cast<int>(code));
        EXPECT_FALSE(text.empty()) << code;
        // No line break may remain anywhere in the text, not just at its end.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
        EXPECT_NE(text.back(), ' ') << text;
    }
    // A number near the top of int's range must still give some text.
    EXPECT_FALSE(foundation::error_text(0x7FFFFFF0).empty());
}

// SetLastError plants the calling thread's code, which later system calls may overwrite, so each
// read follows at once. The second code differs from the first, so a value left over from the
// first half cannot pass.
TEST(WindowsErrorText, LastTakesGetLastError) {
    SetLastError(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(foundation::SystemError::last().code(), ERROR_SHARING_VIOLATION);
    SetLastError(ERROR_INVALID_HANDLE);
    const foundation::Result<void> failed = foundation::ok_or_last_error(false);
    // Stops the test here on success, since error() is read next.
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().number(), ERROR_INVALID_HANDLE);
}

// What the program finds itself reads as the system's errors of the same meaning.
TEST(WindowsErrorCode, FailuresAreTheSystemsNumbers) {
    struct Case {
        foundation::Failure failure;
        DWORD number;
        const char* kind;
    };
    // The is_directory row expects Uncategorized, so there the number, not the kind, tells the
    // failure apart.
    for (const Case& c :
         {Case{foundation::Failure::missing, ERROR_FILE_NOT_FOUND, "NotFound"},
          Case{foundation::Failure::too_large, ERROR_FILE_TOO_LARGE, "FileTooLarge"},
          Case{foundation::Failure::out_of_memory, ERROR_NOT_ENOUGH_MEMORY, "OutOfMemory"},
          Case{foundation::Failure::is_directory, 336, "Uncategorized"},
          Case{foundation::Failure::ended_early, ERROR_HANDLE_EOF, "UnexpectedEof"}}) {
        const foundation::ErrorCode code = foundation::ErrorCode::of(c.failure);
        EXPECT_EQ(code.number(), static_cast<int>(c.number));
        EXPECT_EQ(code.kind(), c.kind);
    }
}

}  // namespace
