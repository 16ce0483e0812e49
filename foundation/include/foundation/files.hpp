#pragma once

#include <filesystem>
#include <string_view>

namespace foundation {

// Creates the directory and every missing parent; existing directories are no error.
// Throws SystemError.
void create_directories(const std::filesystem::path& path);

// Creates or truncates the file and writes all bytes. The descriptor is close-on-exec, so a
// child started meanwhile on another thread never inherits it. Throws SystemError.
void write_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace foundation
