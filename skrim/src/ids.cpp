#include "skrim/ids.hpp"

#include <algorithm>
#include <string>

#include "foundation/escaped_text.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"

namespace skrim {

namespace {

bool is_id_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// At most 32 bytes of an invalid id, as printable ASCII (other bytes as \xNN): the id is
// whatever was typed, so echoing it whole could flood the terminal or forge a status line.
std::string shown_id(std::string_view id) {
    constexpr std::size_t shown_bytes = 32;
    std::string text = foundation::printable_ascii(id.substr(0, shown_bytes));
    if (id.size() > shown_bytes) {
        text += "...";
    }
    return text;
}

}  // namespace

bool is_valid_id(std::string_view id) {
    // A leading '-' would read as an option wherever the id is passed on.
    if (id.empty() || id.size() > max_id_length || id.front() == '.' || id.front() == '-') {
        return false;
    }
    return std::all_of(id.begin(), id.end(), is_id_char) && !name_refusal(id);
}

void require_valid_id(std::string_view id, std::string_view role) {
    if (std::optional<std::string> why = name_refusal(id)) {
        throw SkrimError(exit_usage,
                         "invalid " + std::string(role) + " '" + shown_id(id) + "': " + *why);
    }
    if (!is_valid_id(id)) {
        throw SkrimError(exit_usage, "invalid " + std::string(role) + " '" + shown_id(id) +
                                         "': ids are 1 to 64 characters of A-Z a-z 0-9 . _ - "
                                         "and must not start with '.' or '-'");
    }
}

bool is_worker_id(std::string_view id) {
    std::size_t digits = 0;
    while (digits < id.size() && is_digit(id[id.size() - 1 - digits])) {
        ++digits;
    }
    if (digits == 0 || id.size() < digits + 2) {
        return false;
    }
    return id.substr(id.size() - digits - 2, 2) == "-w";
}

}  // namespace skrim
