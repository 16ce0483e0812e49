// The Windows backend's own rules: the names Windows keeps, trust from owners and access lists,
// LockFileEx on a byte past the data, a reused pid told apart by its start, and the bounded retry
// of passing sharing conflicts.
#include <windows.h>
// After windows.h, whose types they use.
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "command_line.hpp"
#include "foundation/error_text.hpp"
#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "foundation/windows/wide_text.hpp"
#include "os/windows/testing_seams.hpp"
#include "os/windows/windows_calls.hpp"
#include "platform_expectations.hpp"
#include "skrim/errors.hpp"
#include "skrim/ids.hpp"
#include "skrim/os/file_lock.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/processes.hpp"
#include "skrim/os/trusted_dir.hpp"
#include "skrim/perch.hpp"
#include "testing_seams.hpp"

namespace skrim {
namespace {

namespace fs = std::filesystem;

TEST(WindowsNames, DeviceNamesAndATrailingDotAreRefusedAsIdsAndNothingIsMade) {
    struct Case {
        const char* id;
        bool refused;
    };
    const Case cases[] = {
        {"CON", true},    {"con", true},     {"Nul.txt", true},  {"aux.tar.gz", true},
        {"PRN", true},    {"COM1", true},    {"lpt9.log", true}, {"com9", true},
        {"agent.", true}, {"COM0", false},   {"LPT10", false},   {"CONSOLE", false},
        {"nul_", false},  {"my.con", false}, {"COM", false},     {"alpha", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(name_refusal(c.id).has_value(), c.refused) << c.id;
        EXPECT_EQ(is_valid_id(c.id), !c.refused) << c.id;
        if (c.refused) {
            try {
                require_valid_id(c.id, "perch id");
                ADD_FAILURE() << c.id << " was taken";
            } catch (const SkrimError& error) {
                EXPECT_EQ(error.exit_code(), exit_usage) << c.id;
                EXPECT_NE(std::string(error.what()).find("Windows"), std::string::npos)
                    << error.what();
            }
        }
    }
}

// The caller's SID as text, for the access lists the tests give.
std::wstring caller() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    std::vector<unsigned char> user(256);
    DWORD size = 0;
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, user.data(),
                                      static_cast<DWORD>(user.size()), &size));
    ::CloseHandle(token);
    LPWSTR text = nullptr;
    EXPECT_TRUE(
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text));
    std::wstring sid = text;
    ::LocalFree(text);
    return sid;
}

// An access list letting the caller do everything and `others` (Everyone) do `rights`.
std::wstring sddl_with_everyone(const std::wstring& rights) {
    return L"D:P(A;OICI;FA;;;" + caller() + L")(A;OICI;" + rights + L";;;WD)";
}

// The names `name` of `dir` was set aside as.
std::vector<std::string> set_aside(const TrustedDir& dir, const std::string& name) {
    std::vector<std::string> names = directory_entries(dir);
    std::erase_if(names, [&](const std::string& entry) {
        return !entry.starts_with(set_aside_prefix + name + ".");
    });
    return names;
}

class WindowsTrust : public ::testing::Test {
  protected:
    foundation::TempDir home_ = foundation::TempDir::create();

    // Makes `path` (a directory, or a file), then gives it the access list `sddl`: Wine keeps a
    // list given at creation within the umask, one set afterwards as it is.
    static void make(const fs::path& path, const std::wstring& sddl, bool directory) {
        const std::wstring wide = foundation::windows::extended_path(path);
        if (directory) {
            ASSERT_TRUE(::CreateDirectoryW(wide.c_str(), nullptr)) << path;
        } else {
            HANDLE file =
                ::CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
            ::CloseHandle(file);
        }
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            sddl.c_str(), SDDL_REVISION_1, &descriptor, nullptr));
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL dacl = nullptr;
        ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
        HANDLE opened = ::CreateFileW(wide.c_str(), READ_CONTROL | WRITE_DAC, share_all, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        ASSERT_NE(opened, INVALID_HANDLE_VALUE) << path;
        EXPECT_EQ(::SetSecurityInfo(opened, SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr),
                  static_cast<DWORD>(ERROR_SUCCESS));
        ::CloseHandle(opened);
        ::LocalFree(descriptor);
    }
};

