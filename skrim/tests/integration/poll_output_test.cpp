// What a poll does when its output goes away or fills up, and what a large message costs in
// memory: the message stays in the inbox, the poll says so once and ends, and no output holds a
// cut copy glued to a second one.

#include <sys/mount.h>

#include <fstream>
#include <iterator>
#include <string_view>

#include "posix_fixture.hpp"
#include "sanitized.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

using PollOutput = SkrimTest;

std::vector<std::string> handing_files(const std::filesystem::path& perch) {
    std::vector<std::string> names;
    for (const std::string& name : list_dir(perch)) {
        if (name.rfind("handing-", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// Before, such a poll put the message back, was woken by its own move and tried again at full
// speed for ever.
TEST_F(PollOutput, AWaitingPollWhoseStdoutIsGoneKeepsTheMessageAndEnds) {
    struct Case {
        std::string what;
        std::string script;  // empty: the test closes its end of the poll's stdout pipe
        std::size_t body_size;
    };
    const Case cases[] = {
        {"reader gone", "", 6},
        {"stdout closed", R"("$0" "$@" >&-; echo "skrim exited $?" >&2)", 6},
        {"device full", R"("$0" "$@" >/dev/full; echo "skrim exited $?" >&2)", 6},
        // More than a pipe holds, so the reader has taken part of it when it leaves.
        {"reader leaves half way",
         R"({ "$0" "$@"; echo "skrim exited $?" >&2; } | head -c 1000 >/dev/null)", 1u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string body = std::string(c.body_size - 1, 'm') + "\n";
        process::Command poll = home.skrim({"poll", "gone", "--setup"});
        process::Child child = start(c.script.empty() ? poll : in_shell(poll, c.script));
        ASSERT_TRUE(wait_for_stderr(child, "READY:gone", 10s)) << child.stderr_so_far();
        if (c.script.empty()) {
            child.take_stdout();
        }
        ASSERT_EQ(skrim({"deliver", "gone", "peer"}, body).status.code, 0);

        process::TimedOutput finished = child.wait_with_output_or_kill(10s);
        ASSERT_FALSE(finished.timed_out)
            << "the poll did not end; stderr has " << count_of(finished.output.stderr_bytes, "\n")
            << " lines";
        if (c.script.empty()) {
            EXPECT_EQ(finished.output.status.code, 1);
        } else {
            EXPECT_TRUE(contains(finished.output.stderr_bytes, "skrim exited 1"))
                << finished.output.stderr_bytes;
        }
        EXPECT_EQ(count_of(finished.output.stderr_bytes, "cannot write to stdout"), 1u)
            << finished.output.stderr_bytes;
        EXPECT_EQ(inbox("gone").size(), 1u);
        EXPECT_TRUE(handing_files(home.perch("gone")).empty());
        process::Output again = skrim({"poll", "gone", "--once"});
        EXPECT_TRUE(again.stdout_bytes == handed_over("peer", body)) << again.stderr_bytes;
    }
}

// A short write to a file on a full disk: the cut copy is taken back, so the file holds each
// message whole or not at all, and the message that did not fit stays in the inbox. What the file
// held before the poll stays: appended to (>>), the message begins at the file's end, not at the
// offset, which is 0 until the first write. Before, `skrim poll hub >> log` emptied the log.
// A file system of 64 KiB at `at` for as long as it lives (root only).
class SmallDisk {
  public:
    explicit SmallDisk(std::filesystem::path at) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        mounted_ = ::mount("skrim-test", at_.c_str(), "tmpfs", 0, "size=64k,mode=0700") == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk() {
        if (mounted_) {
            ::umount2(at_.c_str(), MNT_DETACH);
        }
    }
    bool mounted() const { return mounted_; }

  private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

TEST_F(PollOutput, AFullDiskKeepsNoCutCopyInTheOutputFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const std::filesystem::path disk = home.path() / "disk";
    const SmallDisk mounted(disk);
    if (!mounted.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }

    const std::string large(std::size_t{100} * 1024, 'x');
    struct Case {
        const char* redirect;
        bool small_first;  // a message that fits waits before the large one
        std::string left;  // in the output file afterwards
    };
    const Case cases[] = {
        {">", true, handed_over("a", "fits\n")},
        {">>", true, "earlier polls\n" + handed_over("a", "fits\n")},
        {">>", false, "earlier polls\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.redirect) + (c.small_first ? " after one that fits" : ""));
        ASSERT_EQ(skrim({"setup", "full"}).status.code, 0);
        if (c.small_first) {
            ASSERT_EQ(skrim({"deliver", "full", "a"}, "fits\n").status.code, 0);
        }
        ASSERT_EQ(skrim({"deliver", "full", "b"}, large).status.code, 0);
        const std::filesystem::path out = disk / "out";
        home.write_file(out, "earlier polls\n");
        process::Child poll = start(in_shell(
            home.skrim({"poll", "full"}), R"("$0" "$@" )" + std::string(c.redirect) + out.string() +
                                              R"(; echo "skrim exited $?" >&2)"));
        process::TimedOutput finished = poll.wait_with_output_or_kill(10s);
        ASSERT_FALSE(finished.timed_out);
        EXPECT_TRUE(contains(finished.output.stderr_bytes, "skrim exited 1"))
            << finished.output.stderr_bytes;
        EXPECT_EQ(count_of(finished.output.stderr_bytes, "No space left on device"), 1u)
            << finished.output.stderr_bytes;
        EXPECT_EQ(read_file(out), c.left);
        EXPECT_EQ(inbox("full").size(), 1u);
        ASSERT_EQ(skrim({"stop", "full"}).status.code, 0);
    }
}

// The same past 2 GiB, where a 32-bit off_t ends: a sparse file there, which takes none of the
// disk. Before, the output file could not be examined there, and the cut copy stayed.
TEST_F(PollOutput, AnOutputFilePast2GiBKeepsNoCutCopyEither) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const std::filesystem::path disk = home.path() / "disk";
    const SmallDisk mounted(disk);
    if (!mounted.mounted()) {
        GTEST_SKIP() << "cannot mount a tmpfs here";
    }
    ASSERT_EQ(skrim({"setup", "full"}).status.code, 0);
    ASSERT_EQ(skrim({"deliver", "full", "a"}, "fits\n").status.code, 0);
    ASSERT_EQ(
        skrim({"deliver", "full", "b"}, std::string(std::size_t{100} * 1024, 'x')).status.code, 0);
    const std::filesystem::path out = disk / "out";
    const std::uintmax_t hole = (std::uintmax_t{1} << 31) + 3;
    home.write_file(out, "");
    std::filesystem::resize_file(out, hole);

    process::Child poll =
        start(in_shell(home.skrim({"poll", "full"}),
                       R"("$0" "$@" >>)" + out.string() + R"(; echo "skrim exited $?" >&2)"));
    process::TimedOutput finished = poll.wait_with_output_or_kill(10s);
    ASSERT_FALSE(finished.timed_out);
    EXPECT_TRUE(contains(finished.output.stderr_bytes, "skrim exited 1"))
        << finished.output.stderr_bytes;
    EXPECT_EQ(count_of(finished.output.stderr_bytes, "No space left on device"), 1u)
        << finished.output.stderr_bytes;
    const std::string fits = handed_over("a", "fits\n");
    EXPECT_EQ(std::filesystem::file_size(out), hole + fits.size());
    std::ifstream file(out, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(hole));
    const std::string tail((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_TRUE(tail == fits) << tail.size() << " bytes after the hole";
    EXPECT_EQ(inbox("full").size(), 1u);
}

// A body is read from stdin into a file and copied to stdout in pieces: one larger than the
// memory limit is sent, handed over and downloaded, and so is the message behind it. Before, a
// send held the body whole, twice.
TEST_F(PollOutput, AMessageLargerThanTheMemoryLimitIsSentHandedOverAndDownloaded) {
    if (SKRIM_TEST_SANITIZED) {
        GTEST_SKIP() << "a sanitized skrim cannot run under a memory limit";
    }
    if (!std::string_view(SKRIM_TEST_EMULATOR).empty()) {
        // qemu-user also ignores a limit the program sets for itself.
        GTEST_SKIP() << "ulimit -v limits the emulator (" SKRIM_TEST_EMULATOR
                        ") too, whose code buffer alone is larger than any limit set here";
    }
    std::string large(std::size_t{30} << 20, '\0');
    for (std::size_t i = 0; i < large.size(); i += 4096) {
        large[i] = static_cast<char>('a' + i / 4096 % 26);
    }
    ASSERT_EQ(skrim({"setup", "mem"}).status.code, 0);
    ASSERT_EQ(skrim({"setup", "peer"}).status.code, 0);
    const std::string limited = R"(ulimit -v 24576 && exec "$0" "$@")";
    // The plain send, and the one that sends one body to many.
    for (const std::vector<std::string>& send :
         {std::vector<std::string>{"deliver", "mem", "a"},
          std::vector<std::string>{"live", "commune", "peer"}}) {
        process::Output sent = ended(run(in_shell(home.skrim(send, large), limited)));
        EXPECT_EQ(sent.status.code, 0) << send[0] << ": " << sent.stderr_bytes;
    }
    ASSERT_EQ(skrim({"deliver", "mem", "b"}, "small\n").status.code, 0);
    const std::string expected =
        handed_over("a", large) + handed_over("peer", large) + handed_over("b", "small\n");

    process::Output download =
        ended(run(in_shell(home.skrim({"live", "psyche-download", "mem"}), limited)));
    EXPECT_EQ(download.status.code, 0) << download.stderr_bytes;
    std::size_t record_end = download.stdout_bytes.find('\n');
    ASSERT_NE(record_end, std::string::npos);
    EXPECT_TRUE(download.stdout_bytes.substr(record_end + 1) == expected)
        << download.stdout_bytes.size() << " bytes downloaded; stderr: " << download.stderr_bytes;

    process::Output poll = ended(run(in_shell(home.skrim({"poll", "mem", "--once"}), limited)));
    EXPECT_EQ(poll.status.code, 0) << poll.stderr_bytes;
    EXPECT_TRUE(poll.stdout_bytes == expected) << poll.stdout_bytes.size() << " bytes handed over";
    EXPECT_TRUE(inbox("mem").empty());
    // Nothing of the sends is left behind beside the spool.
    for (const char* id : {"mem", "peer"}) {
        for (const std::string& name : list_dir(home.perch(id))) {
            EXPECT_FALSE(name.starts_with(".incoming-")) << id << "/" << name;
        }
    }
}

}  // namespace
}  // namespace skrim_test
