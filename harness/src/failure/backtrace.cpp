#include "failure/backtrace.hpp"

#include <atomic>
#include <cstdlib>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define HARNESS_HAS_EXECINFO 1
#endif

namespace harness {

namespace {

std::atomic<bool> capture_enabled{false};

}  // namespace

void set_backtrace_capture(bool enabled) {
    capture_enabled.store(enabled, std::memory_order_relaxed);
}

bool backtrace_capture_enabled() {
    return capture_enabled.load(std::memory_order_relaxed);
}

std::vector<std::string> capture_backtrace(int skip) {
    std::vector<std::string> frames;
#ifdef HARNESS_HAS_EXECINFO
    constexpr int max_frames = 64;
    void* addresses[max_frames];
    const int count = ::backtrace(addresses, max_frames);
    char** symbols = ::backtrace_symbols(addresses, count);
    if (symbols == nullptr) {
        return frames;
    }
    for (int index = skip; index < count; ++index) {
        frames.emplace_back(symbols[index]);
    }
    std::free(symbols);
#else
    (void)skip;
#endif
    return frames;
}

}  // namespace harness
