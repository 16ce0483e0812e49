/*
 * Finds a fault by its exact name and then the rule in it that fits the command line. Both
 * searches run in table order, so a specific pattern must stand before a wider one that also fits.
 * The pointers returned refer to the table's own entries, not to copies.
 */
#include <algorithm>

#include "faults.hpp"

namespace fake_skrim {
namespace {

bool matches(std::string_view pattern, std::span<const std::string_view> args) {
    std::size_t index = 0;
    while (!pattern.empty()) {
        const auto blank = pattern.find(' ');
        const std::string_view word = pattern.substr(0, blank);
        pattern = blank == std::string_view::npos ? std::string_view{} : pattern.substr(blank + 1);
        // Tested before the arguments are, so "poll *" also fits a bare "poll".
        if (word == "*" && pattern.empty()) {
            return true;
        }
        if (index == args.size() || args[index] != word) {
            return false;
        }
        ++index;
    }
    // Arguments left over are a mismatch: "list" does not fit "list --verbose", where index is 1
    // of 2.
    return index == args.size();
}

}  // namespace

const Fault* find_fault(std::string_view name) {
    const auto all = faults();
    const auto found = std::find_if(all.begin(), all.end(),
                                    [name](const Fault& fault) { return fault.name == name; });
    return found == all.end() ? nullptr : &*found;
}

const Rule* find_rule(const Fault& fault, std::span<const std::string_view> args) {
    const auto found =
        std::find_if(fault.rules.begin(), fault.rules.end(),
                     [args](const Rule& rule) { return matches(rule.command, args); });
    return found == fault.rules.end() ? nullptr : &*found;
}

}  // namespace fake_skrim
