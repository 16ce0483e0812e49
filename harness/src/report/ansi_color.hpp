#pragma once

#include <string>
#include <string_view>

namespace harness {

enum class Color { red = 1, green = 2, yellow = 3, cyan = 6 };

// The text in the colour when `enabled`, else unchanged.
inline std::string colored(std::string_view text, Color color, bool enabled) {
    if (!enabled) {
        return std::string(text);
    }
    return "\x1b[3" + std::to_string(static_cast<int>(color)) + "m" + std::string(text) + "\x1b[0m";
}

}  // namespace harness
