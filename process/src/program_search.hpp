#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace process {

// How a system spells paths and its PATH variable.
struct PathRules {
    char list_separator;                 // between the folders of PATH
    std::string_view folder_separators;  // a program holding one names a path
    std::string_view default_path;       // the search when PATH is not set
    bool executable_suffix;              // Windows: a name without extension is tried + ".exe"
};

inline constexpr PathRules posix_path_rules{':', "/", "/bin:/usr/bin", false};
inline constexpr PathRules windows_path_rules{';', "\\/:", "", true};

// The paths a start tries for `program`, in order. A program that names a path (it holds a
// folder separator) is itself the only one; any other is looked for in each folder of
// `path_variable` in turn, an empty entry being the current folder. The one search of the
// process layer: spawning and replacing the current process both go by it.
std::vector<std::string> program_candidates(std::string_view program,
                                            const std::optional<std::string>& path_variable,
                                            const PathRules& rules);

}  // namespace process
