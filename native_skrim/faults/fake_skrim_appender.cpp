// A helper of the fake's records test: appends COUNT lines "NAME line I" to FILE, one call of
// the fake's append_to_file each, as the fakes of a run append to their shared records.
#include <cstdlib>
#include <string>

#include "os_calls.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const int count = std::atoi(argv[2]);
    for (int line = 0; line < count; ++line) {
        fake_skrim::append_to_file(argv[1],
                                   std::string(argv[3]) + " line " + std::to_string(line) + "\n");
    }
    return 0;
}
