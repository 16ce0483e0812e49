#include "skrim/spool.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <thread>

#include "directory_fixtures.hpp"
#include "foundation/files.hpp"
#include "foundation/read_all.hpp"
#include "foundation/temp_dir.hpp"
#include "foundation/write_all.hpp"
#include "platform_expectations.hpp"
#include "process/pipe.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "testing_seams.hpp"

namespace skrim {
namespace {

class SpoolTest : public PerchWithInbox {
  protected:
    void spool(const OutgoingMessage& message) { spool_message(*perch_dir_, *inbox_dir_, message); }

    // The bytes the waiting message `name` is handed over as, written to a file.
    std::string handed_over(const std::string& name) {
        OpenedMessage opened = open_spooled_message(*inbox_dir_, name).value();
        EXPECT_EQ(opened.spooled.status, SpoolRead::ok) << name;
        {
            foundation::OwnedHandle out = foundation::create_file(perch_ / "out");
            EXPECT_EQ(HandoverText(opened).write_to(out.get()).outcome,
                      HandoverWrite::Outcome::whole);
        }
        std::string text = read_small_file(perch_ / "out", std::size_t{16} << 20).value_or("");
        std::filesystem::remove(perch_ / "out");
        return text;
    }

    void put_raw(const std::string& name, const std::string& bytes) {
        foundation::write_file(perch_ / "inbox" / name, bytes);
    }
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
    SpooledHeader second = read_spooled_header(*inbox_dir_, names[1]).value();
    ASSERT_EQ(second.status, SpoolRead::ok);
    EXPECT_TRUE(second.header.deferred);
    EXPECT_EQ(second.header.sender, "second");

