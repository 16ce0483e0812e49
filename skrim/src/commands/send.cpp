#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "delivery.hpp"
#include "errors.hpp"
#include "identity.hpp"
#include "ids.hpp"
#include "perch.hpp"

namespace skrim {

int run_send(SendCommand command, const std::string& target, const std::optional<std::string>& from,
             bool deferred) {
    require_valid_id(target, "target id");
    if (from) {
        require_valid_id(*from, "sender id");
    }
    DataDir data = DataDir::from_environment();
    // Both commands point to `send` with an explicit sender: it is the form that always works.
    const char* name = command == SendCommand::kDeliver ? "deliver" : "send";
    std::string sender = resolve_caller(
        data, from,
        std::string("skrim send TARGET FROM (or skrim ") + name + " " + target + " YOUR_ID)");

    // Fail before reading stdin when the target is plainly missing.
    if (!is_registered(data, target)) {
        report("NO_PERCH:" + target);
        return kExitFailure;
    }
    Message message{sender, deferred, read_body_from_stdin()};
    if (deliver_message(data, target, message) == Delivery::kNoPerch) {
        report("NO_PERCH:" + target);
        return kExitFailure;
    }
    report("SENT:" + target);
    return kExitOk;
}

}  // namespace skrim
