// The one list of the tests and their names; anything else that needs the names asks the
// program for them (`native_skrim --list`).
#include "registry.hpp"

#include <array>
#include <string_view>

#include "fixtures/scenario_entry.hpp"
#include "scenarios/scenarios.hpp"

namespace native_skrim {
namespace {

// The name is the function's own, spelled once through the macro.
constexpr harness::TestEntry entry(std::string_view name, harness::TestFunction function) {
    return {name, function, {}};
}

#define NATIVE_SKRIM_TEST(function) entry(#function, &scenario_entry<&(function)>)

constexpr std::array entries{
    NATIVE_SKRIM_TEST(deferred_send_does_not_wake_idle_poll),
    NATIVE_SKRIM_TEST(native_cleanup_session_empty),
    NATIVE_SKRIM_TEST(native_deliver),
    NATIVE_SKRIM_TEST(native_deliver_no_target),
    NATIVE_SKRIM_TEST(native_deliver_with_both_args_backward_compat),
    NATIVE_SKRIM_TEST(native_deliver_without_from_arg_resolution_error),
    NATIVE_SKRIM_TEST(native_list_empty),
    NATIVE_SKRIM_TEST(native_list_one_default_terse),
    NATIVE_SKRIM_TEST(native_list_one_verbose_full),
    NATIVE_SKRIM_TEST(native_live_commune_with_explicit_id),
    NATIVE_SKRIM_TEST(native_live_commune_without_self_id_resolution_error),
    NATIVE_SKRIM_TEST(native_live_psyche_download_without_self_id_resolution_error),
    NATIVE_SKRIM_TEST(native_live_signoff_with_true_as_first_arg),
    NATIVE_SKRIM_TEST(native_poll_and_deliver),
    NATIVE_SKRIM_TEST(native_reboot_without_id_resolution_error),
    NATIVE_SKRIM_TEST(native_reply),
    NATIVE_SKRIM_TEST(native_reply_without_my_id_resolution_error),
    NATIVE_SKRIM_TEST(native_send_without_from_resolution_error),
    NATIVE_SKRIM_TEST(native_session_resume_empty),
    NATIVE_SKRIM_TEST(native_session_resume_skip_worker),
    NATIVE_SKRIM_TEST(native_setup),
    NATIVE_SKRIM_TEST(native_spool_fallback),
    NATIVE_SKRIM_TEST(native_stop_all),
    NATIVE_SKRIM_TEST(native_stop_nonexistent),
};

#undef NATIVE_SKRIM_TEST

}  // namespace

std::span<const harness::TestEntry> registry() noexcept {
    return entries;
}

}  // namespace native_skrim
