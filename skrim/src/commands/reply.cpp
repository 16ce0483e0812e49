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

bool has_waiting_message_from(const Perch& perch, const std::string& sender) {
    if (!perch.inbox) {
        return false;
    }
    const int inbox_fd = perch.inbox->fd();
    return std::ranges::any_of(message_names(inbox_fd), [&](const std::string& name) {
        SpooledHeader spooled = read_spooled_header(inbox_fd, name);
        return spooled.status == SpoolRead::kOk && spooled.header.sender == sender;
    });
}

bool has_had_message_from(const DataDir& data, const std::string& me, const std::string& sender) {
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    std::optional<Perch> mine = skrimery ? open_perch(*skrimery, me) : std::nullopt;
    return mine &&
           (has_waiting_message_from(*mine, sender) || has_handled_sender(mine->dir, sender));
}

}  // namespace

int run_reply(const std::string& target, const std::optional<std::string>& my_id) {
    require_valid_id(target, "target id");
    if (my_id) {
        require_valid_id(*my_id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, my_id, "skrim reply " + target + " MY_ID");

    if (!has_had_message_from(data, me, target)) {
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
