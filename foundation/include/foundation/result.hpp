#pragma once

#include <optional>
#include <utility>
#include <variant>

#include "foundation/system_error.hpp"

namespace foundation {

// What a call that can fail gives back: its value, or the system's error (the shape of C++23's
// std::expected<T, ErrorCode>). The caller decides what the error means; one that cannot go on
// takes value(), which throws it as a SystemError.
template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(ErrorCode error) noexcept : state_(std::in_place_index<1>, error) {}

    bool has_value() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return has_value(); }

    // The value; throws SystemError when there is none.
    T& value() & {
        throw_unless_value();
        return **this;
    }
    const T& value() const& {
        throw_unless_value();
        return **this;
    }
    T&& value() && {
        throw_unless_value();
        return std::move(**this);
    }

    // The value, which must be there.
    T& operator*() & noexcept { return *std::get_if<0>(&state_); }
    const T& operator*() const& noexcept { return *std::get_if<0>(&state_); }
    T&& operator*() && noexcept { return std::move(*std::get_if<0>(&state_)); }
    T* operator->() noexcept { return std::get_if<0>(&state_); }
    const T* operator->() const noexcept { return std::get_if<0>(&state_); }

    // The error, of a result that has no value.
    ErrorCode error() const noexcept { return *std::get_if<1>(&state_); }

  private:
    void throw_unless_value() const {
        if (!has_value()) {
            throw SystemError(error());
        }
    }

    std::variant<T, ErrorCode> state_;
};

// A step that gives nothing back: it was done, or the system's error.
template <>
class [[nodiscard]] Result<void> {
  public:
    Result() noexcept = default;
    Result(ErrorCode error) noexcept : error_(error) {}

    bool has_value() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return has_value(); }

    // Throws SystemError when the step failed.
    void value() const {
        if (error_) {
            throw SystemError(*error_);
        }
    }

    // The error, of a step that failed.
    ErrorCode error() const noexcept { return *error_; }

  private:
    std::optional<ErrorCode> error_;
};

// For a system call that tells only whether it worked: done, or the error it left
// (ErrorCode::last()), read at once.
inline Result<void> ok_or_last_error(bool done) noexcept {
    if (done) {
        return {};
    }
    return ErrorCode::last();
}

}  // namespace foundation
