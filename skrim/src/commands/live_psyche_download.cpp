#include <fcntl.h>

#include <cerrno>

#include "commands/commands.hpp"
#include "console.hpp"
#include "data_dir.hpp"
#include "errors.hpp"
#include "handed_over.hpp"
#include "identity.hpp"
#include "ids.hpp"
#include "perch.hpp"
#include "posix_file.hpp"
#include "spool.hpp"

namespace skrim {

int run_live_psyche_download(const std::optional<std::string>& self_id) {
    if (self_id) {
        require_valid_id(*self_id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, self_id, "skrim live psyche-download SELF_ID");
    PerchPaths perch(data, me);
    if (!is_registered(perch)) {
        report("NO_PERCH:" + me);
        return kExitFailure;
    }
    // The record, then every waiting message as a poll would hand it over; nothing is consumed.
    std::string out = read_record_bytes(perch).value_or("{}") + "\n";
    std::size_t waiting = 0;
    UniqueFd inbox = open_cloexec(perch.inbox, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (inbox.valid()) {
        for (const std::string& name : message_names(inbox.get())) {
            SpooledMessage spooled = read_spooled_message(inbox.get(), name);
            if (spooled.status == SpoolRead::kOk) {
                out += handover_text(spooled.message.sender, spooled.message.body);
                ++waiting;
            }
        }
    }
    if (!emit(out)) {
        throw_system_error("cannot write to stdout", errno);
    }
    report("PSYCHE:" + me + " waiting=" + std::to_string(waiting));
    return kExitOk;
}

}  // namespace skrim
