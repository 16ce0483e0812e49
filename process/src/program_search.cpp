/*
 * Turns a program name into the ordered list of paths to try, without touching the file system:
 * whether one exists shows only when it is started. Each path, given as such or built from a PATH
 * folder, goes through add_candidate, which may add a second spelling.
 */
#include "program_search.hpp"

namespace process {
namespace {

// Windows runs "skrim" as "skrim.exe"; a name with an extension of its own stays as it is.
void add_candidate(std::vector<std::string>& candidates, std::string path, const PathRules& rules) {
    const std::size_t name_start = path.find_last_of(rules.folder_separators);
    // A dot counts only after the last separator: "my.tools/skrim" has no extension.
    const bool has_extension =
        path.find('.', name_start == std::string::npos ? 0 : name_start + 1) != std::string::npos;
    if (rules.executable_suffix && !has_extension) {
        candidates.push_back(path);
        candidates.push_back(std::move(path) + ".exe");
        return;
    }
    candidates.push_back(std::move(path));
}

}  // namespace

std::vector<std::string> program_candidates(std::string_view program,
                                            const std::optional<std::string>& path_variable,
                                            const PathRules& rules) {
    std::vector<std::string> candidates;
    if (program.find_first_of(rules.folder_separators) != std::string_view::npos) {
        add_candidate(candidates, std::string(program), rules);
        return candidates;
    }
    // Only an unset PATH takes the default; an empty one is a single empty entry.
    const std::string_view path = path_variable ? *path_variable : rules.default_path;
    const char separator = rules.folder_separators.front();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = std::min(path.find(rules.list_separator, start), path.size());
        std::string folder(path.substr(start, end - start));
        if (folder.empty()) {
            folder = ".";  // the current folder
        }
        if (folder.find_last_of(rules.folder_separators) != folder.size() - 1) {
            folder += separator;
        }
        add_candidate(candidates, folder + std::string(program), rules);
        // With "/bin:" and ':' as separator, the second round starts at 5, the size, and adds
        // "./skrim" before ending here.
        if (end == path.size()) {
            return candidates;
        }
        start = end + 1;
    }
}

}  // namespace process
