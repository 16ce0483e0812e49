#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "identity.hpp"
#include "ids.hpp"
#include "perch.hpp"

namespace skrim {

int run_reboot(const std::optional<std::string>& id) {
    if (id) {
        require_valid_id(*id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, id, "skrim reboot ID");
    // Registration keeps the inbox, so messages that arrived meanwhile survive the restart.
    register_perch(data, new_registration(me));
    report("READY:" + me);
    return kExitOk;
}

}  // namespace skrim
