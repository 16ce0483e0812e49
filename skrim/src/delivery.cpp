/*
 * Spools a message for a registered perch under that perch's shared lock.
 */
#include "skrim/delivery.hpp"

#include "skrim/os/file_lock.hpp"
#include "skrim/spool.hpp"

namespace skrim {

Delivery deliver_message(Skrimery& skrimery, const Perch& perch, const OutgoingMessage& message) {
    if (!perch.registered()) {
        return Delivery::no_perch;
    }
    FileLock lock(skrimery.locks(), perch_lock_name(perch.id), FileLock::Mode::shared);
    // Asked again because the perch may have gone while this call waited for the lock.
    if (!perch.registered()) {
        return Delivery::no_perch;
    }
    spool_message(perch.dir, *perch.inbox, message);
    return Delivery::sent;
}

}  // namespace skrim
