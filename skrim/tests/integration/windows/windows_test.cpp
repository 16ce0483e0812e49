// skrim.exe as Windows shows it: what it makes is the caller's alone, the names Windows keeps are
// refused before anything is made, and a tree others may write is tightened and used.
#include <windows.h>
// After windows.h, whose types it uses.
#include <aclapi.h>

#include <string>
#include <vector>

#include "foundation/owned_handle.hpp"
#include "foundation/windows/wide_text.hpp"
#include "integration/skrim_fixture.hpp"
#include "skrim/os/files.hpp"

namespace skrim_test {
namespace {

namespace fs = std::filesystem;

using WindowsSkrim = SkrimTest;

// The file open as most programs read one: sharing reading and writing, not its deletion.
foundation::OwnedHandle held_by_a_reader(const fs::path& path) {
    return foundation::OwnedHandle(::CreateFileW(foundation::windows::extended_path(path).c_str(),
                                                 GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                 nullptr, OPEN_EXISTING, 0, nullptr));
}

TEST_F(WindowsSkrim, WhatSetupMakesIsTheCallersAlone) {
    ASSERT_EQ(skrim({"setup", "testid"}).status.code, 0);
    for (const fs::path& path :
         {home.kiv(), home.kiv() / "skrimery", home.kiv() / "skrimery" / ".locks",
          home.perch("testid"), home.perch("testid") / "inbox", home.perch("testid") / "info.json",
          home.perch("testid") / "ready"}) {
        const skrim::Result<skrim::FileInfo> info = skrim::examine_path(path);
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

// Grants Everyone `rights` on the file or directory at `path`, as a user may leave it by hand.
void let_everyone(const fs::path& path, DWORD rights) {
    const foundation::OwnedHandle file(
        ::CreateFileW(foundation::windows::extended_path(path).c_str(), READ_CONTROL | WRITE_DAC,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(file.valid()) << path;
    EXPLICIT_ACCESSW everyone{};
    everyone.grfAccessPermissions = rights;
    everyone.grfAccessMode = GRANT_ACCESS;
    everyone.grfInheritance = NO_INHERITANCE;
    everyone.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
    everyone.Trustee.ptstrName = const_cast<wchar_t*>(L"EVERYONE");
    PACL acl = nullptr;
    ASSERT_EQ(::SetEntriesInAclW(1, &everyone, nullptr, &acl), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(::SetSecurityInfo(file.get(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                nullptr, acl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
    ::LocalFree(acl);
}

// A data directory of the caller's that Everyone may write (left so by hand) is made private,
// and the message goes through.
TEST_F(WindowsSkrim, ADataDirectoryOthersMayWriteIsTightenedAndUsed) {
    fs::create_directories(home.kiv());
    let_everyone(home.kiv(), GENERIC_ALL);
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
            const foundation::OwnedHandle reader = held_by_a_reader(path);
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

// A lock file that others may open is set aside, and nothing anyone else can make or hold stops
// that: not a mutex of the name an earlier skrim waited on without limit for the set-aside (any
// process of the session could make and hold it), nor a directory at the fixed name it set files
// aside as (which no rename replaces). The file goes under a name of skrim's own making, moved
// through the handle it was judged by, and the command goes on.
TEST_F(WindowsSkrim, ASetAsideNeedsNothingThatOthersCanMakeOrHold) {
    enum class Squat { mutex, directory_at_the_old_name };
    for (const Squat squat : {Squat::mutex, Squat::directory_at_the_old_name}) {
        SCOPED_TRACE(squat == Squat::mutex ? "mutex" : "directory at the old name");
        ASSERT_EQ(skrim({"setup", "hub"}).status.code, 0);
        const fs::path locks = home.kiv() / "skrimery" / ".locks";
        const fs::path lock = locks / "hub.lock";
        let_everyone(lock, GENERIC_READ);
        ASSERT_NE(skrim::examine_path(lock)->permissions & 0004, 0U);
        foundation::OwnedHandle mutex;
        if (squat == Squat::mutex) {
            const skrim::FileId id = skrim::examine_path(locks)->id;
            const std::wstring name = L"Local\\skrim-set-aside-" + std::to_wstring(id.device) +
                                      L"-" + std::to_wstring(id.number);
            mutex = foundation::OwnedHandle(::CreateMutexW(nullptr, TRUE, name.c_str()));
            ASSERT_TRUE(mutex.valid());
        } else {
            fs::create_directory(locks / ".rejected-hub.lock");
        }
        process::TimedOutput sent =
            run(home.skrim({"send", "hub", "peer"}, "through\n"), std::chrono::seconds(20));
        ASSERT_FALSE(sent.timed_out) << "the send waited for the squatter";
        EXPECT_EQ(sent.output.status.code, 0) << sent.output.stderr_bytes;
        EXPECT_EQ(count_of(sent.output.stderr_bytes, "skrim: set aside " + lock.string() + ": "),
                  1U)
            << sent.output.stderr_bytes;
        // The new lock file is private, the old one lies under a name of skrim's own, and what the
        // squatter made is as it was.
        EXPECT_EQ(skrim::examine_path(lock)->permissions & 0077, 0U);
        std::size_t aside = 0;
        for (const std::string& entry : list_dir(locks)) {
            aside += entry.starts_with(".rejected-hub.lock.") ? 1 : 0;
        }
        EXPECT_EQ(aside, 1U) << ::testing::PrintToString(list_dir(locks));
        EXPECT_EQ(fs::is_directory(locks / ".rejected-hub.lock"),
                  squat == Squat::directory_at_the_old_name);
        EXPECT_EQ(skrim({"poll", "hub", "--once"}).stdout_bytes, handed_over("peer", "through\n"));
        ASSERT_EQ(skrim({"stop", "hub"}).status.code, 0);
        for (const std::string& entry : list_dir(locks)) {
            fs::remove(locks / entry);
        }
    }
}

// A stop whose perch holds a message that a program reads without sharing its deletion returns
// at once all the same: the perch leaves the tree by its move into the trash, and what the reader
// holds stays there, said on stderr, until a removal after the reader let go frees it. Before,
// the stop tried again for minutes (100 passes of about two seconds).
TEST_F(WindowsSkrim, AStopReturnsThoughAReaderHoldsAMessage) {
    ASSERT_EQ(skrim({"setup", "hub"}).status.code, 0);
    ASSERT_EQ(skrim({"setup", "other"}).status.code, 0);
    ASSERT_EQ(skrim({"send", "hub", "peer"}, "held\n").status.code, 0);
    const std::vector<std::string> waiting = inbox("hub");
    ASSERT_EQ(waiting.size(), 1U);
    const fs::path trash = home.kiv() / "skrimery" / ".trash";
    {
        const foundation::OwnedHandle reader =
            held_by_a_reader(home.perch("hub") / "inbox" / waiting[0]);
        ASSERT_TRUE(reader.valid()) << ::GetLastError();
        process::Output stop = skrim({"stop", "hub"});
        EXPECT_EQ(stop.status.code, 0);
        EXPECT_TRUE(stop.stderr_bytes.starts_with("skrim: cannot remove " + trash.string()))
            << stop.stderr_bytes;
        EXPECT_TRUE(stop.stderr_bytes.ends_with("\nSTOPPED:hub\n")) << stop.stderr_bytes;
        EXPECT_FALSE(fs::exists(home.perch("hub")));
        EXPECT_EQ(list_dir(trash).size(), 1U);
        EXPECT_EQ(skrim({"list"}).stderr_bytes, "ACTIVE:other\n");
    }
    process::Output stop = skrim({"stop", "other"});
    EXPECT_EQ(stop.stderr_bytes, "STOPPED:other\n");
    EXPECT_FALSE(fs::exists(trash));
}

// A record whose owner was gone before its start could be read says so ("pid_started":-1): the
// process now given its id, this test for the occasion, is not the owner, and the perch is not
// in use. Before, such a record had no start, and any process of the id was taken for the owner.
TEST_F(WindowsSkrim, AnOwnerThatWasGoneAtSetupStaysGone) {
    const std::string record = perch_record("hub", own_pid());
    home.write_perch("hub", record.substr(0, record.size() - 1) + R"(,"pid_started":-1})");
    home.write_perch("alive", perch_record("alive", own_pid()));
    EXPECT_EQ(skrim({"list", "--all"}).stderr_bytes, "ACTIVE:alive\nOFFLINE:hub\n");
    EXPECT_EQ(skrim({"cleanup-session"}).stderr_bytes, "REMOVED:hub\nCLEANED:1\n");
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
    foundation::OwnedHandle reader(::CreateFileW(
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
