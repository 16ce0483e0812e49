// Entry point: hands the command line and the registry to the harness, with the prefix of the
// variables that stand in for its options (SKRIM_TEST_THREADS and the others).
#include "harness/harness.hpp"
#include "registry.hpp"

int main(int argc, char** argv) {
    return harness::test_main(argc, argv, native_skrim::registry(),
                              {.environment_prefix = "SKRIM_TEST_"});
}
