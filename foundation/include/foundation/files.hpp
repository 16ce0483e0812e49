#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/owned_handle.hpp"

namespace foundation {

// Who may use what create_directories and write_file create: whoever the umask lets, or the
// owner alone (directories 0700, files 0600, whatever the umask), as a tool that refuses a
// tree others can write expects to find it. Windows has no modes: there the umask's is the
// access the parent folder passes on, and owner only an access list of the user, the system and
// the administrators alone.
enum class Access { umask, owner_only };

// Creates the directory and every missing parent; existing directories are no error and keep
// their modes. Throws SystemError.
void create_directories(const std::filesystem::path& path, Access access = Access::umask);

// Creates or truncates the file and writes all bytes. The descriptor is close-on-exec (the
// handle not inheritable), so a child started meanwhile on another thread never inherits it.
// Throws SystemError.
void write_file(const std::filesystem::path& path, std::string_view bytes,
                Access access = Access::umask);

// Creates or truncates the file and opens it for writing, for whoever the umask lets (0666 less
// the umask); close-on-exec, not inheritable. Throws SystemError.
OwnedHandle create_file(const std::filesystem::path& path);

// Every byte of the file. Throws SystemError.
std::string read_file(const std::filesystem::path& path);

}  // namespace foundation