// What skrim makes is the caller's alone: nobody else may even read it.
TEST_F(WindowsTrust, WhatSkrimMakesIsTheCallersAlone) {
    std::optional<TrustedDir> data = TrustedDir::open(home_.path() / "kiv", true);
    ASSERT_TRUE(data);
    TrustedDir child = data->make_child("perch");
    create_file_if_missing_at(child, "ready", child.path() / "ready");
    for (const fs::path& path : {data->path(), child.path(), child.path() / "ready"}) {
        const Result<FileInfo> info = examine_path(path);
        ASSERT_TRUE(info) << path;
        EXPECT_TRUE(info->owned_by_caller) << path;
        EXPECT_EQ(info->permissions & 0777, 0700U) << path;
    }
    EXPECT_FALSE(file_distrust_reason(*examine_path(child.path() / "ready"), OthersMay::nothing));
}

// A directory of the caller's that others may write is made private and used; under Wine, which
// keeps access lists as modes, what it shows of the result is checked all the same.
TEST_F(WindowsTrust, ADirectoryOthersMayWriteIsTightenedAndUsed) {
    const fs::path open_dir = home_.path() / "open";
    make(open_dir, sddl_with_everyone(L"FA"), true);
    const Result<FileInfo> before = examine_path(open_dir);
    ASSERT_TRUE(before);
    ASSERT_NE(before->permissions & 0002, 0U) << "Everyone's write was not seen";

    std::optional<TrustedDir> dir = TrustedDir::open(open_dir, false);
    ASSERT_TRUE(dir);
    const Result<FileInfo> after = examine(dir->handle());
    ASSERT_TRUE(after);
    // Nobody else may write it now. (Wine, mapping the list to a mode, still shows Everyone's
    // reading, which Windows drops with the rest.)
    EXPECT_EQ(after->permissions & 0022, 0U);
    EXPECT_EQ(after->permissions & 0700, 0700U);
}

// A file others may write is not believed, and a lock file others may merely open is set aside
// and replaced by a private one.
TEST_F(WindowsTrust, FilesOthersMayUseAreRefusedOrSetAside) {
    std::optional<TrustedDir> dir = TrustedDir::open(home_.path() / "kiv", true);
    ASSERT_TRUE(dir);
    make(dir->path() / "written", sddl_with_everyone(L"FW"), false);
    make(dir->path() / "read", sddl_with_everyone(L"FR"), false);

    const Result<FileInfo> written = examine_at(*dir, "written");
    ASSERT_TRUE(written);
    EXPECT_TRUE(file_distrust_reason(*written, OthersMay::read));
    const Result<FileInfo> read = examine_at(*dir, "read");
    ASSERT_TRUE(read);
    EXPECT_FALSE(file_distrust_reason(*read, OthersMay::read));
    EXPECT_TRUE(file_distrust_reason(*read, OthersMay::nothing));

    { FileLock lock(*dir, "read", FileLock::Mode::exclusive); }
    EXPECT_EQ(set_aside(*dir, "read").size(), 1U);
    const Result<FileInfo> made = examine_at(*dir, "read");
    ASSERT_TRUE(made);
    EXPECT_NE(made->id, read->id);
    EXPECT_FALSE(file_distrust_reason(*made, OthersMay::nothing));
}

// A lock file others may open cannot be moved while a program reads it without sharing its
// deletion (as most programs read): the set-aside is tried again for about two seconds and goes
// through once the reader lets go; while it holds on, the lock fails, saying so, and the file stays
// where it was. Before, it was not even opened to be judged ("cannot open lock").
TEST_F(WindowsTrust, ALockFileOthersMayOpenIsSetAsideOnceItsReaderLetsGo) {
    std::optional<TrustedDir> dir = TrustedDir::open(home_.path() / "kiv", true);
    ASSERT_TRUE(dir);
    make(dir->path() / "read", sddl_with_everyone(L"FR"), false);
    static HANDLE reader = INVALID_HANDLE_VALUE;
    reader = ::CreateFileW(foundation::windows::extended_path(dir->path() / "read").c_str(),
                           GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    try {
        FileLock lock(*dir, "read", FileLock::Mode::exclusive);
        ADD_FAILURE() << "a lock file others may open was locked";
    } catch (const SkrimError& error) {
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("cannot set aside " + (dir->path() / "read").string() + ": "))
            << error.what();
    }
    EXPECT_TRUE(set_aside(*dir, "read").empty());

    // The reader lets go while the set-aside is tried again (at the third try of a call that
    // meets conflicts).
    static int tries = 0;
    testing_seam::set_inject_failure([]() -> DWORD {
        if (++tries == 3) {
            ::CloseHandle(reader);
        }
        return 0;
    });
    try {
        FileLock lock(*dir, "read", FileLock::Mode::exclusive);
    } catch (const SkrimError& error) {
        ADD_FAILURE() << error.what();
    }
    testing_seam::set_inject_failure(nullptr);
    EXPECT_EQ(set_aside(*dir, "read").size(), 1U);
    const Result<FileInfo> made = examine_at(*dir, "read");
    ASSERT_TRUE(made);
    EXPECT_FALSE(file_distrust_reason(*made, OthersMay::nothing));
}

