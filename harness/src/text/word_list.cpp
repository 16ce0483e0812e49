/*
 * Joins words in order: two words get only `last_separator`, one word gets no separator, and no
 * words give an empty string.
 */
#include "text/word_list.hpp"

namespace harness {

std::string word_list(std::span<const std::string_view> words, std::string_view separator,
                      std::string_view last_separator) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            text += i + 1 == words.size() ? last_separator : separator;
        }
        text += words[i];
    }
    return text;
}

}  // namespace harness
