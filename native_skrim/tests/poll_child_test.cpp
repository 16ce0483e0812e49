// A poll child's outputs are read from its start, whatever the test does meanwhile.
#include "fixtures/poll_child.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "fixtures/stdout_reader.hpp"
#include "fixtures/stdout_transcript.hpp"
#include "foundation/temp_dir.hpp"

namespace native_skrim {
namespace {

// What the helper writes to a stream it floods: more than a pipe holds.
std::string flood_of(std::string_view stream) {
    const std::string line = std::string(stream) + " flooded before registering\n";
    std::string flood;
    while (flood.size() < (std::size_t{1} << 20)) {
        flood += line;
    }
    return flood;
}

struct FloodCase {
    const char* what;
    std::initializer_list<std::string_view> args;  // after "poll"
    PollStdout stdout_reading;
    std::string collected_stdout;
    std::string collected_stderr;
    std::string transcript;  // what the test's reader took, when it took stdout
};

// The helper floods its streams, then exits, while this thread reads nothing and only asks
// whether it has exited: a poll child whose outputs were not read from its start would wait on a
// full pipe for ever (the CTest time limit then fails the test). So would one whose test's reader
// takes its stdout and whose stderr nobody reads.
TEST(PollChild, WritesMoreThanAPipeHoldsBeforeAnythingReadsIt) {
    const std::string out = flood_of("stdout");
    const std::string err = flood_of("stderr");
    const FloodCase cases[] = {
        {"stderr, then stdout",
         {"flood", "stderr", "stdout"},
         PollStdout::read_by_the_poll_child,
         out,
         err,
         ""},
        {"stdout, then stderr",
         {"flood", "stdout", "stderr"},
         PollStdout::read_by_the_poll_child,
         out,
         err,
         ""},
        {"stderr, with stdout taken by the test's reader",
         {"flood", "stderr", "stdout"},
         PollStdout::taken_by_the_test,
         "",
         err,
         out},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.what);
        const foundation::TempDir home = foundation::TempDir::create();
        PollChild poll =
            start_poll_child(home.path(), c.args, "poll should start", c.stdout_reading);
        const auto transcript = std::make_shared<StdoutTranscript>();
        std::optional<StdoutReader> reader;
        if (c.stdout_reading == PollStdout::taken_by_the_test) {
            std::optional<foundation::OwnedHandle> pipe = poll.take_stdout();
            ASSERT_TRUE(pipe.has_value());
            reader.emplace(std::move(*pipe), transcript);
        } else {
            EXPECT_FALSE(poll.take_stdout().has_value()) << "the poll child reads it";
        }
        std::optional<process::ExitStatus> status;
        while (!(status = poll.try_wait())) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(status->success()) << status->to_string();
        if (reader) {
            reader->join();
        }
        const process::Output collected = collect(poll, "poll should be collected");
        EXPECT_EQ(collected.status.to_string(), status->to_string());
        // Compared by size first: a miss would print megabytes.
        EXPECT_EQ(collected.stdout_bytes.size(), c.collected_stdout.size());
        EXPECT_TRUE(collected.stdout_bytes == c.collected_stdout);
        EXPECT_EQ(collected.stderr_bytes.size(), c.collected_stderr.size());
        EXPECT_TRUE(collected.stderr_bytes == c.collected_stderr);
        EXPECT_EQ(transcript->text().size(), c.transcript.size());
        EXPECT_TRUE(transcript->text() == c.transcript);
    }
}

}  // namespace
}  // namespace native_skrim