TEST_F(WindowsTrust, ALinkIsNeverADirectoryToTrust) {
    const fs::path target = home_.path() / "target";
    fs::create_directory(target);
    const fs::path link = home_.path() / "link";
    if (!::CreateSymbolicLinkW(
            foundation::windows::extended_path(link).c_str(),
            foundation::windows::extended_path(target).c_str(),
            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "no symbolic link may be made here: " << ::GetLastError();
    }
    const Result<FileInfo> info = examine_path(link);
    if (!info || info->kind != FileKind::symbolic_link) {
        // Wine makes a Unix symbolic link, which it shows as the directory it leads to.
        GTEST_SKIP() << "this system shows the link as what it leads to";
    }
    EXPECT_THROW(TrustedDir::open(link, false), SkrimError);
}

// Windows' names ignore case: a child opened by name must be stored under exactly that name, or it
// is another's. The data directory, named by the user, is theirs in whatever case they write it.
TEST_F(WindowsTrust, AChildWhoseNameDiffersInCaseIsAnothersAndNeverTakenOver) {
    std::optional<TrustedDir> data = TrustedDir::open(home_.path() / "Kiv", true);
    ASSERT_TRUE(data);
    const TrustedDir alice = data->make_child("Alice");
    if (!fs::exists(data->path() / "alice")) {
        GTEST_SKIP() << "file names keep case here";
    }
    EXPECT_FALSE(data->open_child("alice", false));
    EXPECT_FALSE(data->open_child("ALICE", false));
    for (const char* name : {"alice", "ALICE"}) {
        try {
            data->make_child(name);
            ADD_FAILURE() << name << " was taken for Alice";
        } catch (const SkrimError& error) {
            EXPECT_EQ(error.exit_code(), exit_failure);
            EXPECT_EQ(std::string(error.what()),
                      "cannot create directory " + (data->path() / name).string() +
                          ": Alice is there already, and Windows file names ignore case");
        }
    }
    EXPECT_EQ(directory_entries(*data), std::vector<std::string>{"Alice"});
    const std::optional<TrustedDir> again = data->open_child("Alice", false);
    ASSERT_TRUE(again);
    EXPECT_EQ(examine(again->handle())->id, examine(alice.handle())->id);
    EXPECT_TRUE(TrustedDir::open(home_.path() / "kiv", false));
}

class WindowsLocks : public ::testing::Test {
  protected:
    foundation::TempDir directory_ = foundation::TempDir::create();
    TrustedDir dir_ = *TrustedDir::open(directory_.path(), false);
};

// The byte locked lies far past the data, so the holder still reads and writes a lock file that
// keeps data (the sequence), and a removed lock file is made again by the next locker.
TEST_F(WindowsLocks, TheHolderUsesTheDataAndARemovedFileIsMadeAgain) {
    std::optional<FileLock> lock;
    lock.emplace(dir_, "sequence", FileLock::Mode::exclusive);
    ASSERT_TRUE(write_at(lock->handle(), "42", 0));
    char buffer[4] = {};
    EXPECT_EQ(read_at(lock->handle(), buffer, sizeof buffer, 0).value(), 2U);
    EXPECT_EQ(std::string(buffer, 2), "42");
    lock->remove_file(dir_, "sequence");
    // Gone from its path at once with POSIX semantics, at the holder's close without them.
    lock.reset();
    EXPECT_FALSE(entry_exists_at(dir_, "sequence"));
    EXPECT_FALSE(lock_held(dir_, "sequence"));
    FileLock again(dir_, "sequence", FileLock::Mode::exclusive);
    EXPECT_EQ(read_at(again.handle(), buffer, sizeof buffer, 0).value(), 0U);
}

TEST(WindowsOwner, APidGivenToALaterProcessIsNotTheOwner) {
    const long long self = current_process_id();
    const long long started = process_start_time(self);
    ASSERT_NE(started, 0);
    EXPECT_TRUE(process_alive(self, started));
    EXPECT_TRUE(process_alive(self));  // a record of an older skrim, without the start
    // The same id, a start recorded for another process: that one is gone.
    EXPECT_FALSE(process_alive(self, started - 10'000'000));
    EXPECT_FALSE(process_alive(self, started + 1));
}

// An owner already gone when its perch was registered has no start to read. Before, none was
// recorded, so that any later process given its id was taken for it, and the perch was in use
// again. It gets a start that no process has.
TEST(WindowsOwner, AnOwnerGoneBeforeItsStartWasReadIsNeverAlive) {
    constexpr long long no_such_process = 0x7FFFFFFC;  // a multiple of 4, as ids are
    ASSERT_EQ(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, no_such_process), nullptr);
    const long long started = process_start_time(no_such_process);
    EXPECT_EQ(started, start_of_no_process);
    EXPECT_FALSE(process_alive(no_such_process, started));
    // The id given to a later process, which this one stands for: not the owner either.
    EXPECT_FALSE(process_alive(current_process_id(), started));
}

