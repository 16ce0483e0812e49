#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace skrim {

// Where everything of skrim lives: `$KIV_HOME`, else `$HOME/.kiv`, else `$USERPROFILE/.kiv`.
// Empty variables count as unset.
std::optional<std::filesystem::path> data_dir_from(const std::optional<std::string>& kiv_home,
                                                   const std::optional<std::string>& home,
                                                   const std::optional<std::string>& userprofile);

// The user's home: `$HOME`, else `$USERPROFILE`.
std::optional<std::filesystem::path> home_dir_from(const std::optional<std::string>& home,
                                                   const std::optional<std::string>& userprofile);

// A variable of the environment; empty values are reported as unset.
std::optional<std::string> environment_value(const char* name);

// Paths below the data directory. Perch ids must be valid (see ids.hpp) before they get here.
class DataDir {
  public:
    explicit DataDir(std::filesystem::path root) : root_(std::move(root)) {}

    // From the environment; throws SkrimError (exit 1) when no variable names a place.
    static DataDir from_environment();

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path skrimery() const { return root_ / "skrimery"; }
    std::filesystem::path perch(const std::string& id) const { return skrimery() / id; }

  private:
    std::filesystem::path root_;
};

}  // namespace skrim
