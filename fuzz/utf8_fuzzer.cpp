// The decoder of child output: any bytes give well-formed UTF-8, and well-formed input passes
// through unchanged.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/utf8.hpp"
#include "fuzz_check.hpp"

namespace {

// A second, independent reading of well-formedness: decode each sequence by its bit pattern
// and check the code point's value, where the decoder under test checks byte ranges.
bool decodes_cleanly(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t code_point = 0;
        std::uint32_t smallest = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if ((lead & 0xE0U) == 0xC0U) {
            length = 2;
            code_point = lead & 0x1FU;
            smallest = 0x80;
        } else if ((lead & 0xF0U) == 0xE0U) {
            length = 3;
            code_point = lead & 0x0FU;
            smallest = 0x800;
        } else if ((lead & 0xF8U) == 0xF0U) {
            length = 4;
            code_point = lead & 0x07U;
            smallest = 0x10000;
        } else {
            return false;
        }
        if (bytes.size() - i < length) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0U) != 0x80U) {
                return false;
            }
            code_point = (code_point << 6U) | (next & 0x3FU);
        }
        const bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
        if (code_point < smallest || code_point > 0x10FFFF || surrogate) {
            return false;
        }
        i += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool well_formed = decodes_cleanly(bytes);
    FUZZ_CHECK(foundation::is_valid_utf8(bytes) == well_formed);

    const std::string text = foundation::utf8_lossy(bytes);
    FUZZ_CHECK(decodes_cleanly(text));
    FUZZ_CHECK(!well_formed || text == bytes);
    // At most one replacement character (three bytes) per input byte.
    FUZZ_CHECK(text.size() <= 3 * bytes.size());
    FUZZ_CHECK(foundation::utf8_lossy(text) == text);
    return 0;
}
