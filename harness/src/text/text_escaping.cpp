/*
 * Escapes text for JSON and XML. Both functions first turn the input into valid UTF-8, then go
 * through it byte by byte. That works because everything they escape is ASCII, while the bytes of
 * longer UTF-8 sequences are all 0x80 or above and are copied unchanged.
 */
#include "text/text_escaping.hpp"

#include <cstdio>

#include "foundation/utf8.hpp"

namespace harness {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

}  // namespace

std::string json_escape(std::string_view bytes) {
    const std::string text = foundation::utf8_lossy(bytes);
    std::string escaped;
    // A lower bound: no byte gets shorter, and escapes make the string grow past it.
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

std::string xml_escape(std::string_view bytes) {
    const std::string text = foundation::utf8_lossy(bytes);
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
            // The only characters below 0x20 that XML 1.0 allows, so they must not reach the
            // replacement in the default case.
            case '\t':
            case '\n':
            case '\r':
                escaped += c;
                break;
            default:
                // 0x7F is copied here, unlike in json_escape, since XML 1.0 permits it.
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
