#pragma once

#include <optional>
#include <string>

namespace skrim {

// One function per command. Each validates its ids first, reports on stderr, writes bodies to
// stdout and returns the exit code; failures may also leave as SkrimError.

int run_setup(const std::string& id);
int run_stop(const std::optional<std::string>& id, bool all);

enum class SendCommand { kDeliver, kSend };
int run_send(SendCommand command, const std::string& target, const std::optional<std::string>& from,
             bool deferred);

int run_reply(const std::string& target, const std::optional<std::string>& my_id);
int run_poll(const std::string& id, bool setup, bool once);
int run_list(bool verbose, bool all);
int run_session_resume();
int run_cleanup_session();
int run_reboot(const std::optional<std::string>& id);

int run_live_commune(const std::optional<std::string>& self_id);
int run_live_psyche_download(const std::optional<std::string>& self_id);
int run_live_signoff(bool signed_off, const std::optional<std::string>& self_id);

}  // namespace skrim
