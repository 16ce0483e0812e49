#pragma once

#include <span>
#include <string>
#include <string_view>

namespace harness {

// The words with `separator` between them and `last_separator` before the last one:
// ({"a", "b", "c"}, ", ", " or ") gives "a, b or c".
std::string word_list(std::span<const std::string_view> words, std::string_view separator,
                      std::string_view last_separator);

}  // namespace harness
