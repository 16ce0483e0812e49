#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "perch.hpp"

namespace skrim {

int run_cleanup_session() {
    DataDir data = DataDir::from_environment();
    std::size_t removed = 0;
    for (const std::string& id : perch_ids(data)) {
        // Asked again under the lock: a setup that refreshed the perch meanwhile keeps it.
        bool gone =
            remove_perch(data, id, [](const PerchPaths& perch) { return !is_online(perch); });
        if (gone) {
            report("REMOVED:" + id);
            ++removed;
        }
    }
    report("CLEANED:" + std::to_string(removed));
    return kExitOk;
}

}  // namespace skrim
