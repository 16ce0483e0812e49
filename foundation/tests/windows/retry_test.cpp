// The one retry of a passing conflict with another process, and its one judgement of what passes.
#include "foundation/windows/retry.hpp"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "foundation/files.hpp"
#include "foundation/owned_handle.hpp"
#include "foundation/temp_dir.hpp"
#include "foundation/windows/wide_text.hpp"

namespace {

namespace fs = std::filesystem;
using foundation::ErrorCode;
using foundation::Result;
using foundation::windows::is_transient;

// Whether opening `path` (with `access`) fails with `error` and is judged to pass, read at once
// after the failed call, as the retry reads it.
struct Judged {
    DWORD error = ERROR_SUCCESS;
    bool passes = false;
};

Judged open_judged(const fs::path& path, DWORD access) {
    const foundation::OwnedHandle file(
        CreateFileW(foundation::windows::extended_path(path).c_str(), access,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    0, nullptr));
    if (file.valid()) {
        return {};
    }
    const ErrorCode error = ErrorCode::last();
    return {static_cast<DWORD>(error.number()), is_transient(error)};
}

// A conflict with another process passes; a missing file, a taken name, a directory not empty and
// a plain access denial (a directory opened as a file) stand.
TEST(WindowsTransient, AConflictPassesAndADenialStands) {
    struct Case {
        DWORD error;
        bool passes;
    };
    for (const Case& c : {Case{ERROR_SHARING_VIOLATION, true}, Case{ERROR_LOCK_VIOLATION, true},
                          Case{303, true},  // ERROR_DELETE_PENDING
                          Case{ERROR_FILE_NOT_FOUND, false}, Case{ERROR_ALREADY_EXISTS, false},
                          Case{ERROR_DIR_NOT_EMPTY, false}}) {
        EXPECT_EQ(is_transient(ErrorCode(static_cast<int>(c.error))), c.passes) << c.error;
    }

    const foundation::TempDir dir = foundation::TempDir::create();
    const Judged denied = open_judged(dir.path(), GENERIC_WRITE);
    EXPECT_EQ(denied.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_FALSE(denied.passes);
}

// A file being deleted, which Windows refuses as access denied too while another handle to it is
// open, passes: only the call's own status tells it from a plain denial.
TEST(WindowsTransient, AFileBeingDeletedPasses) {
    const foundation::TempDir dir = foundation::TempDir::create();
    const fs::path deleted = dir.path() / "being-deleted";
    foundation::write_file(deleted, "x");
    const foundation::OwnedHandle holder(
        CreateFileW(foundation::windows::extended_path(deleted).c_str(), DELETE | GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    0, nullptr));
    ASSERT_TRUE(holder.valid());
    FILE_DISPOSITION_INFO on_close{};
    on_close.DeleteFile = TRUE;
    ASSERT_TRUE(
        SetFileInformationByHandle(holder.get(), FileDispositionInfo, &on_close, sizeof on_close));
    const Judged pending = open_judged(deleted, GENERIC_READ);
    if (pending.error == ERROR_SUCCESS) {
        GTEST_SKIP() << "this system opens a file being deleted (Wine does)";
    }
    EXPECT_EQ(pending.error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(pending.passes);
}

// A try that fails with an error that passes is tried again until it goes through; one whose error
// stands is tried once. What passes is is_transient's word, or that of the caller's own judgement.
TEST(WindowsRetryLoop, TriesAgainWhileTheErrorPassesAndOnceOtherwise) {
    struct Case {
        const char* what;
        DWORD error;
        int failures;
        int tries;
        bool done;
    };
    for (const Case& c : {Case{"conflicts that pass", ERROR_SHARING_VIOLATION, 3, 4, true},
                          Case{"an error that stands", ERROR_FILE_NOT_FOUND, 3, 1, false}}) {
        int tries = 0;
        const Result<void> done = foundation::windows::retry_transient([&]() -> Result<void> {
            if (++tries <= c.failures) {
                return ErrorCode(static_cast<int>(c.error));
            }
            return {};
        });
        EXPECT_EQ(done.has_value(), c.done) << c.what;
        EXPECT_EQ(tries, c.tries) << c.what;
        if (!done) {
            EXPECT_EQ(done.error().number(), static_cast<int>(c.error)) << c.what;
        }
    }
    int tries = 0;
    const auto not_empty_passes = [](ErrorCode error) {
        return error.number() == ERROR_DIR_NOT_EMPTY;
    };
    EXPECT_TRUE(foundation::windows::retry_while(not_empty_passes, [&]() -> Result<void> {
        if (++tries <= 2) {
            return ErrorCode(ERROR_DIR_NOT_EMPTY);
        }
        return {};
    }));
    EXPECT_EQ(tries, 3);
}

}  // namespace
