/*
 * Pins down the stored form of a message: one header line with a magic word, a version, the
 * sender, a flag and the body size, followed by the raw body. The tests compare encoded bytes,
 * decode them again, read a header from a prefix, and offer malformed input. Decoding answers bad
 * input with an empty optional, while encoding throws. All of it works on strings in memory.
 */
#include "skrim/message_file.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace skrim {
namespace {

// The fixed seed gives the same bytes on every run, so a failure can be repeated. The distribution
// is over int because the standard does not define it for char types.
std::string random_bytes(std::size_t size) {
    std::mt19937 engine(42);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(byte(engine));
    }
    return bytes;
}

TEST(MessageFile, HeaderLineThenRawBody) {
    // The flag is d for a deferred message and n for any other. The size counts body bytes, and an
    // empty body still leaves the header's line feed in place.
    EXPECT_EQ(encode_message({"bob", true, "hi"}), "skrim-message 1 bob d 2\nhi");
    EXPECT_EQ(encode_message({"a.b_c-d", false, ""}), "skrim-message 1 a.b_c-d n 0\n");
}

TEST(MessageFile, AnyBodyBytesRoundTrip) {
    // The explicit length 4 keeps the zero bytes, where a plain literal would end at the first.
    // The body that contains a header line of its own shows that the size, not the content,
    // decides where a body ends.
    for (const std::string& body :
         {std::string(), std::string("hello\n"), std::string("a\0b\0", 4),
          std::string("\xff\xfe\xc3(\x80"), std::string("line\nskrim-message 1 x n 3\nabc"),
          random_bytes(1 << 20)}) {
        for (bool deferred : {false, true}) {
            Message message{"sender", deferred, body};
            auto decoded = decode_message(encode_message(message));
            ASSERT_TRUE(decoded.has_value()) << body.size();
            EXPECT_EQ(*decoded, message);
        }
    }
}

TEST(MessageFile, HeaderIsReadFromAPrefixAlone) {
    std::string bytes = encode_message({"peer", true, std::string(5000, 'x')});
    // The header takes 28 bytes including its line feed, the last value expected below, so the
    // prefix holds 12 bytes of body. The declared 5000 is reported although most of the body is
    // absent.
    auto header = decode_header(std::string_view(bytes).substr(0, 40));
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header, (MessageHeader{"peer", true, 5000, 28}));
}

// The largest size there is: the limit. A size is never cut to fit a 32-bit std::size_t (the
// larger ones are refused below).
TEST(MessageFile, ASizeUpToTheLimitIsReadWhole) {
    auto header = decode_header("skrim-message 1 a n " + std::to_string(max_body_size) + "\n");
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->body_size, max_body_size);
}

TEST(MessageFile, RejectsMalformedFiles) {
    const std::string overlong_header = "skrim-message 1 " + std::string(200, 'a') + " n 0\n";
    const std::string too_big = "skrim-message 1 a n " + std::to_string(max_body_size + 1) + "\n";
    // Where a lax reading of the size would give 1 (01, 1x, 2^32 + 1), the body is the single byte
    // x. The length would then agree, so only a strict reading of the number can refuse the file.
    for (const std::string& bytes : {
             std::string(),
             std::string("skrim-message 1 a n 0"),       // no line feed
             std::string("skrim-massage 1 a n 0\n"),     // magic
             std::string("skrim-message 2 a n 0\n"),     // version
             std::string("skrim-message 1 ../x n 0\n"),  // sender is no id
             std::string("skrim-message 1 .a n 0\n"),    //
             std::string("skrim-message 1 a x 0\n"),     // flag
             std::string("skrim-message 1 a nd 0\n"),    //
             std::string("skrim-message 1 a n 01\nx"),   // leading zero
             std::string("skrim-message 1 a n -1\n"),    // sign
             std::string("skrim-message 1 a n 1x\nx"),   // not a number
             std::string("skrim-message 1 a n \n"),      // empty size
             std::string("skrim-message 1 a n 99999999999\n"),
             std::string("skrim-message 1 a n 4294967297\nx"),  // 2^32 + 1: 1 if cut to 32 bits
             std::string("skrim-message 1 a n 4294967296\n"),   // 2^32: 0 if cut to 32 bits
             std::string("skrim-message 1 a n 3\nab"),          // short body
             std::string("skrim-message 1 a n 1\nab"),          // long body
             std::string("skrim-message 1 a n 0 extra\n"),      // extra field
             std::string("skrim-message 1  a n 0\n"),           // double blank
             std::string("skrim-message 1 a n\n"),              // missing field
             std::string("skrim-message 1 a n 0 \n"),           // trailing blank
             std::string("skrim-message 1 a n 0\r\n"),          // carriage return
             overlong_header,
             too_big,
         }) {
        EXPECT_FALSE(decode_message(bytes).has_value()) << bytes.substr(0, 60);
    }
}

TEST(MessageFile, RefusesToEncodeWhatItCouldNotRead) {
    // The decoder refuses a sender that is no id, so a file written with one could never be read
    // back.
    EXPECT_THROW(encode_message({"../x", false, "b"}), std::invalid_argument);
    EXPECT_THROW(encode_message({"", false, "b"}), std::invalid_argument);
}

}  // namespace
}  // namespace skrim
