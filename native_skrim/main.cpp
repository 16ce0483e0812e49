// Entry point: hands the command line and the registry to the harness, with the prefix of the
// variables that stand in for its options (SKRIM_TEST_THREADS and the others) and the program's
// own variables for --help.
#include <string_view>

#include "harness/harness.hpp"
#include "registry.hpp"

namespace {

// In the column of the harness's variables above it.
constexpr std::string_view program_help =
    R"(Environment variables that show why a skrim fails:
    NATIVE_SKRIM_TRACE        Set to anything but "0": every run of skrim writes
                              an entry into the test's output: the command line,
                              ready to paste into a shell after the test's home=
                              line, standard input, exit status, time taken and
                              both output streams
    NATIVE_SKRIM_KEEP_HOME    Set to anything but "0": a failing test leaves its
                              isolated home in place, and its report ends with
                              a line naming it
)";

}  // namespace

int main(int argc, char** argv) {
    return harness::test_main(argc, argv, native_skrim::registry(),
                              {.environment_prefix = "SKRIM_TEST_", .help = program_help});
}
