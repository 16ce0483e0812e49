#pragma once

#include <functional>

namespace CLI {
class App;
}  // namespace CLI

namespace skrim {

// What the command line asks for. The chosen subcommand's callback stores it; it runs only after
// the whole line parsed cleanly, so a command's own failure is never mistaken for a usage error.
// It validates its ids first, reports on stderr, writes bodies to stdout and returns the exit
// code; failures may also leave as SkrimError.
using CommandAction = std::function<int()>;

// Each adds one subcommand, with its arguments and options, to `app`; once that subcommand is
// chosen, `action` holds what to run. The live commands go below the `live` subcommand.
void register_setup(CLI::App& app, CommandAction& action);
void register_stop(CLI::App& app, CommandAction& action);
void register_deliver(CLI::App& app, CommandAction& action);
void register_send(CLI::App& app, CommandAction& action);
void register_reply(CLI::App& app, CommandAction& action);
void register_poll(CLI::App& app, CommandAction& action);
void register_list(CLI::App& app, CommandAction& action);
void register_session_resume(CLI::App& app, CommandAction& action);
void register_cleanup_session(CLI::App& app, CommandAction& action);
void register_reboot(CLI::App& app, CommandAction& action);
void register_live_commune(CLI::App& live, CommandAction& action);
void register_live_psyche_download(CLI::App& live, CommandAction& action);
void register_live_signoff(CLI::App& live, CommandAction& action);

}  // namespace skrim
