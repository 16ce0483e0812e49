// POSIX: frames where execinfo is there, named where dladdr is; a thread's name and stack read
// back on glibc, where other POSIX systems are not asked.
#include "platform_expectations.hpp"

#include <pthread.h>

namespace harness::testing {

bool captures_frames() {
#if __has_include(<execinfo.h>)
    return true;
#else
    return false;
#endif
}

bool names_frames_after_functions() {
#if __has_include(<execinfo.h>) && __has_include(<dlfcn.h>)
    return true;
#else
    return false;
#endif
}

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
