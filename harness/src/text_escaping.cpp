/*
 * Turns arbitrary bytes into text that can be embedded in JSON or XML. to_valid_utf8 walks its
 * input with valid_sequence_length, copying each valid sequence whole and replacing a byte that
 * starts none. The two escapers work byte by byte and pass bytes from 0x80 up through unchanged,
 * so their output is valid UTF-8 only when their input is; bytes of unknown encoding need
 * to_valid_utf8 first.
 */
#include "text_escaping.hpp"

#include <cstdio>

namespace harness {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at `index`, or 0 when it is not one.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t index) {
    // Plain char may be signed, and a byte such as 0xE2 would then be negative and pass the ASCII
    // test below.
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    const unsigned char lead = byte(index);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // These bounds apply to the second byte only; the leads E0, ED, F0 and F4 narrow them.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // C0 and C1 could only begin overlong forms of ASCII, so they end in the last branch together
    // with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // no overlong forms
        } else if (lead == 0xED) {
            high = 0x9F;  // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;
        } else if (lead == 0xF4) {
            high = 0x8F;  // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    // Must come before the reads below, which would otherwise run past the end of a sequence cut
    // short.
    if (index + length > bytes.size()) {
        return 0;
    }
    if (byte(index + 1) < low || byte(index + 1) > high) {
        return 0;
    }
    for (std::size_t offset = 2; offset < length; ++offset) {
        if (byte(index + offset) < 0x80 || byte(index + offset) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::string to_valid_utf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t index = 0;
    while (index < bytes.size()) {
        const std::size_t length = valid_sequence_length(bytes, index);
        if (length == 0) {
            text += replacement_character;
            // Skipping a single byte keeps a good character that follows a broken one: E2 41
            // becomes U+FFFD and "A", while a lone E2 82 becomes two U+FFFD.
            ++index;
        } else {
            text += bytes.substr(index, length);
            index += length;
        }
    }
    return text;
}

std::string json_escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '"':
                escaped += "\\\"";
                break;
            case '\\':
                escaped += "\\\\";
                break;
            case '\b':
                escaped += "\\b";
                break;
            case '\f':
                escaped += "\\f";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\r':
                escaped += "\\r";
                break;
            case '\t':
                escaped += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x",
                                  static_cast<unsigned>(static_cast<unsigned char>(c)));
                    escaped += buffer;
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

std::string xml_escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            // The only characters below 0x20 that XML 1.0 allows, so they are kept as they are.
            case '\t':
            case '\n':
            case '\r':
                escaped += c;
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    escaped += replacement_character;
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

}  // namespace harness
