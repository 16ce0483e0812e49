#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "perch.hpp"

namespace skrim {

int run_session_resume() {
    DataDir data = DataDir::from_environment();
    std::string out;
    if (std::optional<Skrimery> skrimery = Skrimery::open(data, false)) {
        for_each_perch(*skrimery, [&](const Perch& perch) {
            if (perch.registered() && !is_worker_perch(perch.id, read_record(perch))) {
                out += perch.id + "\n";
            }
        });
    }
    if (!emit(out)) {
        throw_system_error("cannot write to stdout", errno);
    }
    return kExitOk;
}

}  // namespace skrim
