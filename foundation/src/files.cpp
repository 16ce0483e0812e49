/*
 * Creates directories through std::filesystem and writes files through a raw descriptor, throwing
 * SystemError when the system reports a failure.
 */
#include "foundation/files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "foundation/file_descriptor.hpp"
#include "foundation/system_error.hpp"
#include "foundation/write_all.hpp"

namespace foundation {

void create_directories(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        throw SystemError(error.value());
    }
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd.valid()) {
        throw SystemError::last();
    }
    if (!write_all(fd.get(), bytes)) {
        throw SystemError::last();
    }
    // Closed by hand because the destructor could not report a failed close; release() first, so
    // the destructor does not close the same number again.
    if (::close(fd.release()) != 0 && errno != EINTR) {
        throw SystemError::last();
    }
}

}  // namespace foundation
