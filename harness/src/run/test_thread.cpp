#include "run/test_thread.hpp"

#include <pthread.h>
#include <unistd.h>
#if defined(__FreeBSD__)
#include <pthread_np.h>
#endif

#include <climits>
#include <memory>
#include <string>
#include <utility>

namespace harness {

namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* argument) {
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    // Each platform names threads its own way; debuggers and the test of the scheduler read it.
#if defined(__linux__)
    // Linux keeps at most 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
#elif defined(__APPLE__)
    // macOS names only the calling thread, with at most 63 bytes.
    pthread_setname_np(start->name.substr(0, 63).c_str());
#elif defined(__FreeBSD__)
    // FreeBSD's own call, older than its pthread_setname_np; it cuts the name itself.
    pthread_set_name_np(pthread_self(), start->name.c_str());
#endif
    start->body();
    return nullptr;
}

std::size_t round_up_stack(std::size_t requested) {
    // PTHREAD_STACK_MIN may be a call to sysconf, hence the conversion.
    const auto minimum = static_cast<std::size_t>(PTHREAD_STACK_MIN);
    std::size_t size = requested < minimum ? minimum : requested;
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) {
        const auto page_size = static_cast<std::size_t>(page);
        size = (size + page_size - 1) / page_size * page_size;
    }
    return size;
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
        pthread_attr_setstacksize(&attributes, round_up_stack(stack_size));
    }
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(body)});
    pthread_t handle;
    const int error = pthread_create(&handle, &attributes, thread_main, start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return std::nullopt;
    }
    static_cast<void>(start.release());  // now owned by the thread
    return TestThread(handle);
}

TestThread::TestThread(TestThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

TestThread& TestThread::operator=(TestThread&& other) noexcept {
    if (this != &other) {
        join();
        handle_ = other.handle_;
        joinable_ = std::exchange(other.joinable_, false);
    }
    return *this;
}

TestThread::~TestThread() {
    join();
}

void TestThread::join() {
    if (joinable_) {
        pthread_join(handle_, nullptr);
        joinable_ = false;
    }
}

}  // namespace harness
