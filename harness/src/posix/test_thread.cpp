// POSIX threads, which take a stack size; each POSIX system names a thread its own way.
#include "run/test_thread.hpp"

#include <pthread.h>
#include <unistd.h>
#if defined(__FreeBSD__)
#include <pthread_np.h>
#endif

#include <string>
#include <utility>

namespace harness {

struct NativeTestThread {
    std::string name;
    std::function<void()> body;
    pthread_t handle{};
};

namespace {

// As far as the system keeps names: debuggers and the test of the scheduler read it.
void name_current_thread(const std::string& name) noexcept {
#if defined(__linux__)
    // Linux keeps at most 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#elif defined(__APPLE__)
    // macOS names only the calling thread, with at most 63 bytes.
    pthread_setname_np(name.substr(0, 63).c_str());
#elif defined(__FreeBSD__)
    // FreeBSD's own call, older than its pthread_setname_np; it cuts the name itself.
    pthread_set_name_np(pthread_self(), name.c_str());
#else
    static_cast<void>(name);
#endif
}

}  // namespace

std::optional<TestThread> TestThread::start(std::string_view name, std::size_t stack_size,
                                            std::function<void()> body) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        return std::nullopt;
    }
    if (stack_size != 0) {
        // A size the system refuses leaves the default in place, as an unusable hint should.
        pthread_attr_setstacksize(&attributes, usable_stack_size(stack_size));
    }
    auto thread =
        std::make_unique<NativeTestThread>(NativeTestThread{std::string(name), std::move(body)});
    const auto run = [](void* argument) -> void* {
        const auto& started = *static_cast<const NativeTestThread*>(argument);
        name_current_thread(started.name);
        started.body();
        return nullptr;
    };
    const int error = pthread_create(&thread->handle, &attributes, run, thread.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return std::nullopt;
    }
    // Started: from now on it is joined before it is freed.
    return TestThread(std::unique_ptr<NativeTestThread, Join>(thread.release()));
}

void TestThread::Join::operator()(NativeTestThread* thread) const noexcept {
    pthread_join(thread->handle, nullptr);
    delete thread;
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
