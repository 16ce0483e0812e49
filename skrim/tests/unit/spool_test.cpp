#include "spool.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "handed_over.hpp"
#include "posix_file.hpp"

namespace skrim {
namespace {

// A perch directory with an inbox, removed afterwards.
class SpoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "spool-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        perch_ = pattern;
        std::filesystem::create_directory(perch_ / "inbox");
        inbox_ = open_cloexec(perch_ / "inbox", O_RDONLY | O_DIRECTORY);
        ASSERT_TRUE(inbox_.valid());
    }
    void TearDown() override { std::filesystem::remove_all(perch_); }

    void put_raw(const std::string& name, const std::string& bytes) {
        UniqueFd fd = open_cloexec(perch_ / "inbox" / name, O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_TRUE(write_all(fd.get(), bytes));
    }

    std::filesystem::path perch_;
    UniqueFd inbox_;
};

TEST(SpoolNames, SortInCreationOrderAndNeverRepeat) {
    std::string previous;
    std::set<std::string> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string name = new_message_name();
        ASSERT_TRUE(is_message_name(name)) << name;
        ASSERT_LT(previous, name);
        ASSERT_TRUE(seen.insert(name).second);
        previous = name;
    }
}

TEST(SpoolNames, OnlyTheSpoolPatternCounts) {
    std::string good = new_message_name();
    for (const std::string& name :
         {std::string("x.msg"), ".incoming-" + good, good + ".tmp", good.substr(1),
          "a" + good.substr(1), good.substr(0, good.size() - 3) + "txt"}) {
        EXPECT_FALSE(is_message_name(name)) << name;
    }
}

TEST_F(SpoolTest, SpooledMessagesArriveWholeInSendOrderLeavingNoTemporaryFile) {
    spool_message(perch_, {"first", false, std::string("a\0b", 3)});
    spool_message(perch_, {"second", true, "two\n"});

    std::vector<std::string> names = message_names(inbox_.get());
    ASSERT_EQ(names.size(), 2u);
    SpooledMessage first = read_spooled_message(inbox_.get(), names[0]);
    ASSERT_EQ(first.status, SpoolRead::kOk);
    EXPECT_EQ(first.message, (Message{"first", false, std::string("a\0b", 3)}));
    SpooledHeader second = read_spooled_header(inbox_.get(), names[1]);
    ASSERT_EQ(second.status, SpoolRead::kOk);
    EXPECT_TRUE(second.header.deferred);
    EXPECT_EQ(second.header.sender, "second");

    EXPECT_EQ(directory_entries(perch_), (std::vector<std::string>{"inbox"}));
    struct stat info {};
    ASSERT_EQ(::stat((perch_ / "inbox" / names[0]).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SpoolTest, BrokenFilesAreReportedNotHandedOver) {
    std::string name = new_message_name();
    put_raw(name, "skrim-message 1 a n 10\nshort");
    EXPECT_EQ(read_spooled_message(inbox_.get(), name).status, SpoolRead::kCorrupt);
    EXPECT_EQ(read_spooled_header(inbox_.get(), name).status, SpoolRead::kCorrupt);
    EXPECT_EQ(read_spooled_message(inbox_.get(), new_message_name()).status, SpoolRead::kGone);

    set_aside_corrupt(inbox_.get(), name);
    EXPECT_TRUE(message_names(inbox_.get()).empty());
    EXPECT_TRUE(std::filesystem::exists(perch_ / ("rejected-" + name)));
}

TEST_F(SpoolTest, ADirectoryWithAMessageNameIsNoMessage) {
    std::string name = new_message_name();
    std::filesystem::create_directory(perch_ / "inbox" / name);
    EXPECT_EQ(read_spooled_message(inbox_.get(), name).status, SpoolRead::kCorrupt);
    EXPECT_EQ(read_spooled_header(inbox_.get(), name).status, SpoolRead::kCorrupt);
}

TEST_F(SpoolTest, RemovingAMessageTwiceIsFine) {
    spool_message(perch_, {"a", false, "x"});
    std::string name = message_names(inbox_.get()).at(0);
    remove_spooled(inbox_.get(), name);
    EXPECT_NO_THROW(remove_spooled(inbox_.get(), name));
    EXPECT_TRUE(message_names(inbox_.get()).empty());
}

TEST(HandoverText, MarkerLineThenBodyEndingInALineFeed) {
    EXPECT_EQ(handover_text("bob", "hi\n"), "__REPLY_TO__:bob\nhi\n");
    EXPECT_EQ(handover_text("bob", "hi"), "__REPLY_TO__:bob\nhi\n");
    EXPECT_EQ(handover_text("bob", ""), "__REPLY_TO__:bob\n\n");
    EXPECT_EQ(handover_text("bob", std::string("\0", 1)),
              std::string("__REPLY_TO__:bob\n\0\n", 19));
}

}  // namespace
}  // namespace skrim
