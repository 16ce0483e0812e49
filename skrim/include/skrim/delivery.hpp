#pragma once

#include <string>

#include "skrim/data_dir.hpp"
#include "skrim/message_file.hpp"

namespace skrim {

enum class Delivery { kSent, kNoPerch };

// Spools `message` into the inbox of the registered perch `target`. Holds the perch lock shared,
// so a concurrent stop either happens before (kNoPerch, nothing written) or waits until the
// message is in place. Throws SkrimError on file system failures.
// The message is on disk (file and inbox entry flushed) before kSent is returned.
Delivery deliver_message(const DataDir& data, const std::string& target, const Message& message);

// Whether the perch `id` is registered. Throws SkrimError when its tree is not the caller's own.
bool is_registered(const DataDir& data, const std::string& id);

}  // namespace skrim
