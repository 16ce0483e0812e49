// The one place the scenario files meet; anything else that needs the tests' names or their
// number asks the program for them (`native_skrim --list`).
#include "registry.hpp"

#include <initializer_list>
#include <vector>

#include "scenarios/scenarios.hpp"

namespace native_skrim {

std::span<const harness::TestEntry> registry() {
    static const std::vector<harness::TestEntry> joined = [] {
        std::vector<harness::TestEntry> all;
        for (const std::span<const harness::TestEntry> part :
             {lifecycle_scenarios(), delivery_scenarios(), identity_resolution_scenarios(),
              poll_delivery_scenarios(), listing_scenarios(), live_command_scenarios(),
              deferred_send_scenarios()}) {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }();
    return joined;
}

}  // namespace native_skrim
