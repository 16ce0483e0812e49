#include "skrim/spool.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "foundation/write_all.hpp"
#include "process/pipe.hpp"
#include "skrim/errors.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/os/files.hpp"

namespace skrim {
namespace {

// A perch directory with an inbox, removed afterwards.
class SpoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        perch_dir_ = TrustedDir::open(perch_, false);
        ASSERT_TRUE(perch_dir_.has_value());
        inbox_dir_ = perch_dir_->open_child("inbox", true);
        ASSERT_TRUE(inbox_dir_.has_value());
    }

    void spool(const OutgoingMessage& message) { spool_message(*perch_dir_, *inbox_dir_, message); }

    // The bytes the waiting message `name` is handed over as, written to a file.
    std::string handed_over(const std::string& name) {
        OpenedMessage opened = open_spooled_message(*inbox_dir_, name);
        EXPECT_EQ(opened.spooled.status, SpoolRead::ok) << name;
        foundation::FileDescriptor out(
            ::open((perch_ / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        EXPECT_EQ(HandoverText(opened).write_to(out.get()).outcome, HandoverWrite::Outcome::whole);
        std::string text = read_small_file(perch_ / "out", std::size_t{16} << 20).value_or("");
        std::filesystem::remove(perch_ / "out");
        return text;
    }

    void put_raw(const std::string& name, const std::string& bytes) {
        foundation::write_file(perch_ / "inbox" / name, bytes);
    }

    foundation::TempDir directory_ = foundation::TempDir::create();
    std::filesystem::path perch_ = directory_.path();
    std::optional<TrustedDir> perch_dir_;
    std::optional<TrustedDir> inbox_dir_;
};

std::string sequence(const char* digits) {
    return std::string(20 - std::string_view(digits).size(), '0') + digits;
}

TEST(SpoolNames, TheNextSequenceFollowsTheHighestWaitingOne) {
    struct Case {
        std::vector<std::string> names;
        std::string next;
    };
    const Case cases[] = {
        {{}, sequence("1")},
        {{message_name(sequence("7")), message_name(sequence("41")), "notes.txt"}, sequence("42")},
        {{message_name(sequence("99"))}, sequence("100")},
        // At the very top the sequence stays; pid and counter keep the names apart.
        {{message_name("99999999999999999999")}, "99999999999999999999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(next_sequence(c.names), c.next);
    }
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string name = message_name(sequence("5"));
        ASSERT_TRUE(is_message_name(name)) << name;
        ASSERT_TRUE(seen.insert(name).second) << name;
    }
}

TEST(SpoolNames, OnlyTheSpoolPatternCounts) {
    std::string good = message_name(sequence("1"));
    for (const std::string& name :
         {std::string("x.msg"), ".incoming-" + good, good + ".tmp", good.substr(1),
          "a" + good.substr(1), good.substr(0, good.size() - 3) + "txt"}) {
        EXPECT_FALSE(is_message_name(name)) << name;
    }
}

TEST_F(SpoolTest, SpooledMessagesArriveWholeInSendOrderLeavingNoTemporaryFile) {
    spool({"first", false, std::string("a\0b", 3)});
    spool({"second", true, std::string("two\n")});

    std::vector<std::string> names = message_names(*inbox_dir_);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(handed_over(names[0]), std::string("__REPLY_TO__:first\na\0b\n", 23));
    SpooledHeader second = read_spooled_header(*inbox_dir_, names[1]);
    ASSERT_EQ(second.status, SpoolRead::ok);
    EXPECT_TRUE(second.header.deferred);
    EXPECT_EQ(second.header.sender, "second");

    // No temporary file: only the sequence file stays beside the inbox.
    EXPECT_EQ(directory_entries(*perch_dir_), (std::vector<std::string>{"inbox", "sequence"}));
    struct stat info {};
    ASSERT_EQ(::stat((perch_ / "inbox" / names[0]).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SpoolTest, BrokenFilesAreReportedNotHandedOver) {
    std::string name = message_name(sequence("1"));
    put_raw(name, "skrim-message 1 a n 10\nshort");
    EXPECT_EQ(open_spooled_message(*inbox_dir_, name).spooled.status, SpoolRead::corrupt);
    EXPECT_EQ(read_spooled_header(*inbox_dir_, name).status, SpoolRead::corrupt);
    EXPECT_EQ(open_spooled_message(*inbox_dir_, message_name(sequence("2"))).spooled.status,
              SpoolRead::gone);

    set_aside(*perch_dir_, *inbox_dir_, name);
    EXPECT_TRUE(message_names(*inbox_dir_).empty());
    EXPECT_TRUE(std::filesystem::exists(perch_ / ("rejected-" + name)));
}

TEST_F(SpoolTest, OnlyRegularFilesOfTheCallerAreMessages) {
    std::string directory = message_name(sequence("1"));
    std::filesystem::create_directory(perch_ / "inbox" / directory);
    std::string link = message_name(sequence("2"));
    spool({"a", false, std::string("x")});
    std::filesystem::create_symlink(perch_ / "inbox" / message_names(*inbox_dir_).back(),
                                    perch_ / "inbox" / link);
    for (const std::string& name : {directory, link}) {
        EXPECT_EQ(open_spooled_message(*inbox_dir_, name).spooled.status, SpoolRead::foreign)
            << name;
        EXPECT_EQ(read_spooled_header(*inbox_dir_, name).status, SpoolRead::foreign) << name;
    }
}

TEST_F(SpoolTest, AMessageArrivingWhileOneIsHandedOverStillComesAfterIt) {
    spool({"a", false, std::string("x")});
    std::string first = message_names(*inbox_dir_).at(0);
    std::filesystem::rename(perch_ / "inbox" / first, perch_ / ("handing-" + first));
    spool({"b", false, std::string("y")});
    std::string second = message_names(*inbox_dir_).at(0);
    EXPECT_LT(first, second);
}

TEST_F(SpoolTest, ASequenceFileThatMissedChangesOfTheInboxIsNotTrusted) {
    spool({"a", false, std::string("x")});
    // Put there by hand, or flushed before a crash while the sequence file was not.
    put_raw(message_name(sequence("41")), "skrim-message 1 b n 1\ny");
    std::string stale = sequence("2") + " 0.000000000\n";
    foundation::write_file(perch_ / "sequence", stale);
    spool({"c", false, std::string("z")});
    std::vector<std::string> names = message_names(*inbox_dir_);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names.back().substr(0, 20), sequence("42"));
    EXPECT_EQ(read_spooled_header(*inbox_dir_, names.back()).header.sender, "c");
}

struct SendEnded {};

// While it lives, a send ends (as a kill would end it) once its message is in the inbox.
class SendsEndOncePlaced {
  public:
    SendsEndOncePlaced() {
        testing_seam::set_on_placed([] { throw SendEnded{}; });
    }
    ~SendsEndOncePlaced() { testing_seam::set_on_placed(nullptr); }
    SendsEndOncePlaced(const SendsEndOncePlaced&) = delete;
    SendsEndOncePlaced& operator=(const SendsEndOncePlaced&) = delete;
};

timespec modified_at(const std::filesystem::path& path) {
    const std::optional<FileInfo> info = examine_path(path);
    EXPECT_TRUE(info.has_value()) << path;
    const long long ns = info ? info->modified_ns : 0;
    return {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// A file system whose clock ticks once a second cannot tell two changes of the inbox within the
// same second apart: the second one is made to keep the stamp of the first.
void within_the_same_tick(const std::filesystem::path& dir, const timespec& stamp) {
    const timespec times[2] = {{0, UTIME_OMIT}, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), times, 0), 0) << dir;
}

std::vector<std::string> sequences_of(const std::vector<std::string>& names) {
    std::vector<std::string> sequences;
    sequences.reserve(names.size());
    for (const std::string& name : names) {
        sequences.push_back(name.substr(0, 20));
    }
    return sequences;
}

TEST_F(SpoolTest, ASendEndedOnceItsMessageWentInLeavesNoSequenceToGiveOutAgain) {
    spool({"a", false, std::string("first")});
    const timespec after_first = modified_at(perch_ / "inbox");
    {
        SendsEndOncePlaced ended;
        EXPECT_THROW(spool({"b", false, std::string("second")}), SendEnded);
    }
    ASSERT_NO_FATAL_FAILURE(within_the_same_tick(perch_ / "inbox", after_first));
    spool({"c", false, std::string("third")});

    const std::vector<std::string> names = message_names(*inbox_dir_);
    ASSERT_EQ(names.size(), 3u);
    const std::vector<std::string> sequences = sequences_of(names);
    EXPECT_EQ(std::set<std::string>(sequences.begin(), sequences.end()).size(), 3u)
        << sequences[0] << " " << sequences[1] << " " << sequences[2];
    std::string senders;
    for (const std::string& name : names) {
        senders += read_spooled_header(*inbox_dir_, name).header.sender;
    }
    EXPECT_EQ(senders, "abc");
}

// After a crash the sequence file may be behind the inbox, whose entries were flushed; a file of
// another boot is not believed, even when the inbox's stamp matches it.
TEST_F(SpoolTest, ASequenceFileOfAnotherBootIsNotBelieved) {
    spool({"a", false, std::string("x")});
    const std::string before_crash = read_small_file(perch_ / "sequence", 128).value_or("");
    ASSERT_EQ(before_crash.size(), 63u) << before_crash;
    spool({"b", false, std::string("y")});
    const std::string after = read_small_file(perch_ / "sequence", 128).value_or("");
    ASSERT_EQ(after.size(), 63u) << after;
    // The record of the first send, its boot long past, with the inbox's stamp of now.
    foundation::write_file(perch_ / "sequence",
                           before_crash.substr(0, 21) + "00000000000000000001" + after.substr(41));
    spool({"c", false, std::string("z")});
    EXPECT_EQ(sequences_of(message_names(*inbox_dir_)),
              (std::vector<std::string>{sequence("1"), sequence("2"), sequence("3")}));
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

TEST_F(SpoolTest, APassingErrorIsNeitherCorruptionNorAnEmptyInbox) {
    spool({"a", false, std::string("x")});
    std::string name = message_names(*inbox_dir_).at(0);
    OpenedMessage message;
    SpooledHeader header;
    // The error is looked at only once descriptors are back: UBSan's check of a virtual call
    // needs a descriptor of its own and misreports when it gets none.
    std::exception_ptr listing_error;
    {
        DescriptorsExhausted exhausted;
        message = open_spooled_message(*inbox_dir_, name);
        header = read_spooled_header(*inbox_dir_, name);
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
    EXPECT_EQ(message.spooled.status, SpoolRead::failed);
    EXPECT_EQ(message.spooled.error, EMFILE);
    EXPECT_EQ(header.status, SpoolRead::failed);
    EXPECT_EQ(header.error, EMFILE);
    EXPECT_TRUE(listing_failed);
    EXPECT_EQ(open_spooled_message(*inbox_dir_, name).spooled.status, SpoolRead::ok);
}

// Bodies around the piece size (1 MiB), which are written piece by piece, must come out the same.
TEST_F(SpoolTest, HandedOverAsMarkerLineThenBodyEndingInALineFeed) {
    const std::size_t piece = std::size_t{1} << 20;
    std::string long_body(3 * piece + 17, 'x');
    for (std::size_t i = 0; i < long_body.size(); i += 4093) {
        long_body[i] = static_cast<char>(i % 251);
    }
    struct Case {
        std::string body;
        std::string expected_tail;  // after the body
    };
    const Case cases[] = {
        {"hi\n", ""},
        {"hi", "\n"},
        {"", "\n"},
        {std::string("\0", 1), "\n"},
        // The marker line takes 18 bytes of the first piece: the body ends on, before and after
        // the piece's end.
        {std::string(piece - 18, 'a'), "\n"},
        {std::string(piece - 19, 'b') + "\n", ""},
        {std::string(piece - 17, 'c'), "\n"},
        {long_body, "\n"},
        {long_body + "\n", ""},
    };
    for (const Case& c : cases) {
        spool({"bob", false, c.body});
        std::string name = message_names(*inbox_dir_).back();
        EXPECT_TRUE(handed_over(name) == "__REPLY_TO__:bob\n" + c.body + c.expected_tail)
            << "a body of " << c.body.size() << " bytes came out changed";
        std::filesystem::remove(perch_ / "inbox" / name);
    }
}

// A body that ends early (the file shrank after it was opened) fails the copy. A regular file
// is cut back to where the message began; a pipe's reader has a part, and the result says so.
TEST_F(SpoolTest, ABodyThatCannotBeReadToItsEndLeavesNoPartInAFile) {
    const std::size_t piece = std::size_t{1} << 20;
    spool({"bob", false, std::string(2 * piece, 'q')});
    const std::string name = message_names(*inbox_dir_).at(0);
    const std::filesystem::path file = perch_ / "inbox" / name;

    foundation::FileDescriptor out(
        ::open((perch_ / "out").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(foundation::write_all(out.get(), "before\n"));
    OpenedMessage to_file = open_spooled_message(*inbox_dir_, name);
    OpenedMessage to_pipe = open_spooled_message(*inbox_dir_, name);
    std::filesystem::resize_file(file, piece + piece / 2);

    HandoverWrite into_file = HandoverText(to_file).write_to(out.get());
    EXPECT_EQ(into_file.outcome, HandoverWrite::Outcome::read_failed);
    EXPECT_EQ(into_file.error, EIO);
    EXPECT_FALSE(into_file.cut);
    EXPECT_EQ(read_small_file(perch_ / "out", 4 * piece).value_or(""), "before\n");
    EXPECT_EQ(::lseek(out.get(), 0, SEEK_CUR), 7);

    process::Pipe pipe = process::make_pipe();
    foundation::FileDescriptor& read_end = pipe.read_end;
    foundation::FileDescriptor& write_end = pipe.write_end;
    std::size_t received = 0;
    std::thread reader([&] {
        char buffer[65536];
        ssize_t got = 0;
        while ((got = ::read(read_end.get(), buffer, sizeof buffer)) > 0) {
            received += static_cast<std::size_t>(got);
        }
    });
    HandoverWrite into_pipe = HandoverText(to_pipe).write_to(write_end.get());
    write_end.close();
    reader.join();
    EXPECT_EQ(into_pipe.outcome, HandoverWrite::Outcome::read_failed);
    EXPECT_TRUE(into_pipe.cut);
    EXPECT_EQ(received, piece);
}

// The write of a hand-over fails half way, as on a full disk; before it fails, another writer of
// the same output file (through a descriptor of its own, -1: nobody) appends its line.
class OutputFailsHalfWay {
  public:
    explicit OutputFailsHalfWay(int other_writer) {
        other = other_writer;
        testing_seam::set_output_write([](int fd, std::string_view bytes, std::size_t& written) {
            const ssize_t got = ::write(fd, bytes.data(), bytes.size() / 2);
            written = got > 0 ? static_cast<std::size_t>(got) : 0;
            if (other >= 0) {
                static_cast<void>(foundation::write_all(other, "other\n"));
            }
            errno = ENOSPC;
            return false;
        });
    }
    ~OutputFailsHalfWay() { testing_seam::set_output_write(nullptr); }
    OutputFailsHalfWay(const OutputFailsHalfWay&) = delete;
    OutputFailsHalfWay& operator=(const OutputFailsHalfWay&) = delete;

  private:
    static inline int other = -1;
};

// A poll takes back only what it wrote: with O_APPEND its bytes begin at the end of the file, not
// at the offset, and where another writer's bytes follow them, or they were written inside the
// file, nothing is cut; the reader then has a part (cut), and the message stays in the spool.
TEST_F(SpoolTest, AFailedHandOverCutsNoBytesOfOthersFromItsOutputFile) {
    spool({"bob", false, std::string("0123456789\n")});
    const std::string name = message_names(*inbox_dir_).at(0);
    const std::string text = "__REPLY_TO__:bob\n0123456789\n";
    const std::string part = text.substr(0, text.size() / 2);
    struct Case {
        const char* what;
        int flags;   // O_APPEND, or 0 to write where the offset is
        off_t seek;  // the offset this far before the end; negative: left at the start
        bool other_writer;
        std::string left;
        bool cut;
    };
    const Case cases[] = {
        {"appended, alone", O_APPEND, -1, false, "earlier\n", false},
        {"appended, another writer after it", O_APPEND, -1, true, "earlier\n" + part + "other\n",
         true},
        {"written at the end, alone", 0, 0, false, "earlier\n", false},
        {"written at the end, another writer after it", 0, 0, true, "earlier\n" + part + "other\n",
         true},
        {"written over the file's start", 0, -1, false, part, true},
    };
    const std::filesystem::path output = perch_ / "output";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        foundation::write_file(output, "earlier\n");
        foundation::FileDescriptor out(::open(output.c_str(), O_WRONLY | O_CLOEXEC | c.flags));
        foundation::FileDescriptor other(::open(output.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
        ASSERT_TRUE(out.valid() && other.valid());
        if (c.seek >= 0) {
            ASSERT_GE(::lseek(out.get(), c.seek, SEEK_END), 0);
        }
        OpenedMessage opened = open_spooled_message(*inbox_dir_, name);
        HandoverWrite written{};
        {
            OutputFailsHalfWay fails(c.other_writer ? other.get() : -1);
            written = HandoverText(opened).write_to(out.get());
        }
        EXPECT_EQ(written.outcome, HandoverWrite::Outcome::write_failed);
        EXPECT_EQ(written.error, ENOSPC);
        EXPECT_EQ(written.cut, c.cut);
        EXPECT_EQ(read_small_file(output, 1024).value_or("(unreadable)"), c.left);
    }
}

}  // namespace
}  // namespace skrim
