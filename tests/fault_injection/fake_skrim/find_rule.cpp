/*
 * Looks up a scenario by exact name, then picks the rule in it whose command pattern fits the
 * argument list word by word.
 */
#include <algorithm>

#include "scenarios.hpp"

namespace fake_skrim {
namespace {

bool matches(std::string_view pattern, std::span<const std::string_view> args) {
    std::size_t index = 0;
    while (!pattern.empty()) {
        const auto blank = pattern.find(' ');
        const std::string_view word = pattern.substr(0, blank);
        pattern = blank == std::string_view::npos ? std::string_view{} : pattern.substr(blank + 1);
        // A star is a wildcard only as the last word, where it accepts any remaining arguments,
        // even none: "copy *" matches both "copy" and "copy a b". Elsewhere it is compared
        // literally.
        if (word == "*" && pattern.empty()) {
            return true;
        }
        if (index == args.size() || args[index] != word) {
            return false;
        }
        ++index;
    }
    // Without a final star, leftover arguments mean no match.
    return index == args.size();
}

}  // namespace

const Scenario* find_scenario(std::string_view name) {
    const auto all = scenarios();
    const auto found = std::find_if(
        all.begin(), all.end(), [name](const Scenario& scenario) { return scenario.name == name; });
    return found == all.end() ? nullptr : &*found;
}

const Rule* find_rule(const Scenario& scenario, std::span<const std::string_view> args) {
    // Order matters: a rule ending in a star hides narrower ones listed after it.
    const auto found =
        std::find_if(scenario.rules.begin(), scenario.rules.end(),
                     [args](const Rule& rule) { return matches(rule.command, args); });
    return found == scenario.rules.end() ? nullptr : &*found;
}

}  // namespace fake_skrim
