#include "os/system_watch.hpp"

namespace skrim {

std::unique_ptr<SystemWatch> start_system_watch(const TrustedDir&, const TrustedDir&,
                                                const std::string&) {
    return nullptr;  // nothing here tells: the timed look is the way
}

}  // namespace skrim
