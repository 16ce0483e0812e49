/*
 * Captures the calling thread's stack as text through execinfo where that header exists, and reads
 * once whether backtraces are wanted.
 */
#include "backtrace.hpp"

#include <cstdlib>

#include "environment.hpp"

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define HARNESS_HAS_EXECINFO 1
#endif

namespace harness {

bool backtrace_requested() {
    static const bool requested = is_switched_on(process_environment(), "SKRIM_TEST_BACKTRACE");
    return requested;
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
    // A skip of count or more leaves the list empty.
    for (int index = skip; index < count; ++index) {
        frames.emplace_back(symbols[index]);
    }
    // One free() is enough: backtrace_symbols allocates the pointers and the strings as a single
    // block.
    std::free(symbols);
#else
    (void)skip;
#endif
    return frames;
}

}  // namespace harness
