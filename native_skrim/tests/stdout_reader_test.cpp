// The reader drains a poll's stdout while the test does other things, and ends with the output.
#include "fixtures/stdout_reader.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "foundation/write_all.hpp"
#include "process/pipe.hpp"

namespace native_skrim {
namespace {

// More than a pipe holds, in lines: a writer that gets through it was read while it wrote.
std::string more_than_a_pipe_holds() {
    std::string lines;
    while (lines.size() < (1U << 20)) {
        lines += "parent: still idle\n";
    }
    return lines;
}

struct ReaderCase {
    const char* what;
    std::string written;   // all at once, by this thread, before the write end closes
    std::string recorded;  // the transcript once the reader has ended
};

// The writer is this thread, so a reader that did not drain the pipe while it wrote would stall
// the test (the CTest time limit then fails it).
TEST(StdoutReader, DrainsThePipeWhileItIsWrittenAndEndsWithIt) {
    const std::string flood = more_than_a_pipe_holds();
    const ReaderCase cases[] = {
        {"nothing, then the end", "", ""},
        {"more than a pipe holds, and a last line without a line feed", flood + "done",
         flood + "done\n"},
        {"after an invalid line the rest is read but not taken", "ok\n\xff\n" + flood, "ok\n"},
    };
    for (const auto& c : cases) {
        process::Pipe pipe = process::make_pipe();
        const auto transcript = std::make_shared<StdoutTranscript>();
        StdoutReader reader(std::move(pipe.read_end), transcript);
        EXPECT_TRUE(foundation::write_all(pipe.write_end.get(), c.written)) << c.what;
        pipe.write_end.close();
        reader.join();
        EXPECT_EQ(transcript->text(), c.recorded) << c.what;
    }
}

// A test that fails lets go of its reader while the poll still writes: the reader goes on
// draining on its own, holding the transcript, and the test does not wait for the output's end.
TEST(StdoutReader, ReleasedUnjoinedGoesOnDraining) {
    process::Pipe pipe = process::make_pipe();
    std::weak_ptr<StdoutTranscript> watched;
    {
        auto transcript = std::make_shared<StdoutTranscript>();
        watched = transcript;
        const StdoutReader reader(std::move(pipe.read_end), transcript);
    }
    EXPECT_FALSE(watched.expired()) << "the reader keeps its reference until the output ends";
    EXPECT_TRUE(foundation::write_all(pipe.write_end.get(), more_than_a_pipe_holds()));
}

}  // namespace
}  // namespace native_skrim
