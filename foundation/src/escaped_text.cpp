/*
 * Turns arbitrary bytes into text that stays on one line, by two routes that share one \xNN
 * writer. escaped_text walks the input a UTF-8 sequence at a time and lets valid_sequence_length
 * decide what may pass unchanged. printable_ascii judges each byte alone, so it needs no decoding.
 */
#include "foundation/escaped_text.hpp"

#include <array>
#include <cstdint>

#include "foundation/utf8.hpp"

namespace foundation {
namespace {

// Writes the high half first, in lowercase: 0x1B gives \x1b. The unsigned parameter keeps both
// table indexes within 0 to 15.
void append_hex(std::string& text, std::uint8_t byte) {
    constexpr std::array<char, 16> digits{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    text.append("\\x");
    text.push_back(digits[byte >> 4U]);
    text.push_back(digits[byte & 0xFU]);
}

}  // namespace

std::string escaped_text(std::string_view bytes) {
    std::string text;
    // Only a first guess: an escaped byte takes up to four characters, and the string then grows.
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        const auto byte = static_cast<std::uint8_t>(bytes.front());
        const std::size_t length = valid_sequence_length(bytes);
        // é (C3 A9) has length 2 and is copied whole. Lengths 0 and 1 go on to the switch, which
        // uses up exactly one byte.
        if (length > 1) {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
            continue;
        }
        switch (byte) {
            case '\\':
                text.append("\\\\");
                break;
            case '"':
                text.append("\\\"");
                break;
            case '\n':
                text.append("\\n");
                break;
            case '\r':
                text.append("\\r");
                break;
            case '\t':
                text.append("\\t");
                break;
            default:
                // A stray 0xFF passes the range tests but has length 0, so it is escaped; decoding
                // resumes at the very next byte.
                if (length == 1 && byte >= 0x20 && byte != 0x7F) {
                    text.push_back(static_cast<char>(byte));
                } else {
                    append_hex(text, byte);  // a control character, or one invalid byte
                }
        }
        bytes.remove_prefix(1);
    }
    return text;
}

std::string printable_ascii(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte > 0x7e) {
            append_hex(text, byte);
        } else {
            text.push_back(c);
        }
    }
    return text;
}

}  // namespace foundation
