#pragma once

// Windows only: the one retry of a passing conflict with another process. An indexer, an
// antivirus scanner or a reader holds a file for a moment; a file deleted while another process
// holds it stays "delete pending" until that process lets go. Every call that opens, moves or
// removes a file that others may hold goes through here.

#include <type_traits>

#include "foundation/result.hpp"

namespace foundation::windows {

// Whether `error`, just now the error of a failed call, is a passing conflict: a sharing or lock
// violation, or a file being deleted (ERROR_DELETE_PENDING, or the "access denied" that Windows
// answers for such a file while a handle to it is open, which only the call's own status tells
// from a plain denial). Read it before any other call. Anything else stands at once: a plain
// access denial, a name that is taken, a directory not empty yet.
bool is_transient(ErrorCode error) noexcept;

// Runs `attempt` (giving a Result<void>) again while it fails with an error that passes, pausing
// 1, 2, 4, ... 64 ms and then 100 ms between tries, for about two seconds in all; then its
// failure stands, with its error. retry_transient takes is_transient's word on what passes,
// retry_while that of `passing(error)`.
template <class Attempt>
Result<void> retry_transient(Attempt&& attempt);
template <class Passing, class Attempt>
Result<void> retry_while(Passing&& passing, Attempt&& attempt);

// The loop of both, over the calls of `context`; `passing` nullptr for is_transient.
Result<void> retry_loop(Result<void> (*attempt)(void*), bool (*passing)(void*, ErrorCode),
                        void* context);

template <class Attempt>
Result<void> retry_transient(Attempt&& attempt) {
    using Call = std::remove_reference_t<Attempt>;
    return retry_loop([](void* context) { return Result<void>((*static_cast<Call*>(context))()); },
                      nullptr, static_cast<void*>(&attempt));
}

template <class Passing, class Attempt>
Result<void> retry_while(Passing&& passing, Attempt&& attempt) {
    struct Calls {
        std::remove_reference_t<Attempt>* attempt;
        std::remove_reference_t<Passing>* passing;
    } calls{&attempt, &passing};
    return retry_loop(
        [](void* context) { return Result<void>((*static_cast<Calls*>(context)->attempt)()); },
        [](void* context, ErrorCode error) {
            return static_cast<bool>((*static_cast<Calls*>(context)->passing)(error));
        },
        static_cast<void*>(&calls));
}

}  // namespace foundation::windows
