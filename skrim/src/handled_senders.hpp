#pragma once

#include <filesystem>
#include <string>

namespace skrim {

// A perch remembers who sent the messages its polls handed over, one id per line in
// <perch>/handled-senders, so `reply` can still answer them after they left the spool.
inline constexpr char kHandledSendersFile[] = "handled-senders";

bool has_handled_sender(const std::filesystem::path& perch_dir, const std::string& sender);

// Adds `sender` unless it is listed already. `inbox_fd` is the perch's open inbox; the log lies
// next to it. A perch that vanished meanwhile is fine. Throws SkrimError on other failures.
void note_handled_sender(int inbox_fd, const std::string& sender);

}  // namespace skrim
