#pragma once

// Windows only: text and paths as the wide (UTF-16) calls of Windows take them. The program
// keeps its text as UTF-8; the backends convert at each call.

#include <filesystem>
#include <string>
#include <string_view>

namespace foundation::windows {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The path as a wide call takes it: made absolute and given the \\?\ prefix, so that no part of
// Windows cuts it at 260 characters. Throws SystemError.
std::wstring extended_path(const std::filesystem::path& path);

}  // namespace foundation::windows
