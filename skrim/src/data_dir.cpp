/*
 * Works out the data directory from environment values. The choice itself is made by functions
 * that take the values as arguments, and DataDir::from_environment feeds them the real ones. An
 * empty value counts as unset throughout, so it falls through to the next candidate.
 */
#include "skrim/data_dir.hpp"

#include "foundation/environment_variable.hpp"
#include "foundation/utf16.hpp"
#include "skrim/errors.hpp"

namespace skrim {

namespace {

bool has_value(const std::optional<std::string>& value) {
    return value && !value->empty();
}

}  // namespace

std::optional<std::filesystem::path> data_dir_from(const std::optional<std::string>& kiv_home,
                                                   const std::optional<std::string>& home,
                                                   const std::optional<std::string>& userprofile) {
    // Used exactly as given: /srv/kiv stays /srv/kiv, while a home of /home/me gives
    // /home/me/.kiv.
    if (has_value(kiv_home)) {
        return foundation::path_from_utf8(*kiv_home);
    }
    if (auto base = home_dir_from(home, userprofile)) {
        return *base / ".kiv";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> home_dir_from(const std::optional<std::string>& home,
                                                   const std::optional<std::string>& userprofile) {
    // HOME wins when both are set; USERPROFILE is looked at only when HOME is unset or empty.
    if (has_value(home)) {
        return foundation::path_from_utf8(*home);
    }
    if (has_value(userprofile)) {
        return foundation::path_from_utf8(*userprofile);
    }
    return std::nullopt;
}

std::optional<std::string> environment_value(const char* name) {
    // Windows keeps the environment as UTF-16; foundation gives it as UTF-8 everywhere.
    std::optional<std::string> value = foundation::environment_variable(name);
    if (!value || value->empty()) {
        return std::nullopt;
    }
    return value;
}

DataDir DataDir::from_environment() {
    auto root = data_dir_from(environment_value("KIV_HOME"), environment_value("HOME"),
                              environment_value("USERPROFILE"));
    // There is no fallback such as the current directory; the command ends with this error
    // instead.
    if (!root) {
        throw SkrimError(exit_failure,
                         "cannot find the data directory: set KIV_HOME, HOME or USERPROFILE");
    }
    return DataDir(std::move(*root));
}

}  // namespace skrim
