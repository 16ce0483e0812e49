/*
 * Runs a body on a named POSIX thread. The name and body travel in a heap object that passes to
 * the new thread, while `joinable_` marks the one TestThread that still owes the join. Destroying
 * or overwriting that object waits for the thread to finish.
 */
#include "run/test_thread.hpp"

#include <pthread.h>

#include <memory>
#include <string>
#include <utility>

#include "run/thread_setup.hpp"

namespace harness {

namespace {

struct ThreadStart {
    std::string name;
    std::function<void()> body;
};

void* thread_main(void* argument) {
    // Takes ownership first, so the data is freed when the body returns.
    const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(argument));
    name_current_thread(start->name);
    start->body();
    return nullptr;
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
    auto start = std::make_unique<ThreadStart>(ThreadStart{std::string(name), std::move(body)});
    pthread_t handle;
    // If creation fails, `start` still owns the data and frees it. After success the new thread
    // may already have deleted it, so it must not be read here.
    const int error = pthread_create(&handle, &attributes, thread_main, start.get());
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        return std::nullopt;
    }
    static_cast<void>(start.release());  // now owned by the thread
    return TestThread(handle);
}

// The source gives up its claim, so each handle is joined once.
TestThread::TestThread(TestThread&& other) noexcept
    : handle_(other.handle_), joinable_(std::exchange(other.joinable_, false)) {}

TestThread& TestThread::operator=(TestThread&& other) noexcept {
    if (this != &other) {
        // Replacing a joinable handle would leave its thread unjoined, so this blocks until the
        // old one ends.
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
    // Makes a repeated call harmless; joining the same pthread twice is undefined.
    if (joinable_) {
        pthread_join(handle_, nullptr);
        joinable_ = false;
    }
}

}  // namespace harness
