#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "skrim/os/inbox_watch.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// What each backend gives InboxWatch: the system's word on changes to a perch, where it has one.
class SystemWatch {
  public:
    SystemWatch() = default;
    SystemWatch(const SystemWatch&) = delete;
    SystemWatch& operator=(const SystemWatch&) = delete;
    virtual ~SystemWatch() = default;

    // As InboxWatch::wait.
    virtual InboxWatch::Events wait(std::chrono::milliseconds timeout) = 0;
};

// Said after the reason the system cannot watch.
inline constexpr char timed_look_note[] = " (looking at the perch every 25 ms instead)";

// The system's watch of the perch, or nothing (said on stderr where the system has one but
// will not give it) when the timed look must serve.
std::unique_ptr<SystemWatch> start_system_watch(const TrustedDir& perch_dir,
                                                const TrustedDir& inbox, const std::string& marker);

}  // namespace skrim
