// glibc reads a thread's name and stack back; other POSIX systems are not asked.
#include "run/thread_readback.hpp"

#include <pthread.h>

namespace harness::testing {

std::optional<std::string> current_thread_name() {
#if defined(__GLIBC__)
    char name[16] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) == 0) {
        return name;
    }
#endif
    return std::nullopt;
}

std::optional<std::size_t> current_thread_stack_size() {
#if defined(__GLIBC__)
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        std::size_t stack = 0;
        const int error = pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
        if (error == 0) {
            return stack;
        }
    }
#endif
    return std::nullopt;
}

// Linux keeps 15 bytes of a thread's name.
std::string kept_thread_name(std::string_view name) {
#if defined(__linux__)
    return std::string(name.substr(0, 15));
#else
    return std::string(name);
#endif
}

}  // namespace harness::testing
