// skrim.exe as Windows shows it: what it makes is the caller's alone, the names Windows keeps are
// refused before anything is made, and a tree others may write is tightened and used.
#include <windows.h>
// After windows.h, whose types it uses.
#include <aclapi.h>

#include "foundation/file_descriptor.hpp"
#include "foundation/windows/wide_text.hpp"
#include "integration/skrim_fixture.hpp"
#include "skrim/os/files.hpp"

namespace skrim_test {
namespace {

namespace fs = std::filesystem;

using WindowsSkrim = SkrimTest;

// The file open as most programs read one: sharing reading and writing, not its deletion.
foundation::FileDescriptor held_by_a_reader(const fs::path& path) {
    return foundation::FileDescriptor(
        ::CreateFileW(foundation::windows::extended_path(path).c_str(), GENERIC_READ,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST_F(WindowsSkrim, WhatSetupMakesIsTheCallersAlone) {
    ASSERT_EQ(skrim({"setup", "testid"}).status.code, 0);
    for (const fs::path& path :
         {home.kiv(), home.kiv() / "skrimery", home.kiv() / "skrimery" / ".locks",
          home.perch("testid"), home.perch("testid") / "inbox", home.perch("testid") / "info.json",
          home.perch("testid") / "ready"}) {
        const std::optional<skrim::FileInfo> info = skrim::examine_path(path);
        ASSERT_TRUE(info) << path;
        EXPECT_TRUE(info->owned_by_caller) << path;
        EXPECT_EQ(info->permissions & 0777, 0700U) << path;
    }
}

TEST_F(WindowsSkrim, AnIdWindowsKeepsIsRefusedAndNothingIsMade) {
    for (const char* id : {"CON", "nul", "com1.txt", "LPT9", "agent."}) {
        process::Output setup = skrim({"setup", id});
        EXPECT_EQ(setup.status.code, 2) << id;
        EXPECT_TRUE(contains(setup.stderr_bytes, "skrim: invalid perch id '"))
            << setup.stderr_bytes;
        EXPECT_FALSE(contains(setup.stderr_bytes, "Usage:")) << setup.stderr_bytes;
        process::Output send = skrim({"send", "peer", id}, "hello\n");
        EXPECT_EQ(send.status.code, 2) << id;
    }
    EXPECT_FALSE(fs::exists(home.kiv()));
}

// A data directory of the caller's that Everyone may write (left so by hand) is made private,
// and the message goes through.
TEST_F(WindowsSkrim, ADataDirectoryOthersMayWriteIsTightenedAndUsed) {
    fs::create_directories(home.kiv());
    HANDLE dir = ::CreateFileW(fs::absolute(home.kiv()).wstring().c_str(), READ_CONTROL | WRITE_DAC,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(dir, INVALID_HANDLE_VALUE);
    EXPLICIT_ACCESSW everyone{};
    everyone.grfAccessPermissions = GENERIC_ALL;
    everyone.grfAccessMode = GRANT_ACCESS;
    everyone.grfInheritance = NO_INHERITANCE;
    everyone.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    everyone.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
    PACL acl = nullptr;
    ASSERT_EQ(::SetEntriesInAclW(1, &everyone, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    ASSERT_EQ(::SetSecurityInfo(dir, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(acl);
    ::CloseHandle(dir);
    ASSERT_NE(skrim::examine_path(home.kiv())->permissions & 0002, 0U);

    ASSERT_EQ(skrim({"setup", "hub"}).status.code, 0);
    EXPECT_EQ(skrim::examine_path(home.kiv())->permissions & 0022, 0U);
    process::Output sent = skrim({"send", "hub", "peer"}, "through\n");
    EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
    process::Output poll = skrim({"poll", "hub", "--once"});
    EXPECT_EQ(poll.stdout_bytes, handed_over("peer", "through\n"));
}

// A program that reads a lock file holds no lock and fails no command: skrim asks of a lock file
// what locking needs, not the right to delete it. Before, each command failed after about 2 s
// with "Sharing violation". A lock file such a reader holds stays when its perch is stopped, and
// goes at the next clean-up once let go.
TEST_F(WindowsSkrim, ALockFileThatAReaderHoldsOpenFailsNoCommand) {
    for (const char* held :
         {".locks/hub.lock", ".locks/hub.handover", ".locks/hub.poll", "hub/sequence"}) {
        SCOPED_TRACE(held);
        const fs::path path = home.kiv() / "skrimery" / held;
        const bool a_lock_of_locks = fs::path(held).parent_path() == ".locks";
        ASSERT_EQ(skrim({"setup", "hub"}).status.code, 0);
        ASSERT_EQ(skrim({"send", "hub", "peer"}, "first\n").status.code, 0);
        ASSERT_EQ(skrim({"poll", "hub", "--once"}).status.code, 0);
        {
            const foundation::FileDescriptor reader = held_by_a_reader(path);
            ASSERT_TRUE(reader.valid()) << ::GetLastError();
            process::Output sent = skrim({"send", "hub", "peer"}, "second\n");
            EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
            process::Output poll = skrim({"poll", "hub", "--once"});
            EXPECT_EQ(poll.stdout_bytes, handed_over("peer", "second\n")) << poll.stderr_bytes;
            process::Output list = skrim({"list", "--all"});
            // Owned by this test, so in use: said without a word about the lock.
            EXPECT_EQ(list.stderr_bytes, "ACTIVE:hub\n");
            if (a_lock_of_locks) {
                process::Output stop = skrim({"stop", "hub"});
                EXPECT_EQ(stop.stderr_bytes, "STOPPED:hub\n");
                EXPECT_FALSE(fs::exists(home.perch("hub")));
                EXPECT_TRUE(fs::exists(path));
            }
        }
        if (a_lock_of_locks) {
            ASSERT_EQ(skrim({"setup", "other"}).status.code, 0);
            EXPECT_FALSE(fs::exists(path));
            ASSERT_EQ(skrim({"stop", "other"}).status.code, 0);
        } else {
            EXPECT_EQ(skrim({"stop", "hub"}).stderr_bytes, "STOPPED:hub\n");
        }
    }
}

}  // namespace
}  // namespace skrim_test
