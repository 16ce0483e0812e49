// The transcript takes what a poll prints line by line, as the deferred-send test needs.
#include "fixtures/stdout_transcript.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace native_skrim {
namespace {

using Clock = StdoutTranscript::Clock;

std::string transcript_of(const std::string& printed) {
    StdoutTranscript transcript;
    transcript.take(printed, true, Clock::now());
    return transcript.text();
}

struct TranscriptCase {
    const char* what;
    std::string printed;
    std::string recorded;
};

TEST(StdoutTranscript, TakesLinesAsTheTestReadsThem) {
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
        {"long lines", long_line + "\nend\n", long_line + "\nend\n"},
        {"invalid UTF-8 stops the transcript", "ok\n\xff\xfe\nREAL_MESSAGE\n", "ok\n"},
        {"valid multibyte text passes", "gr\xc3\xbc\xc3\x9f\n", "gr\xc3\xbc\xc3\x9f\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transcript_of(c.printed), c.recorded) << c.what;
    }
}

// Output read in pieces: a line counts once its line feed is in, and arrives then; a last line
// without one waits for the end; nothing after an invalid line is taken, even valid lines.
TEST(StdoutTranscript, TakesEachLineWhenItIsComplete) {
    const Clock::time_point start = Clock::now();
    const auto at = [start](int ms) { return start + std::chrono::milliseconds(ms); };
    StdoutTranscript transcript;
    transcript.take("one\ntw", false, at(10));
    EXPECT_EQ(transcript.text(), "one\n");
    transcript.take("one\ntwo\nthr", false, at(20));
    EXPECT_EQ(transcript.text(), "one\ntwo\n");
    transcript.take("one\ntwo\nthree", false, at(30));
    EXPECT_EQ(transcript.text(), "one\ntwo\n");
    transcript.take("one\ntwo\nthree", true, at(40));
    EXPECT_EQ(transcript.text(), "one\ntwo\nthree\n");

    const auto lines = transcript.lines_from(1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "two");
    EXPECT_EQ(lines[0].arrived, at(20));
    EXPECT_EQ(lines[1].text, "three");
    EXPECT_EQ(lines[1].arrived, at(40));
    EXPECT_TRUE(transcript.lines_from(3).empty());

    StdoutTranscript stopped;
    stopped.take("ok\n\xc3\x28\n", false, at(0));
    stopped.take("ok\n\xc3\x28\nREAL_MESSAGE\n", true, at(1));
    EXPECT_EQ(stopped.text(), "ok\n");
}

}  // namespace
}  // namespace native_skrim