// A perch stopped while `list --verbose` looks at it, between its opening and its visit (Wine
// cannot be made to time a stop so): it is left out, and the others are listed, exit 0. Before,
// the listing of its inbox by its old path failed the whole list: "cannot list a directory: Path
// not found.", and no perch named.
TEST(WindowsListing, APerchThatGoesAwayDuringAListIsLeftOut) {
    const foundation::TempDir home = foundation::TempDir::create();
    const fs::path skrimery = home.path() / "kiv" / "skrimery";
    constexpr auto owner_only = foundation::Access::owner_only;
    for (const std::string id : {"a", "b", "c"}) {
        foundation::create_directories(skrimery / id / "inbox", owner_only);
        foundation::write_file(skrimery / id / "ready", "", owner_only);
        foundation::write_file(
            skrimery / id / "info.json",
            R"({"skrim_id":")" + id + R"(","pid":)" + std::to_string(current_process_id()) + "}",
            owner_only);
    }
    static fs::path from;
    static fs::path to;
    from = skrimery / "b";
    to = home.path() / "b-stopped";
    testing_seam::set_before_visit([](const std::string& id) {
        if (id == "b") {
            EXPECT_TRUE(::MoveFileExW(from.wstring().c_str(), to.wstring().c_str(), 0))
                << ::GetLastError();
        }
    });
    ASSERT_TRUE(::SetEnvironmentVariableW(L"KIV_HOME", (home.path() / "kiv").wstring().c_str()));
    std::string args[] = {"skrim", "list", "--verbose", "--all"};
    char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data()};
    int code = -1;
    std::string reported;
    {
        CapturedStderr captured(home.path() / "err");
        code = run_command_line(4, argv);
        reported = captured.text();
    }
    testing_seam::set_before_visit(nullptr);
    ::SetEnvironmentVariableW(L"KIV_HOME", nullptr);
    EXPECT_EQ(code, 0) << reported;
    const std::string described = " pending=0 rejected=0\n  ";
    EXPECT_EQ(reported, "ACTIVE:a" + described + R"({"skrim_id":"a","pid":)" +
                            std::to_string(current_process_id()) + "}\nACTIVE:c" + described +
                            R"({"skrim_id":"c","pid":)" + std::to_string(current_process_id()) +
                            "}\n");
    EXPECT_TRUE(fs::exists(to / "inbox"));
}

// Fails the next `failures` tries of retry_transient with a sharing violation.
class SharingViolations {
  public:
    explicit SharingViolations(int failures) {
        left = failures;
        tried = 0;
        testing_seam::set_inject_failure([]() -> DWORD {
            ++tried;
            return left-- > 0 ? ERROR_SHARING_VIOLATION : 0;
        });
    }
    ~SharingViolations() { testing_seam::set_inject_failure(nullptr); }
    SharingViolations(const SharingViolations&) = delete;
    SharingViolations& operator=(const SharingViolations&) = delete;

    static inline int left = 0;
    static inline int tried = 0;
};

class WindowsRetry : public ::testing::Test {
  protected:
    foundation::TempDir directory_ = foundation::TempDir::create();
    TrustedDir dir_ = *TrustedDir::open(directory_.path(), false);
    TrustedDir inbox_ = dir_.make_child("inbox");

    void SetUp() override { std::ofstream(directory_.path() / "message") << "body"; }
    std::vector<std::string> inbox() const { return directory_entries(inbox_); }
};

