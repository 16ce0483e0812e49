#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "ids.hpp"
#include "perch.hpp"

namespace skrim {

int run_stop(const std::optional<std::string>& id, bool all) {
    if (all) {
        DataDir data = DataDir::from_environment();
        std::optional<Skrimery> skrimery = Skrimery::open(data, false);
        for (const std::string& perch_id :
             skrimery ? skrimery->perch_ids() : std::vector<std::string>{}) {
            remove_perch(*skrimery, perch_id);
            report("STOPPED:" + perch_id);
        }
        report("STOPPED:all");
        return kExitOk;
    }
    require_valid_id(*id, "perch id");
    DataDir data = DataDir::from_environment();
    // Stopping what is not there leaves the same state as stopping it: no perch.
    if (std::optional<Skrimery> skrimery = Skrimery::open(data, false)) {
        remove_perch(*skrimery, *id);
    }
    report("STOPPED:" + *id);
    return kExitOk;
}

}  // namespace skrim
