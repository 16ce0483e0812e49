// The one place the scenarios meet; anything else that needs the tests' names asks the program
// for them (`native_skrim --list`).
#include "registry.hpp"

#include <vector>

#include "scenarios/scenarios.hpp"

namespace native_skrim {

namespace {

// Set before any registration runs (constant initialization), whatever the order of the files.
constinit const ScenarioRegistration* last_registered = nullptr;

}  // namespace

ScenarioRegistration::ScenarioRegistration(harness::TestEntry entry) noexcept
    : entry_(entry), previous_(last_registered) {
    last_registered = this;
}

std::span<const harness::TestEntry> registry() {
    static const std::vector<harness::TestEntry> entries = [] {
        std::vector<harness::TestEntry> all;
        for (const ScenarioRegistration* at = last_registered; at != nullptr; at = at->previous()) {
            all.push_back(at->entry());
        }
        return all;
    }();
    return entries;
}

}  // namespace native_skrim
