/*
 * Converts between UTF-8 and UTF-16 by way of code points, and builds filesystem paths from UTF-8.
 * Ill-formed input does not fail either conversion: it becomes U+FFFD. Towards UTF-16, utf8_lossy
 * repairs the bytes first, so decode can rely on the lengths valid_sequence_length gives. Towards
 * UTF-8, surrogates are paired here and append_utf8 encodes the result.
 */
#include "foundation/utf16.hpp"

#include <cstdint>

#include "foundation/utf8.hpp"

namespace foundation {
namespace {

constexpr char16_t replacement_character = 0xFFFD;

// The code point of a well-formed sequence of `length` bytes.
char32_t decode(std::string_view bytes, std::size_t length) noexcept {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    // Indexed by length: the bits of the lead byte that carry the code point. E2 82 AC has length
    // 3, so 0xE2 gives 2; adding six bits from each later byte gives 0x82, then 0x20AC.
    constexpr std::uint8_t lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t code = byte(0) & lead_bits[length];
    for (std::size_t i = 1; i < length; ++i) {
        code = (code << 6U) | (byte(i) & 0x3FU);
    }
    return code;
}

void append_utf8(std::string& text, char32_t code) {
    auto put = [&](unsigned value) { text.push_back(static_cast<char>(value)); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0U | (code >> 6U));
        put(0x80U | (code & 0x3FU));
    } else if (code < 0x10000) {
        put(0xE0U | (code >> 12U));
        put(0x80U | ((code >> 6U) & 0x3FU));
        put(0x80U | (code & 0x3FU));
    } else {
        put(0xF0U | (code >> 18U));
        put(0x80U | ((code >> 12U) & 0x3FU));
        put(0x80U | ((code >> 6U) & 0x3FU));
        put(0x80U | (code & 0x3FU));
    }
}

bool is_high_surrogate(char16_t unit) noexcept {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool is_low_surrogate(char16_t unit) noexcept {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::u16string utf16_from_utf8(std::string_view bytes) {
    // The lossy decoding decides what is replaced, so both conversions agree on it.
    const std::string text = utf8_lossy(bytes);
    std::string_view rest = text;
    std::u16string wide;
    // Enough for the whole result: no sequence takes more UTF-16 units than UTF-8 bytes.
    wide.reserve(rest.size());
    while (!rest.empty()) {
        // At least 1, since the text is well-formed and not empty here; a 0 would keep the loop
        // from ending.
        const std::size_t length = valid_sequence_length(rest);
        const char32_t code = decode(rest, length);
        if (code < 0x10000) {
            wide.push_back(static_cast<char16_t>(code));
        } else {
            // U+1F600 leaves 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
            // 0x200, give 0xDE00.
            const char32_t offset = code - 0x10000;
            wide.push_back(static_cast<char16_t>(0xD800 + (offset >> 10U)));
            wide.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FFU)));
        }
        rest.remove_prefix(length);
    }
    return wide;
}

std::string utf8_from_utf16(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // The bounds test comes before text[i + 1] is read, so a high surrogate ending the text
        // counts as unpaired.
        if (is_high_surrogate(unit) && i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
            const char32_t high = unit - 0xD800U;
            const char32_t low = text[i + 1] - 0xDC00U;
            append_utf8(bytes, 0x10000 + ((high << 10U) | low));
            // The low half is used up; without this step it would be replaced as unpaired on the
            // next turn.
            ++i;
        } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
            append_utf8(bytes, replacement_character);
        } else {
            append_utf8(bytes, unit);
        }
    }
    return bytes;
}

namespace {

// A path's own string from UTF-8: the bytes where a path is bytes, UTF-16 where it is wide.
template <class Native>
Native native_from_utf8(std::string_view text) {
    static_assert(sizeof(typename Native::value_type) == 1 ||
                      sizeof(typename Native::value_type) == sizeof(char16_t),
                  "a path is bytes or UTF-16");
    // Must be decided at compile time: a wide string cannot be built from a string_view of char.
    // In the byte case the text is taken unchanged, with nothing replaced.
    if constexpr (sizeof(typename Native::value_type) == 1) {
        return Native(text);
    } else {
        const std::u16string wide = utf16_from_utf8(text);
        return Native(wide.begin(), wide.end());
    }
}

}  // namespace

std::filesystem::path path_from_utf8(std::string_view text) {
    return {native_from_utf8<std::filesystem::path::string_type>(text)};
}

}  // namespace foundation
