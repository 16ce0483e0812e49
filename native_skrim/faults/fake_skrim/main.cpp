// A skrim whose answers come from the fault named by FAKE_SKRIM_FAULT; without one, or for
// a command its fault has no rule for, it is the reference skrim itself.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "faults.hpp"
#include "foundation/system_error.hpp"
#include "invocation_log.hpp"
#include "os_calls.hpp"
#include "perform.hpp"
#include "process/replace_current_process.hpp"
#include "reference_skrim.hpp"

namespace {

// Control comes back here from a failed start as a SystemError, which is reported on stderr. The
// exit code is then 127, the one shells use for a command they cannot find.
[[noreturn]] void become_reference(const std::vector<std::string_view>& args) {
    const std::string path(fake_skrim::reference_skrim);
    try {
        process::replace_current_process(path, std::vector<std::string>(args.begin(), args.end()));
    } catch (const foundation::SystemError& error) {
        std::fprintf(stderr, "fake_skrim: cannot run %s: %s\n", path.c_str(),
                     error.message().c_str());
    }
    std::_Exit(127);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    // Comes before the logging and the fault lookup, so a holder leaves no line in the invocation
    // log and runs no script of its own.
    if (args.size() == 1 && args.front() == fake_skrim::holder_argument) {
        fake_skrim::wait_for_ever();
    }
    fake_skrim::log_invocation(args);

    const char* name = std::getenv("FAKE_SKRIM_FAULT");
    if (name == nullptr || *name == '\0') {
        become_reference(args);
    }
    const fake_skrim::Fault* fault = fake_skrim::find_fault(name);
    if (fault == nullptr) {
        std::fprintf(stderr, "fake_skrim: unknown fault '%s'\n", name);
        // Codes 97 (unknown fault) and 98 (a script step threw) tell a failure of the fake itself
        // from the codes its scripts give.
        return 97;
    }
    const fake_skrim::Rule* rule = fake_skrim::find_rule(*fault, args);
    if (rule == nullptr) {
        become_reference(args);
    }
    // perform ends the process itself, so main goes on from here only through the catch.
    try {
        fake_skrim::perform(rule->script, args);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "fake_skrim: %s\n", error.what());
        return 98;
    }
}
