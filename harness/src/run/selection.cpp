/*
 * Narrows a registry to the entries a run takes: name filters and skips first, then the
 * should_fail and ignored options. The registry is only read; survivors are copied and sorted by
 * name, and entries with equal names keep their registry order.
 */
#include "run/selection.hpp"

#include <algorithm>
#include <string_view>

namespace harness {

namespace {

bool matches_any_filter(std::string_view name, const SelectionCriteria& criteria) {
    if (criteria.filters.empty()) {
        return true;
    }
    return std::any_of(
        criteria.filters.begin(), criteria.filters.end(), [&](const std::string& filter) {
            return criteria.exact ? name == filter : name.find(filter) != std::string_view::npos;
        });
}

bool matches_any_skip(std::string_view name, const SelectionCriteria& criteria) {
    return std::any_of(criteria.skip.begin(), criteria.skip.end(), [&](const std::string& skip) {
        return name.find(skip) != std::string_view::npos;
    });
}

}  // namespace

Selection select_tests(std::span<const TestEntry> registry, const SelectionCriteria& criteria) {
    Selection selection;
    for (const TestEntry& entry : registry) {
        if (!matches_any_filter(entry.name, criteria) || matches_any_skip(entry.name, criteria)) {
            continue;
        }
        // Applies even when a filter names the entry: the options can only narrow what the names
        // let through.
        if (criteria.exclude_should_fail && entry.attributes.should_fail) {
            continue;
        }
        if (criteria.run_ignored == RunIgnored::only && !entry.attributes.ignored) {
            continue;
        }
        TestEntry selected = entry;
        // With `yes` or `only` the mark is cleared on the copy, so code that later looks at
        // `ignored` takes the entry as one to run.
        if (criteria.run_ignored != RunIgnored::no) {
            selected.attributes.ignored = false;
        }
        selection.tests.push_back(selected);
    }
    // Counts entries dropped by any of the rules above: 10 registered and 3 selected gives 7.
    selection.filtered_out = registry.size() - selection.tests.size();
    // string_view compares bytes as unsigned char: ascending byte order.
    std::stable_sort(selection.tests.begin(), selection.tests.end(),
                     [](const TestEntry& a, const TestEntry& b) { return a.name < b.name; });
    return selection;
}

}  // namespace harness
