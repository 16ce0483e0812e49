#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace harness {

// A joinable thread named after its test, with a chosen minimum stack size. POSIX threads rather
// than std::thread because the stack size must be set.
class TestThread {
  public:
    // Starts `body` on a new thread; nullopt when no thread could be created.
    // `stack_size` 0 keeps the system's default.
    static std::optional<TestThread> start(std::string_view name, std::size_t stack_size,
                                           std::function<void()> body);

    TestThread(TestThread&& other) noexcept;
    TestThread& operator=(TestThread&& other) noexcept;
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;
    ~TestThread();

    void join();

  private:
    explicit TestThread(pthread_t handle) : handle_(handle), joinable_(true) {}

    pthread_t handle_{};
    bool joinable_ = false;
};

}  // namespace harness
