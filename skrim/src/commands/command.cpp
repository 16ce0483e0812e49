/*
 * Keeps what a command line gave in a map of values and a set of flags, both searched by
 * string_view without building a string.
 */
#include "commands/command.hpp"

#include <stdexcept>
#include <utility>

namespace skrim {

// A second value for the same name replaces the first.
void GivenArguments::set_value(std::string name, std::string value) {
    values_.insert_or_assign(std::move(name), std::move(value));
}

void GivenArguments::set_flag(std::string name) {
    flags_.insert(std::move(name));
}

std::optional<std::string> GivenArguments::value(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The reference points into values_, so it must not outlive this object.
const std::string& GivenArguments::required(std::string_view name) const {
    const auto found = values_.find(name);
    if (found == values_.end()) {
        throw std::logic_error("the command line gave no " + std::string(name));
    }
    return found->second;
}

bool GivenArguments::flag(std::string_view name) const {
    return flags_.contains(name);
}

}  // namespace skrim
