#pragma once

#include "harness/test_entry.hpp"

namespace native_skrim {

// One scenario in the registry (registry.hpp), made by NATIVE_SKRIM_SCENARIO before main runs.
class ScenarioRegistration {
  public:
    explicit ScenarioRegistration(harness::TestEntry entry) noexcept;

    const harness::TestEntry& entry() const noexcept { return entry_; }
    // The one registered before it; nullptr for the first.
    const ScenarioRegistration* previous() const noexcept { return previous_; }

  private:
    harness::TestEntry entry_;
    const ScenarioRegistration* previous_;
};

}  // namespace native_skrim

// Defines an end-to-end test and registers it under its function's name, spelled once here:
// `NATIVE_SKRIM_SCENARIO(native_setup) { ...steps... }` in namespace native_skrim. A test passes
// by returning and fails at its first failing step. The function keeps external linkage, so
// that a backtrace can name it.
#define NATIVE_SKRIM_SCENARIO(name)                                 \
    void name();                                                    \
    const ::native_skrim::ScenarioRegistration name##_registration{ \
        ::harness::TestEntry{#name, &(name), {}}};                  \
    void name()
