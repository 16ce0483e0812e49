/*
 * Walks the perches, removes each one that is_online finds not in use, then clears unused locks
 * and empties the trash. The decision is made inside remove_perch through a callback, and its
 * result decides whether the perch is counted or only tidied. An error on one perch is reported
 * and the walk goes on to the next.
 */
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/leftovers.hpp"
#include "skrim/perch.hpp"
#include "skrim/trash.hpp"

namespace skrim {

namespace {

int run_cleanup_session() {
    DataDir data = DataDir::from_environment();
    std::size_t removed = 0;
    // Perches found not in use that could not be removed: the command did not do its work.
    std::size_t failed = 0;
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    for (const std::string& id : skrimery ? skrimery->perch_ids() : std::vector<std::string>{}) {
        // Asked again under the lock: a setup that refreshed the perch meanwhile keeps it.
        bool gone = false;
        bool unused = false;
        try {
            gone = remove_perch(*skrimery, id, [&skrimery, &unused](const Perch& perch) {
                // Noted outside the callback because remove_perch may throw after it has run. If
                // it throws earlier, or the perch is online, unused stays false and the error is
                // reported without counting as failed.
                unused = !is_online(*skrimery, perch);
                return unused;
            });
            if (!gone) {
                tidy_perch(*skrimery, id);
            }
        } catch (const SkrimError& error) {
            report(std::string("skrim: ") + error.what());
            if (unused) {
                ++failed;
            }
        }
        if (gone) {
            report("REMOVED:" + id);
            ++removed;
        }
    }
    if (skrimery) {
        try {
            remove_unused_locks(*skrimery);
        } catch (const SkrimError& error) {
            report(std::string("skrim: ") + error.what());
        }
        empty_trash(skrimery->dir());
    }
    report("CLEANED:" + std::to_string(removed));
    // With three unused perches of which one cannot be removed, the output ends in CLEANED:2 and
    // the exit code is exit_failure. Errors from the locks above do not change it.
    return failed == 0 ? exit_ok : exit_failure;
}

}  // namespace

Command cleanup_session_command() {
    return {.name = "cleanup-session",
            .description = "Remove the perches whose owner process is gone",
            .run = [](const GivenArguments&) { return run_cleanup_session(); }};
}

}  // namespace skrim
