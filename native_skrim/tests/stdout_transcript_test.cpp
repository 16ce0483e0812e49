// The reader thread records what a poll prints, line by line, as the deferred-send test needs.
#include "fixtures/stdout_transcript.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "foundation/file_descriptor.hpp"
#include "foundation/write_all.hpp"
#include "process/pipe.hpp"

namespace native_skrim {
namespace {

std::string transcript_of(const std::string& printed) {
    process::Pipe pipe = process::make_pipe();
    std::thread writer([&printed, write_end = std::move(pipe.write_end)] {
        static_cast<void>(foundation::write_all(write_end.get(), printed));
    });
    StdoutTranscript transcript;
    read_lines_into(std::move(pipe.read_end), transcript);
    writer.join();
    return transcript.snapshot();
}

struct TranscriptCase {
    const char* what;
    std::string printed;
    std::string recorded;
};

TEST(StdoutTranscript, RecordsLinesAsTheTestReadsThem) {
    const std::string long_line(20000, 'x');
    const TranscriptCase cases[] = {
        {"nothing printed", "", ""},
        {"plain lines", "a\nb\n", "a\nb\n"},
        {"CRLF endings lose the CR", "REAL_MESSAGE\r\nDEFERRED_NOTICE\r\n",
         "REAL_MESSAGE\nDEFERRED_NOTICE\n"},
        {"only one CR is removed", "x\r\r\n", "x\r\n"},
        {"a CR alone is kept", "a\rb\n", "a\rb\n"},
        {"last line without a line feed gets one", "first\nlast", "first\nlast\n"},
        {"empty lines are kept", "\n\nz\n", "\n\nz\n"},
        {"lines longer than the buffer", long_line + "\nend\n", long_line + "\nend\n"},
        {"invalid UTF-8 stops the reader", "ok\n\xff\xfe\nREAL_MESSAGE\n", "ok\n"},
        {"valid multibyte text passes", "gr\xc3\xbc\xc3\x9f\n", "gr\xc3\xbc\xc3\x9f\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transcript_of(c.printed), c.recorded) << c.what;
    }
}

TEST(ReaderThread, SharesTheTranscriptAndCanBeLeftRunning) {
    process::Pipe pipe = process::make_pipe();
    auto transcript = std::make_shared<StdoutTranscript>();
    {
        ReaderThread reader(std::move(pipe.read_end), transcript);
        ASSERT_EQ(::write(pipe.write_end.get(), "one\n", 4), 4);
        // Released unjoined while its stream is still open, as on a failure path.
    }
    ASSERT_EQ(::write(pipe.write_end.get(), "two\n", 4), 4);
    pipe.write_end.close();
    // The detached reader keeps its own reference; wait for it to drain the stream.
    for (int i = 0; i < 500 && transcript->snapshot() != "one\ntwo\n"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(transcript->snapshot(), "one\ntwo\n");

    process::Pipe second = process::make_pipe();
    auto joined = std::make_shared<StdoutTranscript>();
    ReaderThread reader(std::move(second.read_end), joined);
    ASSERT_EQ(::write(second.write_end.get(), "last", 4), 4);
    second.write_end.close();
    reader.join();
    EXPECT_EQ(joined->snapshot(), "last\n");
}

}  // namespace
}  // namespace native_skrim
