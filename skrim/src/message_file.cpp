/*
 * Turns messages into bytes and back: one text line with a fixed word, a version, the sender, an n
 * or d flag and the body size, ended by a newline, then the body as it is. The encoders refuse bad
 * input by throwing, the decoders by returning nullopt. decode_header needs only the start of a
 * message and leaves the body unchecked; decode_message builds on it and also demands that the
 * body has exactly the size the header gives.
 */
#include "skrim/message_file.hpp"

#include <array>
#include <cstdint>
#include <stdexcept>

#include "skrim/ids.hpp"

namespace skrim {

namespace {

constexpr std::string_view magic = "skrim-message";
constexpr std::string_view version = "1";
constexpr std::size_t max_size_digits = 10;

// Accepts one spelling per number, so "0" passes while "", "007" and "+7" do not.
std::optional<std::size_t> parse_size(std::string_view digits) {
    if (digits.empty() || digits.size() > max_size_digits ||
        (digits.size() > 1 && digits[0] == '0')) {
        return std::nullopt;
    }
    // Summed in 64 bits, which hold every number of max_size_digits: a std::size_t of 32 bits
    // would wrap (4294967297 was read as 1).
    std::uint64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Ten digits can still exceed the limit, so the value is checked as well as the length; only
    // then is the cast to std::size_t sure to keep it.
    if (value > max_body_size) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(value);
}

}  // namespace

std::string encode_header(std::string_view sender, bool deferred, std::size_t body_size) {
    if (!is_valid_id(sender) || body_size > max_body_size) {
        throw std::invalid_argument("message cannot be encoded");
    }
    std::string bytes;
    bytes.reserve(max_header_size);
    bytes.append(magic).append(" ").append(version).append(" ");
    bytes.append(sender).append(deferred ? " d " : " n ");
    bytes.append(std::to_string(body_size)).append("\n");
    return bytes;
}

std::string encode_message(const Message& message) {
    std::string bytes = encode_header(message.sender, message.deferred, message.body.size());
    bytes.reserve(bytes.size() + message.body.size());
    bytes.append(message.body);
    return bytes;
}

std::optional<MessageHeader> decode_header(std::string_view prefix) {
    // The newline must lie within the first max_header_size bytes, so a caller need not read
    // further to know that a header is bad.
    std::size_t line_end = prefix.substr(0, max_header_size).find('\n');
    if (line_end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view line = prefix.substr(0, line_end);

    // Exactly five fields separated by single blanks.
    std::array<std::string_view, 5> fields;
    std::size_t count = 0;
    while (true) {
        std::size_t blank = line.find(' ');
        // Tested before storing, so a sixth field is refused instead of written past the array.
        if (count == fields.size()) {
            return std::nullopt;
        }
        fields[count++] = line.substr(0, blank);
        if (blank == std::string_view::npos) {
            break;
        }
        line.remove_prefix(blank + 1);
    }
    if (count != fields.size() || fields[0] != magic || fields[1] != version ||
        !is_valid_id(fields[2]) || (fields[3] != "n" && fields[3] != "d")) {
        return std::nullopt;
    }
    auto size = parse_size(fields[4]);
    if (!size) {
        return std::nullopt;
    }
    // line_end + 1 counts the newline, so header_size is also the offset of the body.
    return MessageHeader{std::string(fields[2]), fields[3] == "d", *size, line_end + 1};
}

std::optional<Message> decode_message(std::string_view bytes) {
    auto header = decode_header(bytes);
    // Cannot wrap: the newline was found inside bytes, so header_size is at most bytes.size().
    // Both a cut body and trailing bytes fail here.
    if (!header || bytes.size() - header->header_size != header->body_size) {
        return std::nullopt;
    }
    return Message{std::move(header->sender), header->deferred,
                   std::string(bytes.substr(header->header_size))};
}

}  // namespace skrim
