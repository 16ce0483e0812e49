// Entry point: hands the command line and the registry to the harness.
#include "harness/harness.hpp"
#include "registry.hpp"

int main(int argc, char** argv) {
    return harness::test_main(argc, argv, native_skrim::registry());
}
