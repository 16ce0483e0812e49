// A child program for the tests of Command::in_caller_group: starts the test child asleep, in
// this process's group when argv[1] is "caller-group" and in one of its own otherwise, writes
// that child's id and a newline on stderr, then sleeps until it is ended.
#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>

#include "process/child.hpp"
#include "process/command.hpp"

int main(int argc, char** argv) {
    process::Command command(PROCESS_TEST_CHILD);
    command.arg("sleep").arg("60000");
    if (argc > 1 && std::string_view(argv[1]) == "caller-group") {
        command.in_caller_group();
    }
    const process::Child child = command.spawn(process::StdinMode::null);
    std::fprintf(stderr, "%lld\n", static_cast<long long>(child.pid()));
    std::fflush(stderr);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}
