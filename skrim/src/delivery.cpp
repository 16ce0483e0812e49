#include "skrim/delivery.hpp"

#include "skrim/file_lock.hpp"
#include "skrim/perch.hpp"
#include "skrim/spool.hpp"

namespace skrim {

Delivery deliver_message(const DataDir& data, const std::string& target, const Message& message) {
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    if (!skrimery) {
        return Delivery::kNoPerch;
    }
    std::optional<Perch> perch = open_perch(*skrimery, target);
    if (!perch || !perch->registered()) {
        return Delivery::kNoPerch;
    }
    FileLock lock(skrimery->locks(), perch_lock_name(target), FileLock::Mode::kShared);
    if (!perch->registered()) {
        return Delivery::kNoPerch;
    }
    spool_message(perch->dir, *perch->inbox, message);
    return Delivery::kSent;
}

bool is_registered(const DataDir& data, const std::string& id) {
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    std::optional<Perch> perch = skrimery ? open_perch(*skrimery, id) : std::nullopt;
    return perch && perch->registered();
}

}  // namespace skrim
