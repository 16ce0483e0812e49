// A harness program whose one test starts a child and waits, for the tests that interrupt it.
// HARNESS_INTERRUPTED_DIR names a folder: the test writes the child's process id into
// "child_pid" and then "ready"; the interrupt's clean-up ends every child and writes
// "cleaned_up". Started with HARNESS_INTERRUPTED_CHILD=1, the program is that child: it sleeps.
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "foundation/environment_variable.hpp"
#include "foundation/utf16.hpp"
#include "harness/harness.hpp"
#include "process/child.hpp"
#include "process/command.hpp"

namespace {

constexpr auto long_enough = std::chrono::seconds(60);

std::filesystem::path work_folder;
std::string self;

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

void waits_to_be_interrupted() {
    process::Child child = process::Command(self)
                               .env("HARNESS_INTERRUPTED_CHILD", "1")
                               .spawn(process::StdinMode::null);
    write_file(work_folder / "child_pid", std::to_string(child.pid()));
    write_file(work_folder / "ready", "");
    std::this_thread::sleep_for(long_enough);
}

void clean_up() noexcept {
    process::end_every_child();
    write_file(work_folder / "cleaned_up", "");
}

constexpr std::array registry{
    harness::TestEntry{"waits_to_be_interrupted", waits_to_be_interrupted, {}},
};

}  // namespace

int main(int argc, char** argv) {
    if (foundation::environment_variable("HARNESS_INTERRUPTED_CHILD")) {
        std::this_thread::sleep_for(long_enough);
        return 0;
    }
    self = argv[0];
    work_folder = foundation::path_from_utf8(
        foundation::environment_variable("HARNESS_INTERRUPTED_DIR").value_or("."));
    return harness::test_main(
        argc, argv, registry,
        {.environment_prefix = "HARNESS_INTERRUPTED_", .on_interrupt = clean_up});
}
