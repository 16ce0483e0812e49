#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace harness {

// Why what the user asked for cannot be done, worded for them; a run that ends on it prints
// "error: " and the message.
struct Error {
    std::string message;

    bool operator==(const Error&) const = default;
};

// A value, or the Error that kept it from being made: the one way a harness function reports a
// failure it does not throw (the harness throws only when the system fails it). Not a test's
// result: those are TestOutcome and CompletedTest.
template <class T>
class [[nodiscard]] ErrorOr {
  public:
    ErrorOr(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    ErrorOr(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    // Only when ok().
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    // Only when not ok().
    const Error& error() const { return std::get<1>(state_); }

    bool operator==(const ErrorOr&) const = default;

  private:
    std::variant<T, Error> state_;
};

// A step that gives nothing back: success, or its Error.
template <>
class [[nodiscard]] ErrorOr<void> {
  public:
    ErrorOr() = default;
    ErrorOr(Error error) : error_(std::move(error)) {}

    bool ok() const noexcept { return !error_.has_value(); }
    // Only when not ok().
    const Error& error() const { return *error_; }

  private:
    std::optional<Error> error_;
};

}  // namespace harness
