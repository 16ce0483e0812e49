#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "ids.hpp"
#include "perch.hpp"

namespace skrim {

int run_setup(const std::string& id) {
    require_valid_id(id, "perch id");
    DataDir data = DataDir::from_environment();
    register_perch(data, new_registration(id));
    report("READY:" + id);
    return kExitOk;
}

}  // namespace skrim
