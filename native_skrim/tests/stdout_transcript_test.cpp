// The transcript takes what a poll prints line by line, as the deferred-send test needs.
#include "fixtures/stdout_transcript.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace native_skrim {
namespace {

using Clock = StdoutTranscript::Clock;

// The output taken in pieces of `piece` bytes (0: all at once), then ended.
std::string transcript_of(std::string_view printed, std::size_t piece) {
    StdoutTranscript transcript;
    const std::size_t step = piece == 0 ? std::max<std::size_t>(printed.size(), 1) : piece;
    for (std::size_t at = 0; at < printed.size(); at += step) {
        transcript.take(printed.substr(at, step), Clock::now());
    }
    transcript.end(Clock::now());
    return transcript.text();
}

struct TranscriptCase {
    const char* what;
    std::string printed;
    std::string recorded;
};

// However the output is cut into reads, the lines are the same: a CR before a line feed that
// comes in the next read is still removed, a line split over reads is one line.
TEST(StdoutTranscript, TakesLinesAsTheTestReadsThem) {
    const std::string long_line(20000, 'x');
    const TranscriptCase cases[] = {
        {"nothing printed", "", ""},
        {"plain lines", "a\nb\n", "a\nb\n"},
        {"CRLF endings lose the CR", "REAL_MESSAGE\r\nDEFERRED_NOTICE\r\n",
         "REAL_MESSAGE\nDEFERRED_NOTICE\n"},
        {"only one CR is removed", "x\r\r\n", "x\r\n"},
        {"a CR alone is kept", "a\rb\n", "a\rb\n"},
        {"a CR that ends the output is kept", "a\r", "a\r\n"},
        {"last line without a line feed gets one", "first\nlast", "first\nlast\n"},
        {"empty lines are kept", "\n\nz\n", "\n\nz\n"},
        {"long lines", long_line + "\nend\n", long_line + "\nend\n"},
        {"invalid UTF-8 stops the transcript", "ok\n\xff\xfe\nREAL_MESSAGE\n", "ok\n"},
        {"an invalid last line is dropped", "ok\n\xc3", "ok\n"},
        {"valid multibyte text passes", "gr\xc3\xbc\xc3\x9f\n", "gr\xc3\xbc\xc3\x9f\n"},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {0, 1, 2, 3, 7}) {
            EXPECT_EQ(transcript_of(c.printed, piece), c.recorded)
                << c.what << ", in pieces of " << piece;
        }
    }
}

// A line counts once its line feed is in, and arrives then; a last line without one waits for
// the end; nothing after an invalid line is taken, even valid lines; nothing after the end.
TEST(StdoutTranscript, TakesEachLineWhenItIsComplete) {
    const Clock::time_point start = Clock::now();
    const auto at = [start](int ms) { return start + std::chrono::milliseconds(ms); };
    StdoutTranscript transcript;
    transcript.take("one\ntw", at(10));
    EXPECT_EQ(transcript.text(), "one\n");
    transcript.take("o\nthr", at(20));
    EXPECT_EQ(transcript.text(), "one\ntwo\n");
    transcript.take("ee", at(30));
    EXPECT_EQ(transcript.text(), "one\ntwo\n");
    transcript.end(at(40));
    EXPECT_EQ(transcript.text(), "one\ntwo\nthree\n");
    transcript.take("late\n", at(50));
    EXPECT_EQ(transcript.text(), "one\ntwo\nthree\n");

    const auto lines = transcript.lines_from(1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "two");
    EXPECT_EQ(lines[0].arrived, at(20));
    EXPECT_EQ(lines[1].text, "three");
    EXPECT_EQ(lines[1].arrived, at(40));
    EXPECT_TRUE(transcript.lines_from(3).empty());

    StdoutTranscript stopped;
    stopped.take("ok\n\xc3\x28\n", at(0));
    stopped.take("REAL_MESSAGE\n", at(1));
    stopped.end(at(2));
    EXPECT_EQ(stopped.text(), "ok\n");
}

}  // namespace
}  // namespace native_skrim
