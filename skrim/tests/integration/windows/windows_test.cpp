// skrim.exe as Windows shows it: what it makes is the caller's alone, the names Windows keeps are
// refused before anything is made, and a tree others may write is tightened and used.
#include <windows.h>
// After windows.h, whose types it uses.
#include <aclapi.h>

#include <string>
#include <vector>

#include "foundation/file_descriptor.hpp"
#include "integration/skrim_fixture.hpp"
#include "skrim/os/files.hpp"

namespace skrim_test {
namespace {

namespace fs = std::filesystem;

using WindowsSkrim = SkrimTest;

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

// A reader that holds a message open while a poll hands it over (another poll reading its
// header, a scanner) keeps the removal of the handed-over file pending until it lets go: the next
// hand-over must not take that file for one cut short and hand the message over again, and the
// removal must not be lost.
TEST_F(WindowsSkrim, AMessageHeldOpenDuringItsHandOverIsHandedOverOnce) {
    ASSERT_EQ(skrim({"setup", "held"}).status.code, 0);
    ASSERT_EQ(skrim({"deliver", "held", "peer"}, "first\n").status.code, 0);
    const std::vector<std::string> waiting = inbox("held");
    ASSERT_EQ(waiting.size(), 1U);
    foundation::FileDescriptor reader(::CreateFileW(
        fs::absolute(home.perch("held") / "inbox" / waiting.front()).wstring().c_str(),
        GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(reader.valid()) << ::GetLastError();

    process::Output first = skrim({"poll", "held", "--once"});
    EXPECT_EQ(first.stdout_bytes, handed_over("peer", "first\n")) << first.stderr_bytes;
    ASSERT_EQ(skrim({"deliver", "held", "peer"}, "second\n").status.code, 0);
    process::Output second = skrim({"poll", "held", "--once"});
    EXPECT_EQ(second.stdout_bytes, handed_over("peer", "second\n"));
    EXPECT_EQ(second.stderr_bytes, "");
    reader.close();
    EXPECT_TRUE(inbox("held").empty());
    for (const std::string& entry : list_dir(home.perch("held"))) {
        EXPECT_EQ(entry.find(waiting.front()), std::string::npos) << entry << " is left";
    }
}

}  // namespace
}  // namespace skrim_test