TEST_F(WindowsRetry, AMoveMetBySharingViolationsIsTriedAgainUntilItGoesThrough) {
    {
        SharingViolations violations(5);
        EXPECT_TRUE(move_without_replacing(dir_, "message", inbox_, "1.msg"));
        EXPECT_EQ(SharingViolations::tried, 6);
    }
    EXPECT_EQ(inbox(), std::vector<std::string>{"1.msg"});
    EXPECT_FALSE(entry_exists_at(dir_, "message"));
}

// A conflict that does not pass is reported with its own error once the tries are spent, and the
// message is still in one place only: where it was.
TEST_F(WindowsRetry, AConflictThatLastsIsReportedAndTheMessageStaysWhereItWas) {
    {
        SharingViolations violations(1'000);
        const Result<void> moved = move_without_replacing(dir_, "message", inbox_, "1.msg");
        ASSERT_FALSE(moved);
        EXPECT_EQ(moved.error().number(), ERROR_SHARING_VIOLATION);
        EXPECT_GT(SharingViolations::tried, 1);
        EXPECT_LT(SharingViolations::tried, 100);
    }
    EXPECT_TRUE(inbox().empty());
    EXPECT_TRUE(entry_exists_at(dir_, "message"));
    // Once the conflict is gone, the same move places it, once.
    EXPECT_TRUE(move_without_replacing(dir_, "message", inbox_, "1.msg"));
    EXPECT_EQ(inbox(), std::vector<std::string>{"1.msg"});
}

// Windows refuses to replace a file that another process has open, even one that shares its
// deletion as skrim's own readers do (a `list --verbose` reading the record), and says access
// denied; Wine replaces it, so the refusal is made here. The record is replaced once the reader
// lets go; a refusal that lasts is reported after about two seconds, and leaves the old record
// and no temporary file. Before, the first refusal failed the setup.
TEST_F(WindowsRetry, ARecordThatAReaderHoldsIsReplacedOnceItLetsGo) {
    static int refusals = 0;
    static int tried = 0;
    testing_seam::set_refuse_replacing([]() -> DWORD {
        ++tried;
        return refusals-- > 0 ? ERROR_ACCESS_DENIED : 0;
    });
    const fs::path shown = directory_.path() / "info.json";
    replace_file_at(dir_, "info.json", "first", shown);
    refusals = 3;
    tried = 0;
    try {
        replace_file_at(dir_, "info.json", "second", shown);
    } catch (const SkrimError& error) {
        ADD_FAILURE() << error.what();
    }
    EXPECT_EQ(tried, 4);
    EXPECT_EQ(read_small_file(shown, 64), std::optional<std::string>("second"));

    refusals = 1'000;
    tried = 0;
    try {
        replace_file_at(dir_, "info.json", "third", shown);
        ADD_FAILURE() << "a refusal that lasts was not reported";
    } catch (const SkrimError& error) {
        EXPECT_EQ(std::string(error.what()), "cannot replace " + shown.string() + ": " +
                                                 foundation::error_text(ERROR_ACCESS_DENIED));
    }
    EXPECT_GT(tried, 1);
    EXPECT_LT(tried, 100);
    testing_seam::set_refuse_replacing(nullptr);
    EXPECT_EQ(read_small_file(shown, 64), std::optional<std::string>("second"));
    EXPECT_EQ(directory_entries(dir_), (std::vector<std::string>{"inbox", "info.json", "message"}));

    // A refusal to move where no file is replaced is no reader's: it stands at once.
    tried = 0;
    testing_seam::set_refuse_replacing([]() -> DWORD {
        ++tried;
        return ERROR_ACCESS_DENIED;
    });
    const Result<void> refused = rename_at(dir_, "message", dir_, "moved");
    testing_seam::set_refuse_replacing(nullptr);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().number(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(tried, 1);
}

// A taken name is no conflict: the move fails, and the file at the name stays.
TEST_F(WindowsRetry, TheMoveNeverReplaces) {
    std::ofstream(directory_.path() / "inbox" / "1.msg") << "first";
    const Result<void> moved = move_without_replacing(dir_, "message", inbox_, "1.msg");
    ASSERT_FALSE(moved);
    EXPECT_TRUE(is_taken(moved.error())) << moved.error().number();
    EXPECT_TRUE(entry_exists_at(dir_, "message"));
    std::ifstream kept(directory_.path() / "inbox" / "1.msg");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "first");
}

}  // namespace
}  // namespace skrim
