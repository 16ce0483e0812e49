/*
 * Prints the ids of the registered perches that are not worker perches, one per line on stdout.
 * The ids are gathered during the walk and written in one go, so an error while walking leaves
 * stdout empty.
 */
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/perch.hpp"

namespace skrim {

namespace {

int run_session_resume() {
    DataDir data = DataDir::from_environment();
    std::string out;
    if (std::optional<Skrimery> skrimery = Skrimery::open(data, false)) {
        for_each_perch(*skrimery, [&](const Perch& perch) {
            // registered() is asked first, so the record of an unregistered perch is not read.
            if (perch.registered() && !is_worker_perch(perch.id, read_record(perch))) {
                out += perch.id + "\n";
            }
        });
    }
    // With no matching perch the text is empty and the command still succeeds.
    if (const Result<void> written = emit(out); !written) {
        throw_system_error("cannot write to stdout", written.error());
    }
    return exit_ok;
}

}  // namespace

Command session_resume_command() {
    return {.name = "session-resume",
            .description = "Print the ids of all normal (non-worker) perches on stdout",
            .run = [](const GivenArguments&) { return run_session_resume(); }};
}

}  // namespace skrim
