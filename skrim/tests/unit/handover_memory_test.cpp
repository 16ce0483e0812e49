// Lack of memory for one message is a passing error of that message alone. The fault is injected
// by refusing large allocations in this test program (a sanitizer brings its own allocator, so
// there the test is skipped).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>

#include "foundation/error_text.hpp"
#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "platform_expectations.hpp"
#include "sanitized.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"

namespace {
// Allocations of at least this many bytes fail while it is not 0.
std::atomic<std::size_t> refuse_from{0};
}  // namespace

#if !SKRIM_TEST_SANITIZED
// The default operator delete frees with free(), so taking memory with malloc() stays compatible.
void* operator new(std::size_t size) {
    const std::size_t limit = refuse_from.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit) {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
#endif

namespace skrim {
namespace {

std::string spooled(const std::string& sender, const std::string& body) {
    return "skrim-message 1 " + sender + " n " + std::to_string(body.size()) + "\n" + body;
}

TEST(HandoverMemory, AMessageWithoutMemoryStaysAndTheOthersAreHandedOver) {
    if (SKRIM_TEST_SANITIZED) {
        GTEST_SKIP() << "a sanitizer's allocator cannot be made to fail on purpose";
    }
    foundation::TempDir directory = foundation::TempDir::create();
    const std::filesystem::path& root = directory.path();
    std::optional<TrustedDir> perch_dir = TrustedDir::open(root / "perch", true);
    ASSERT_TRUE(perch_dir.has_value());
    std::optional<TrustedDir> inbox_dir = perch_dir->open_child("inbox", true);
    Perch perch{"perch", std::move(*perch_dir), std::move(inbox_dir)};
    ASSERT_TRUE(perch.inbox.has_value());
    const std::string big_name = "00000000000000000001-0000000001-0000000000.msg";
    const std::string big_body(std::size_t{2} << 20, 'B');
    foundation::write_file(root / "perch" / "inbox" / big_name, spooled("big", big_body));
    foundation::write_file(
        root / "perch" / "inbox" / "00000000000000000002-0000000001-0000000000.msg",
        spooled("small", "fits\n"));
    foundation::OwnedHandle out = foundation::create_file(root / "out");
    HandledSenders senders(perch.dir);
    KnownHeaders known;

    HandOver short_of_memory;
    std::string reported;
    {
        CapturedStderr captured(root / "err");
        refuse_from = std::size_t{512} << 10;
        short_of_memory = hand_over_waiting(perch, senders, known, out.get());
        refuse_from = 0;
        reported = captured.text();
    }
    EXPECT_EQ(short_of_memory.handed, 1u);
    EXPECT_EQ(short_of_memory.failed, 1u);
    EXPECT_FALSE(short_of_memory.output_lost);
    EXPECT_EQ(read_small_file(root / "out", 1 << 20).value_or(""), "__REPLY_TO__:small\nfits\n");
    EXPECT_EQ(directory_entries(*perch.inbox), std::vector<std::string>{big_name});
    EXPECT_NE(reported.find((root / "perch" / "inbox" / big_name).string()), std::string::npos)
        << reported;
    EXPECT_NE(reported.find(ErrorCode::of(Failure::out_of_memory).message()), std::string::npos)
        << reported;

    // With memory back it is handed over whole.
    foundation::OwnedHandle later_out = foundation::create_file(root / "later");
    HandOver later = hand_over_waiting(perch, senders, known, later_out.get());
    EXPECT_EQ(later.handed, 1u);
    EXPECT_EQ(later.failed, 0u);
    EXPECT_TRUE(read_small_file(root / "later", 4 << 20).value_or("") ==
                "__REPLY_TO__:big\n" + big_body + "\n");
    EXPECT_TRUE(directory_entries(*perch.inbox).empty());
}

}  // namespace
}  // namespace skrim
