/*
 * Creates directories and writes whole files, throwing SystemError when the system reports a
 * failure.
 */
#include "process/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "process/file_descriptor.hpp"
#include "process/system_error.hpp"

namespace process {

void create_directories(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        throw SystemError(error.value());
    }
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    // An existing file is emptied here, so a write that fails later leaves only the part written
    // before it.
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        throw SystemError::last();
    }
    while (!bytes.empty()) {
        ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw SystemError::last();
        }
        // A write may take fewer bytes than it was given; the next round goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    // Closed by hand because the descriptor's own close reports no error; release first gives up
    // ownership, so it is not closed twice.
    if (::close(fd.release()) != 0 && errno != EINTR) {
        throw SystemError::last();
    }
}

}  // namespace process