    // No temporary file: only the sequence file stays beside the inbox.
    EXPECT_EQ(directory_entries(*perch_dir_), (std::vector<std::string>{"inbox", "sequence"}));
    const Result<FileInfo> info = examine_path(perch_ / "inbox" / names[0]);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->permissions & 0777, private_file_permissions());
}

TEST_F(SpoolTest, BrokenFilesAreReportedNotHandedOver) {
    std::string name = message_name(sequence("1"));
    put_raw(name, "skrim-message 1 a n 10\nshort");
    EXPECT_EQ(open_spooled_message(*inbox_dir_, name).value().spooled.status, SpoolRead::corrupt);
    EXPECT_EQ(read_spooled_header(*inbox_dir_, name).value().status, SpoolRead::corrupt);
    EXPECT_EQ(open_spooled_message(*inbox_dir_, message_name(sequence("2"))).value().spooled.status,
              SpoolRead::gone);

    set_aside(*perch_dir_, *inbox_dir_, name);
    EXPECT_TRUE(message_names(*inbox_dir_).empty());
    EXPECT_TRUE(std::filesystem::exists(perch_ / ("rejected-" + name)));
}

// (A symbolic link is no message either: see the POSIX tests.)
TEST_F(SpoolTest, ADirectoryOfAMessagesNameIsNoMessage) {
    std::string directory = message_name(sequence("1"));
    std::filesystem::create_directory(perch_ / "inbox" / directory);
    EXPECT_EQ(open_spooled_message(*inbox_dir_, directory).value().spooled.status,
              SpoolRead::foreign);
    EXPECT_EQ(read_spooled_header(*inbox_dir_, directory).value().status, SpoolRead::foreign);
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
    EXPECT_EQ(read_spooled_header(*inbox_dir_, names.back()).value().header.sender, "c");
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

long long modified_at(const std::filesystem::path& path) {
    const Result<FileInfo> info = examine_path(path);
    EXPECT_TRUE(info.has_value()) << path;
    return info ? info->modified_ns : 0;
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
    const long long after_first = modified_at(perch_ / "inbox");
    {
        SendsEndOncePlaced ended;
        EXPECT_THROW(spool({"b", false, std::string("second")}), SendEnded);
    }
    // A file system whose clock ticks once a second cannot tell two changes of the inbox within
    // the same second apart: the second one is made to keep the stamp of the first.
    ASSERT_NO_FATAL_FAILURE(set_modified(perch_ / "inbox", after_first));
    spool({"c", false, std::string("third")});

    const std::vector<std::string> names = message_names(*inbox_dir_);
    ASSERT_EQ(names.size(), 3u);
    const std::vector<std::string> sequences = sequences_of(names);
    EXPECT_EQ(std::set<std::string>(sequences.begin(), sequences.end()).size(), 3u)
        << sequences[0] << " " << sequences[1] << " " << sequences[2];
    std::string senders;
    for (const std::string& name : names) {
        senders += read_spooled_header(*inbox_dir_, name).value().header.sender;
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

    foundation::OwnedHandle out = foundation::create_file(perch_ / "out");
    ASSERT_TRUE(foundation::write_all(out.get(), "before\n"));
    OpenedMessage to_file = open_spooled_message(*inbox_dir_, name).value();
    OpenedMessage to_pipe = open_spooled_message(*inbox_dir_, name).value();
    std::filesystem::resize_file(file, piece + piece / 2);

    HandoverWrite into_file = HandoverText(to_file).write_to(out.get());
    EXPECT_EQ(into_file.outcome, HandoverWrite::Outcome::read_failed);
    EXPECT_EQ(into_file.error.number(), short_read_error());
    EXPECT_FALSE(into_file.cut);
    EXPECT_EQ(read_small_file(perch_ / "out", 4 * piece).value_or(""), "before\n");
    // The offset went back with the bytes: what follows lands right after the earlier output.
    ASSERT_TRUE(foundation::write_all(out.get(), "after\n"));
    EXPECT_EQ(read_small_file(perch_ / "out", 4 * piece).value_or(""), "before\nafter\n");

    process::Pipe pipe = process::make_pipe();
    foundation::OwnedHandle& read_end = pipe.read_end;
    foundation::OwnedHandle& write_end = pipe.write_end;
    std::size_t received = 0;
    std::thread reader([&] {
        std::string buffer(65536, '\0');
        for (;;) {
            const Result<std::size_t> got =
                foundation::read_some(read_end.get(), buffer.data(), buffer.size());
            if (!got || *got == 0) {
                break;
            }
            received += *got;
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
// the same output file (through a handle of its own; none: nobody) appends its line.
class OutputFailsHalfWay {
  public:
    explicit OutputFailsHalfWay(NativeHandle other_writer) {
        other = other_writer;
        testing_seam::set_output_write(
            [](NativeHandle out, std::string_view bytes, std::size_t& written) -> Result<void> {
                const std::string_view half = bytes.substr(0, bytes.size() / 2);
                written = foundation::write_all(out, half) ? half.size() : 0;
                if (foundation::is_valid_handle(other)) {
                    static_cast<void>(foundation::write_all(other, "other\n"));
                }
                return ErrorCode(disk_full_error());
            });
    }
    ~OutputFailsHalfWay() { testing_seam::set_output_write(nullptr); }
    OutputFailsHalfWay(const OutputFailsHalfWay&) = delete;
    OutputFailsHalfWay& operator=(const OutputFailsHalfWay&) = delete;

  private:
    static inline NativeHandle other = foundation::invalid_handle;
};

// A poll takes back only what it wrote: in append mode its bytes begin at the end of the file, not
// at the offset, and where another writer's bytes follow them, or they were written inside the
// file, nothing is cut; the reader then has a part (cut), and the message stays in the spool.
TEST_F(SpoolTest, AFailedHandOverCutsNoBytesOfOthersFromItsOutputFile) {
    spool({"bob", false, std::string("0123456789\n")});
    const std::string name = message_names(*inbox_dir_).at(0);
    const std::string text = "__REPLY_TO__:bob\n0123456789\n";
    const std::string part = text.substr(0, text.size() / 2);
    enum class Output {
        appending,       // every write at the end
        at_end,          // written where the offset is: the end
        over_the_start,  // written where the offset is: the start, the file's bytes after it
    };
    struct Case {
        const char* what;
        Output output;
        bool other_writer;
        std::string left;
        bool cut;
    };
    const Case cases[] = {
        {"appended, alone", Output::appending, false, "earlier\n", false},
        {"appended, another writer after it", Output::appending, true,
         "earlier\n" + part + "other\n", true},
        {"written at the end, alone", Output::at_end, false, "earlier\n", false},
        {"written at the end, another writer after it", Output::at_end, true,
         "earlier\n" + part + "other\n", true},
        {"written over the file's start", Output::over_the_start, false, part, true},
    };
    const std::string output = "output";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(perch_ / output);
        foundation::OwnedHandle out;
        if (c.output == Output::appending) {
            foundation::write_file(perch_ / output, "earlier\n");
            out = open_file_at(*perch_dir_, output, OpenFor::appending).value();
        } else {
            // A new file's offset is at its start; the earlier line moves it to the end, or is
            // written through another handle and leaves it there.
            out = foundation::create_file(perch_ / output);
        }
        foundation::OwnedHandle other =
            open_file_at(*perch_dir_, output, OpenFor::appending).value();
        ASSERT_TRUE(out.valid() && other.valid());
        const NativeHandle earlier_through = c.output == Output::at_end ? out.get() : other.get();
        if (c.output != Output::appending) {
            ASSERT_TRUE(foundation::write_all(earlier_through, "earlier\n"));
        }
        OpenedMessage opened = open_spooled_message(*inbox_dir_, name).value();
        HandoverWrite written{};
        {
            OutputFailsHalfWay fails(c.other_writer ? other.get() : foundation::invalid_handle);
            written = HandoverText(opened).write_to(out.get());
        }
        EXPECT_EQ(written.outcome, HandoverWrite::Outcome::write_failed);
        EXPECT_EQ(written.error.number(), disk_full_error());
        EXPECT_EQ(written.cut, c.cut);
        EXPECT_EQ(read_small_file(perch_ / output, 1024).value_or("(unreadable)"), c.left);
    }
}

}  // namespace
}  // namespace skrim
