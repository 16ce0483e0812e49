#pragma once

#include <string>

#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {

enum class Delivery { sent, no_perch };

// Spools `message` into the inbox of `perch`, opened through `skrimery`. Holds the perch lock
// shared, so a concurrent stop either happens before (no_perch, nothing written) or waits until
// the message is in place. Throws SkrimError on file system failures.
// The message is on disk (file and inbox entry flushed) before sent is returned.
Delivery deliver_message(Skrimery& skrimery, const Perch& perch, const OutgoingMessage& message);

}  // namespace skrim
