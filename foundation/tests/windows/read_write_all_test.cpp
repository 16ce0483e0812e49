// The read and write loops on Windows handles: anonymous pipes, overlapped named pipes (as the
// process layer's read ends are) and files.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "foundation/owned_handle.hpp"
#include "foundation/read_all.hpp"
#include "foundation/temp_dir.hpp"
#include "foundation/windows/wide_text.hpp"
#include "foundation/write_all.hpp"

namespace {

struct PipeEnds {
    foundation::OwnedHandle read_end;
    foundation::OwnedHandle write_end;
};

// Size 0 leaves the buffer size to the system, and the null security attributes keep child
// processes from inheriting either handle.
PipeEnds anonymous_pipe() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    return {foundation::OwnedHandle(read_end), foundation::OwnedHandle(write_end)};
}

// Both ends overlapped, with a buffer far smaller than what goes through.
PipeEnds overlapped_pipe() {
    // Process id and counter together give each call its own pipe name, so test programs running
    // side by side do not collide. The counter is not atomic: call this from one thread at a time.
    static int count = 0;
    const std::wstring name = L"\\\\.\\pipe\\foundation_test." +
                              std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(++count);
    // The server end must exist before the client opens the name, because OPEN_EXISTING creates
    // nothing. One instance is allowed, so the name serves a single pair.
    HANDLE read_end = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    EXPECT_NE(read_end, INVALID_HANDLE_VALUE);
    HANDLE write_end = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_NE(write_end, INVALID_HANDLE_VALUE);
    return {foundation::OwnedHandle(read_end), foundation::OwnedHandle(write_end)};
}

// The values repeat every 251 bytes, a length that does not divide a power-of-two block, so a
// lost, doubled or swapped 4096-byte block changes the result. Index 35 gives 245, index 36 gives
// 252 % 251 = 1.
std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 % 251);
    }
    return bytes;
}

struct PipeCase {
    const char* name;
    // A function rather than a finished pipe, so each test makes fresh ends and may close them.
    PipeEnds (*make)();
};

class ThroughAPipe : public testing::TestWithParam<PipeCase> {};

// More than the pipe holds: the writer waits on a full pipe, the reader on an empty one, and the
// end of the pipe (its writer closed) ends the read.
TEST_P(ThroughAPipe, EveryByteArrivesAndTheWritersCloseEndsTheRead) {
    PipeEnds pipe = GetParam().make();
    const std::string bytes = pattern(1 << 20);
    std::string received = "kept: ";
    bool read_ok = false;
    // The reader has to run before the write starts: 1 MiB is 256 times the overlapped pipe's
    // 4096-byte buffer, and with nobody reading the write would never finish. The thread fills
    // received and read_ok, so they may be read only after the join.
    std::thread reader(
        [&] { read_ok = foundation::read_all(pipe.read_end.get(), received).has_value(); });
    std::size_t written = 0;
    EXPECT_TRUE(foundation::write_all(pipe.write_end.get(), bytes, written));
    EXPECT_EQ(written, bytes.size());
    // Must come before the join: the read ends only when the last write handle is closed, so the
    // other order would wait forever.
    pipe.write_end.close();
    reader.join();
    EXPECT_TRUE(read_ok);
    // Comparing inside EXPECT_TRUE keeps a failure from printing a megabyte of bytes. The prefix
    // shows that the read appends.
    EXPECT_TRUE(received == "kept: " + bytes);
}

// A reader that leaves: the count says how much went out before the pipe broke.
TEST_P(ThroughAPipe, AWriteToAPipeWithoutReaderFailsWithTheCount) {
    PipeEnds pipe = GetParam().make();
    constexpr std::size_t taken_bytes = 100000;
    std::thread reader([&] {
        std::string taken;
        // The cap makes the read give up long before the 4 MiB are through; that failure is
        // expected, so the result is dropped. Closing the read end then breaks the pipe under the
        // writer.
        static_cast<void>(foundation::read_all(pipe.read_end.get(), taken, taken_bytes));
        pipe.read_end.close();
    });
    const std::string bytes(std::size_t{4} << 20, 'z');
    std::size_t written = 0;
    const foundation::Result<void> whole =
        foundation::write_all(pipe.write_end.get(), bytes, written);
    // Joined before the first ASSERT, which returns on failure: destroying a thread that is still
    // joinable ends the whole program.
    reader.join();
    ASSERT_FALSE(whole);
    const auto error = static_cast<DWORD>(whole.error().number());
    // Which of the two codes comes depends on the state in which the write finds the closing pipe.
    EXPECT_TRUE(error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) << error;
    EXPECT_GE(written, taken_bytes);
    EXPECT_LT(written, bytes.size());
}

