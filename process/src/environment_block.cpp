/*
 * Edits a list of NAME=VALUE entries by a command's changes, each applied to the result of the one
 * before, so the last change of a name wins. Names are cut from the entries and compared by the
 * rule the caller passes.
 */
#include "environment_block.hpp"

#include <algorithm>

namespace process {

std::string_view entry_name(std::string_view entry) noexcept {
    // The search skips the first character, so "=C:=C:\work" gives "=C:"; an entry without a
    // further "=" is all name.
    const std::size_t equals = entry.find('=', entry.empty() ? 0 : 1);
    return entry.substr(0, equals);
}

std::vector<std::string> apply_env_changes(std::vector<std::string> entries,
                                           const std::vector<Command::EnvChange>& changes,
                                           SameName same_name) {
    for (const Command::EnvChange& change : changes) {
        auto names_it = [&](const std::string& entry) {
            return same_name(entry_name(entry), change.name);
        };
        auto first = std::find_if(entries.begin(), entries.end(), names_it);
        if (change.value && first != entries.end()) {
            *first = change.name + '=' + *change.value;
            entries.erase(std::remove_if(first + 1, entries.end(), names_it), entries.end());
        } else {
            // When no entry has the name, first is the end and nothing is erased.
            entries.erase(std::remove_if(first, entries.end(), names_it), entries.end());
            if (change.value) {
                entries.push_back(change.name + '=' + *change.value);
            }
        }
    }
    return entries;
}

}  // namespace process
