// Entry point: hands the command line and the registry to the harness, with the prefix of the
// variables that stand in for its options (SKRIM_TEST_THREADS and the others), the program's
// own part of --help, what --version prints (the version and the skrim this build runs), the
// check of its own variables and what an interrupt cleans up.
#include <string>
#include <string_view>
#include <utility>

#include "fixtures/run_time_limit.hpp"
#include "fixtures/skrim_executable.hpp"
#include "fixtures/test_home.hpp"
#include "harness/harness.hpp"
#include "process/child.hpp"
#include "registry.hpp"

namespace {

// In the column of the harness's variables above it.
constexpr std::string_view variables_help =
    R"(Environment variables that show why a skrim fails:
    NATIVE_SKRIM_TRACE        Set to anything but "0": every run of skrim writes
                              an entry into the test's output: the command line,
                              ready to paste into a shell after the test's home=
                              line, standard input, exit status, time taken and
                              both output streams
    NATIVE_SKRIM_KEEP_HOME    Set to anything but "0": a failing test leaves its
                              isolated home in place, and its report ends with
                              a line naming it
    NATIVE_SKRIM_RUN_TIMEOUT  A number of seconds: a run of skrim or a poll child
                              still going that long after its start is ended
                              with everything it started, and the test fails
                              with a report naming the command and the limit
)";

// An interrupted run leaves nothing behind: no skrim still running, no isolated home.
void clean_up_after_interrupt() noexcept {
    process::end_every_child();
    native_skrim::delete_every_home();
}

harness::ErrorOr<void> check_variables() {
    std::string problem = native_skrim::run_time_limit_problem();
    if (!problem.empty()) {
        return harness::Error{std::move(problem)};
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string skrim(native_skrim::skrim_executable());
    const std::string help = "The skrim under test (fixed when this program was built):\n    " +
                             skrim + "\n\n" + std::string(variables_help);
    const std::string version =
        "native_skrim " NATIVE_SKRIM_VERSION "\nskrim under test: " + skrim + "\n";
    return harness::test_main(argc, argv, native_skrim::registry(),
                              {.environment_prefix = "SKRIM_TEST_",
                               .help = help,
                               .version = version,
                               .check_environment = check_variables,
                               .on_interrupt = clean_up_after_interrupt});
}
