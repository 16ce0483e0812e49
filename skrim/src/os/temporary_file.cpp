#include <atomic>
#include <utility>

#include "os/temporary_file_backend.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/processes.hpp"

namespace skrim {

UniqueNumber next_unique_number() {
    // Atomic, so threads that ask at the same moment get different counts.
    static std::atomic<unsigned long long> counter{0};
    return {current_process_id(), counter.fetch_add(1)};
}

std::string unique_suffix() {
    UniqueNumber number = next_unique_number();
    return std::to_string(number.pid) + "-" + std::to_string(number.count);
}

// The source is marked as kept, so its destructor leaves alone the file that the new object now
// owns.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : dir_(other.dir_),
      name_(std::move(other.name_)),
      file_(std::move(other.file_)),
      kept_(std::exchange(other.kept_, true)) {}

TemporaryFile::~TemporaryFile() {
    if (kept_) {
        return;
    }
    file_.close();
    remove_temporary_file(dir_, name_);
}

TemporaryFile create_unique_at(const TrustedDir& dir, const std::string& prefix,
                               const std::string& suffix, const std::filesystem::path& shown_dir) {
    for (int attempt = 0;; ++attempt) {
        std::string name = prefix;
        name.append(unique_suffix()).append(suffix);
        Result<foundation::OwnedHandle> file = create_new_file_at(dir, name);
        if (file) {
            return {dir, std::move(name), std::move(*file)};
        }
        // Left by a killed process of the same pid: the next count is free.
        if (!is_taken(file.error()) || attempt == 1000) {
            throw_system_error("cannot create " + (shown_dir / name).string(), file.error());
        }
    }
}

}  // namespace skrim
