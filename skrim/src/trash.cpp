#include "skrim/trash.hpp"

#include <optional>
#include <vector>

#include "skrim/console.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/processes.hpp"

namespace skrim {

namespace {

// Frees each entry of the trash, then the trash itself once it is empty. Reports what fails.
void free_entries(const TrustedDir& skrimery, const TrustedDir& trash,
                  const std::vector<std::string>& entries) {
    for (const std::string& entry : entries) {
        try {
            remove_tree_at(trash, entry, trash.path() / entry);
        } catch (const SkrimError& error) {
            report(std::string("skrim: ") + error.what());
        }
    }
    // Another removal may have put something there meanwhile: it empties it.
    static_cast<void>(remove_empty_dir_at(skrimery, trash_name));
}

}  // namespace

bool move_to_trash(const TrustedDir& skrimery, const std::string& id) {
    std::optional<TrustedDir> trash;
    try {
        trash = skrimery.open_child(trash_name, true);
    } catch (const SkrimError&) {
        // Not to be trusted (another user's, a link) or not to be had: nothing goes through it,
        // and the perch is removed where it is. Emptying the trash tells why.
        return false;
    }
    if (!trash) {
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A name of its own: the same id may be removed again before the trash is emptied.
        const std::string target = id + "." + unique_suffix();
        const Result<void> moved = rename_at(skrimery, id, *trash, target);
        if (moved) {
            return true;
        }
        // Taken by what a killed process of the same pid left: the next number is free.
        if (!is_taken(moved.error())) {
            return false;
        }
    }
    return false;
}

void empty_trash(const TrustedDir& skrimery) {
    std::optional<TrustedDir> trash;
    std::vector<std::string> entries;
    try {
        trash = skrimery.open_child(trash_name, false);
        if (!trash) {
            return;
        }
        entries = directory_entries(*trash);
    } catch (const SkrimError& error) {
        report(std::string("skrim: ") + error.what());
        return;
    }
    // What fails in the detached process is nobody's to hear: it is emptied the next time.
    if (entries.size() > emptied_at_once &&
        run_detached([&] { free_entries(skrimery, *trash, entries); },
                     {skrimery.handle(), trash->handle()})) {
        return;
    }
    // No process to be had: the command frees it itself, slower but all the same.
    free_entries(skrimery, *trash, entries);
}

}  // namespace skrim
