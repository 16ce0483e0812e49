#include <fcntl.h>

#include <cerrno>
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/handed_over.hpp"
#include "skrim/identity.hpp"
#include "skrim/ids.hpp"
#include "skrim/perch.hpp"
#include "skrim/posix_file.hpp"
#include "skrim/spool.hpp"

namespace skrim {

namespace {

int run_live_psyche_download(const std::optional<std::string>& self_id) {
    if (self_id) {
        require_valid_id(*self_id, "perch id");
    }
    DataDir data = DataDir::from_environment();
    std::string me = resolve_caller(data, self_id, "skrim live psyche-download SELF_ID");
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    std::optional<Perch> perch = skrimery ? open_perch(*skrimery, me) : std::nullopt;
    if (!perch || !perch->registered()) {
        report("NO_PERCH:" + me);
        return kExitFailure;
    }
    // The record, then every waiting message as a poll would hand it over; nothing is consumed.
    std::string out = read_record_bytes(*perch).value_or("{}") + "\n";
    std::size_t waiting = 0;
    {
        const int inbox_fd = perch->inbox->fd();
        for (const std::string& name : message_names(inbox_fd)) {
            SpooledMessage spooled = read_spooled_message(inbox_fd, name);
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

}  // namespace

Command live_psyche_download_command() {
    return {.name = "psyche-download",
            .description = "Print your record and waiting messages on stdout without taking them",
            .positionals = {{"SELF_ID", "Your perch id (resolved when left out)"}},
            .run = [](const GivenArguments& given) {
                return run_live_psyche_download(given.value("SELF_ID"));
            }};
}

}  // namespace skrim