INSTANTIATE_TEST_SUITE_P(Pipes, ThroughAPipe,
                         testing::Values(PipeCase{"Anonymous", anonymous_pipe},
                                         PipeCase{"Overlapped", overlapped_pipe}),
                         [](const auto& info) { return std::string(info.param.name); });

// Sharing for both reading and writing lets a test hold two handles to the same file at once.
foundation::OwnedHandle open_file(const std::filesystem::path& path, DWORD access,
                                  DWORD disposition, DWORD flags = 0) {
    return foundation::OwnedHandle(CreateFileW(foundation::windows::extended_path(path).c_str(),
                                               access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                               disposition, FILE_ATTRIBUTE_NORMAL | flags,
                                               nullptr));
}

// A file goes on from where the handle stands, one write after another, synchronous or
// overlapped; the cap counts the bytes this read takes.
TEST(FileHandles, WritesFollowEachOtherAndReadsGoOnFromThePosition) {
    foundation::TempDir dir = foundation::TempDir::create();
    const auto path = dir.path() / "file";
    for (const DWORD flags : {DWORD{0}, DWORD{FILE_FLAG_OVERLAPPED}}) {
        SCOPED_TRACE(flags == 0 ? "synchronous" : "overlapped");
        {
            // CREATE_ALWAYS empties the file left by the previous round, and the enclosing block
            // closes the handle before the reads begin.
            foundation::OwnedHandle file = open_file(path, GENERIC_WRITE, CREATE_ALWAYS, flags);
            ASSERT_TRUE(file.valid());
            EXPECT_TRUE(foundation::write_all(file.get(), "0123"));
            // Must land at offset 4. Windows keeps no file position for an overlapped handle, so a
            // write that began at 0 again would leave "456789" instead of all ten digits.
            EXPECT_TRUE(foundation::write_all(file.get(), "456789"));
        }
        foundation::OwnedHandle file = open_file(path, GENERIC_READ, OPEN_EXISTING, flags);
        ASSERT_TRUE(file.valid());
        char first[4] = {};
        EXPECT_TRUE(foundation::read_exactly_at(file.get(), first, 4, 0));
        std::string rest;
        // Fails only if the read starts at offset 0: ten bytes exceed the cap of 9, while the six
        // left after offset 4 would fit. The positioned read above must therefore not move where
        // this one begins.
        const foundation::Result<void> capped = foundation::read_all(file.get(), rest, 9);
        ASSERT_FALSE(capped);
        EXPECT_EQ(capped.error().number(), ERROR_FILE_TOO_LARGE);
        // A new handle starts at the beginning again. Ten bytes against a cap of 10 are still
        // whole, and the four already in the string do not count.
        foundation::OwnedHandle again = open_file(path, GENERIC_READ, OPEN_EXISTING, flags);
        std::string whole = "had ";
        EXPECT_TRUE(foundation::read_all(again.get(), whole, 10));
        EXPECT_EQ(whole, "had 0123456789");
    }
}

TEST(FileHandles, ReadExactlyAtReadsTheRangeAndCallsAShortFileUnreadable) {
    foundation::TempDir dir = foundation::TempDir::create();
    foundation::OwnedHandle file =
        open_file(dir.path() / "file", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_TRUE(foundation::write_all(file.get(), "0123456789"));
    char buffer[8] = {};
    // The write left the handle at the end of the file; the explicit offset 3 makes that
    // irrelevant.
    EXPECT_TRUE(foundation::read_exactly_at(file.get(), buffer, 4, 3));
    EXPECT_EQ(std::string(buffer, 4), "3456");
    // From offset 5 only five of the eight bytes exist, and a partly filled range counts as an
    // error, not as a short success.
    const foundation::Result<void> short_read =
        foundation::read_exactly_at(file.get(), buffer, 8, 5);
    ASSERT_FALSE(short_read);
    EXPECT_EQ(short_read.error().number(), ERROR_HANDLE_EOF);
    // An empty range right at the end, offset 10, asks for nothing and succeeds.
    EXPECT_TRUE(foundation::read_exactly_at(file.get(), buffer, 0, 10));
}

TEST(FileHandles, AnInvalidHandleFailsAndNothingToWriteIsNoError) {
    std::string bytes = "before";
    const foundation::Result<void> read = foundation::read_all(foundation::invalid_handle, bytes);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().number(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(bytes, "before");
    EXPECT_FALSE(foundation::write_all(foundation::invalid_handle, "x"));
    // With no bytes to send, even an invalid handle gives success, so this call cannot serve to
    // test a handle.
    EXPECT_TRUE(foundation::write_all(foundation::invalid_handle, ""));
}

}  // namespace
