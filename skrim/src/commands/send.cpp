#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>

#include "commands/commands.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/delivery.hpp"
#include "skrim/errors.hpp"
#include "skrim/identity.hpp"
#include "skrim/ids.hpp"
#include "skrim/perch.hpp"

namespace skrim {

namespace {

enum class SendCommand { kDeliver, kSend };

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

}  // namespace

void register_deliver(CLI::App& app, CommandAction& action) {
    struct Arguments {
        std::string target;
        std::optional<std::string> from;
    };
    auto arguments = std::make_shared<Arguments>();
    auto* deliver = app.add_subcommand("deliver", "Send stdin to TARGET as a message from FROM");
    deliver->add_option("TARGET", arguments->target, "Receiving perch id")->required();
    deliver->add_option("FROM", arguments->from, "Your perch id (resolved when left out)");
    deliver->callback([arguments, &action] {
        action = [arguments] {
            return run_send(SendCommand::kDeliver, arguments->target, arguments->from, false);
        };
    });
}

void register_send(CLI::App& app, CommandAction& action) {
    struct Arguments {
        std::string target;
        std::optional<std::string> from;
        bool deferred = false;
    };
    auto arguments = std::make_shared<Arguments>();
    auto* send = app.add_subcommand("send", "Send stdin to TARGET as a message from FROM");
    send->add_option("TARGET", arguments->target, "Receiving perch id")->required();
    send->add_option("FROM", arguments->from, "Your perch id (resolved when left out)");
    send->add_flag("--deferred", arguments->deferred,
                   "Do not wake an idle poll; hand over at its next wake-up");
    send->callback([arguments, &action] {
        action = [arguments] {
            return run_send(SendCommand::kSend, arguments->target, arguments->from,
                            arguments->deferred);
        };
    });
}

}  // namespace skrim
