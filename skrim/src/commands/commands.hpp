#pragma once

#include "commands/command.hpp"

namespace skrim {

// The subcommands, each declared next to its code. The live commands go below `live`.
Command setup_command();
Command stop_command();
Command deliver_command();
Command send_command();
Command reply_command();
Command poll_command();
Command list_command();
Command session_resume_command();
Command cleanup_session_command();
Command reboot_command();
Command live_commune_command();
Command live_psyche_download_command();
Command live_signoff_command();

}  // namespace skrim
