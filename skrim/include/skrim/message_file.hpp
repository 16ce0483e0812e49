#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace skrim {

// Bodies are raw bytes of any kind; the cap keeps one message from exhausting memory.
inline constexpr std::size_t max_body_size = std::size_t{64} * 1024 * 1024;
// What is read or written at once: a body up to this size is held in memory whole, a longer one
// passes a piece at a time.
inline constexpr std::size_t body_piece = std::size_t{1} << 20;
// A header never needs more than this, line feed included.
inline constexpr std::size_t max_header_size = 128;

struct Message {
    std::string sender;
    bool deferred = false;
    std::string body;

    bool operator==(const Message&) const = default;
};

struct MessageHeader {
    std::string sender;
    bool deferred = false;
    std::size_t body_size = 0;
    std::size_t header_size = 0;  // bytes before the body, line feed included

    bool operator==(const MessageHeader&) const = default;
};

// One message file: the header line
//   "skrim-message 1 <sender> <n|d> <body size>\n"
// (n = normal, d = deferred; size in decimal without leading zeros), then exactly that many body
// bytes. The sender must be a valid id and the body at most max_body_size bytes.
std::string encode_message(const Message& message);
// The header line alone, for a body of `body_size` bytes that is written after it.
std::string encode_header(std::string_view sender, bool deferred, std::size_t body_size);

// Reads the header from the first bytes of a file; rejects anything malformed.
std::optional<MessageHeader> decode_header(std::string_view prefix);

// Reads a whole message file; rejects anything malformed, a short or an overlong body included.
std::optional<Message> decode_message(std::string_view bytes);

}  // namespace skrim
