// The spool where POSIX alone can show it: a symbolic link in the inbox, and a passing error (no
// descriptor left) while the inbox is read.
#include "skrim/spool.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "directory_fixtures.hpp"
#include "foundation/temp_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"

namespace skrim {
namespace {

// One message waiting.
class PosixSpool : public PerchWithInbox {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(PerchWithInbox::SetUp());
        spool_message(*perch_dir_, *inbox_dir_, {"a", false, std::string("x")});
    }
};

TEST_F(PosixSpool, ASymbolicLinkToAMessageIsNoMessage) {
    const std::string link = message_name(std::string(20, '9'));
    std::filesystem::create_symlink(perch_ / "inbox" / message_names(*inbox_dir_).at(0),
                                    perch_ / "inbox" / link);
    EXPECT_EQ(open_spooled_message(*inbox_dir_, link).value().spooled.status, SpoolRead::foreign);
    EXPECT_EQ(read_spooled_header(*inbox_dir_, link).value().status, SpoolRead::foreign);
}

// Holds the descriptor limit at the descriptors open now, so the next open fails with EMFILE.
class DescriptorsExhausted {
  public:
    DescriptorsExhausted() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = ::fcntl(0, F_DUPFD, 0);  // the lowest free descriptor
        ::close(highest);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(highest);
        ::setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~DescriptorsExhausted() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorsExhausted(const DescriptorsExhausted&) = delete;
    DescriptorsExhausted& operator=(const DescriptorsExhausted&) = delete;

  private:
    rlimit saved_{};
};

TEST_F(PosixSpool, APassingErrorIsNeitherCorruptionNorAnEmptyInbox) {
    std::string name = message_names(*inbox_dir_).at(0);
    std::optional<Result<OpenedMessage>> message;
    std::optional<Result<SpooledHeader>> header;
    // The error is looked at only once descriptors are back: UBSan's check of a virtual call
    // needs a descriptor of its own and misreports when it gets none.
    std::exception_ptr listing_error;
    {
        DescriptorsExhausted exhausted;
        message.emplace(open_spooled_message(*inbox_dir_, name));
        header.emplace(read_spooled_header(*inbox_dir_, name));
        try {
            message_names(*inbox_dir_);
        } catch (const SkrimError&) {
            listing_error = std::current_exception();
        }
    }
    bool listing_failed = false;
    if (listing_error) {
        try {
            std::rethrow_exception(listing_error);
        } catch (const SkrimError& error) {
            listing_failed =
                std::string(error.what()).find("Too many open files") != std::string::npos;
        }
    }
    ASSERT_FALSE(message->has_value());
    EXPECT_EQ(message->error().number(), EMFILE);
    ASSERT_FALSE(header->has_value());
    EXPECT_EQ(header->error().number(), EMFILE);
    EXPECT_TRUE(listing_failed);
    EXPECT_EQ(open_spooled_message(*inbox_dir_, name).value().spooled.status, SpoolRead::ok);
}

}  // namespace
}  // namespace skrim
