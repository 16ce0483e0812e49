#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace harness {

// The platform's thread, with the name and body it runs (posix/, windows/).
struct NativeTestThread;

// A joinable thread named after its test, with a chosen minimum stack size (which std::thread
// cannot set). Each platform defines it its own way (posix/, windows/).
class TestThread {
  public:
    // Starts `body` on a new thread; nullopt when no thread could be created.
    // `stack_size` 0 keeps the system's default.
    static std::optional<TestThread> start(std::string_view name, std::size_t stack_size,
                                           std::function<void()> body);

    // Waits for the thread's end; a thread moved from or joined already has none to wait for.
    // Moving a thread onto this one, and destroying it, join it first.
    void join() noexcept { thread_.reset(); }

  private:
    struct Join {
        void operator()(NativeTestThread* thread) const noexcept;  // waits for its end, frees it
    };

    explicit TestThread(std::unique_ptr<NativeTestThread, Join> thread) noexcept
        : thread_(std::move(thread)) {}

    std::unique_ptr<NativeTestThread, Join> thread_;
};

// The stack size the system takes for a thread that asks for at least `requested` bytes; near the
// top of std::size_t, where rounding up would wrap, the largest it could take (such a thread
// cannot be had, and its test runs on the scheduler's thread).
std::size_t usable_stack_size(std::size_t requested) noexcept;

// `size` rounded up to a whole number of `unit`s, or down where up does not fit.
inline std::size_t in_whole_units(std::size_t size, std::size_t unit) noexcept {
    const std::size_t below = size / unit * unit;
    return below == size || below > static_cast<std::size_t>(-1) - unit ? below : below + unit;
}

}  // namespace harness
