#include "delivery.hpp"

#include "file_lock.hpp"
#include "perch.hpp"
#include "spool.hpp"

namespace skrim {

Delivery deliver_message(const DataDir& data, const std::string& target, const Message& message) {
    PerchPaths perch(data, target);
    if (!is_registered(perch) || !ensure_lock_dir(data)) {
        return Delivery::kNoPerch;
    }
    FileLock lock(data.perch_lock(target), FileLock::Mode::kShared);
    if (!is_registered(perch)) {
        return Delivery::kNoPerch;
    }
    spool_message(perch.dir, message);
    return Delivery::kSent;
}

}  // namespace skrim
