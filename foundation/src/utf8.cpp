#include "foundation/utf8.hpp"

#include <cstddef>
#include <cstdint>

namespace foundation {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at the start of bytes, or 0 when it is ill-formed; then
// `invalid` is the length of its maximal subpart (at least 1), to be replaced as one unit.
std::size_t sequence_length(std::string_view bytes, std::size_t& invalid) noexcept {
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    // Allowed range of the second byte; later bytes are always 80..BF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // shorter forms are overlong
        } else if (lead == 0xED) {
            high = 0x9F;  // D800..DFFF are surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;  // overlong
        } else if (lead == 0xF4) {
            high = 0x8F;  // beyond U+10FFFF
        }
    } else {
        invalid = 1;  // 80..C1 and F5..FF never start a sequence
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= bytes.size() || byte(i) < low || byte(i) > high) {
            invalid = i;
            return 0;
        }
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        std::size_t invalid = 0;
        std::size_t length = sequence_length(bytes, invalid);
        if (length > 0) {
            text.append(bytes.data(), length);
            bytes.remove_prefix(length);
        } else {
            text.append(replacement);
            bytes.remove_prefix(invalid);
        }
    }
    return text;
}

std::size_t valid_sequence_length(std::string_view bytes) noexcept {
    std::size_t invalid = 0;
    return bytes.empty() ? 0 : sequence_length(bytes, invalid);
}

bool is_valid_utf8(std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        std::size_t invalid = 0;
        std::size_t length = sequence_length(bytes, invalid);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

}  // namespace foundation
