#include "run/thread_setup.hpp"

#include <pthread.h>
#include <unistd.h>
#if defined(__FreeBSD__)
#include <pthread_np.h>
#endif

#include <climits>
#include <string>

namespace harness {

void name_current_thread(std::string_view name) noexcept {
    const std::string text(name);
#if defined(__linux__)
    // Linux keeps at most 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), text.substr(0, 15).c_str());
#elif defined(__APPLE__)
    // macOS names only the calling thread, with at most 63 bytes.
    pthread_setname_np(text.substr(0, 63).c_str());
#elif defined(__FreeBSD__)
    // FreeBSD's own call, older than its pthread_setname_np; it cuts the name itself.
    pthread_set_name_np(pthread_self(), text.c_str());
#endif
}

std::size_t usable_stack_size(std::size_t requested) noexcept {
    // PTHREAD_STACK_MIN may be a call to sysconf, hence the conversion.
    const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    std::size_t size = requested < minimum ? minimum : requested;
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) {
        const auto page_size = static_cast<std::size_t>(page);
        size = in_whole_units(size, page_size);
    }
    return size;
}

}  // namespace harness
