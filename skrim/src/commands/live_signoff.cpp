#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "identity.hpp"
#include "ids.hpp"
#include "perch.hpp"

namespace skrim {

int run_live_signoff(bool signed_off, const std::optional<std::string>& self_id) {
    if (self_id) {
        require_valid_id(*self_id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, self_id, "skrim live signoff true|false SELF_ID");
    if (!set_perch_state(data, me, signed_off ? kStateSignedOff : kStateListener)) {
        report("NO_PERCH:" + me);
        return kExitFailure;
    }
    report((signed_off ? "SIGNED_OFF:" : "SIGNED_ON:") + me);
    return kExitOk;
}

}  // namespace skrim
