#pragma once

#include <cstddef>
#include <string>

#include "data_dir.hpp"

namespace skrim {

// The hand-over of a woken poll: under the perch's hand-over lock (so two polls never hand over
// the same message), when a message that wakes is still waiting, writes every waiting message,
// oldest first, to stdout as "__REPLY_TO__:<sender>\n<body>" plus a line feed when the body lacks
// one. Each message leaves the spool only once its bytes were written to stdout.
// Returns how many were handed over (0 when another poll was faster). Throws SkrimError.
std::size_t hand_over_waiting(const DataDir& data, const std::string& id, int inbox_fd);

// The bytes a message is handed over as.
std::string handover_text(const std::string& sender, const std::string& body);

}  // namespace skrim
