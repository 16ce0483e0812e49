#include <fcntl.h>

#include <algorithm>

#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "delivery.hpp"
#include "errors.hpp"
#include "handled_senders.hpp"
#include "identity.hpp"
#include "ids.hpp"
#include "perch.hpp"
#include "posix_file.hpp"
#include "spool.hpp"

namespace skrim {

namespace {

bool has_waiting_message_from(const PerchPaths& perch, const std::string& sender) {
    UniqueFd inbox = open_cloexec(perch.inbox, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!inbox.valid()) {
        return false;
    }
    return std::ranges::any_of(message_names(inbox.get()), [&](const std::string& name) {
        SpooledHeader spooled = read_spooled_header(inbox.get(), name);
        return spooled.status == SpoolRead::kOk && spooled.header.sender == sender;
    });
}

}  // namespace

int run_reply(const std::string& target, const std::optional<std::string>& my_id) {
    require_valid_id(target, "target id");
    if (my_id) {
        require_valid_id(*my_id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, my_id, "skrim reply " + target + " MY_ID");

    PerchPaths mine(data, me);
    if (!has_waiting_message_from(mine, target) && !has_handled_sender(mine.dir, target)) {
        report("NO_MESSAGES:" + target);
        return kExitFailure;
    }
    Message message{me, false, read_body_from_stdin()};
    if (deliver_message(data, target, message) == Delivery::kNoPerch) {
        report("NO_PERCH:" + target);
        return kExitFailure;
    }
    report("REPLIED:" + target);
    return kExitOk;
}

}  // namespace skrim
