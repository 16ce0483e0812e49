#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "perch.hpp"

namespace skrim {

int run_session_resume() {
    DataDir data = DataDir::from_environment();
    std::string out;
    for (const std::string& id : perch_ids(data)) {
        PerchPaths perch(data, id);
        if (is_registered(perch) && !is_worker_perch(id, read_record(perch))) {
            out += id + "\n";
        }
    }
    if (!emit(out)) {
        throw_system_error("cannot write to stdout", errno);
    }
    return kExitOk;
}

}  // namespace skrim
