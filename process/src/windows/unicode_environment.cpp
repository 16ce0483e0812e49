// Apart from the shared environment_block.hpp in name: a quoted include looks in the including
// file's own folder first.
#include "windows/unicode_environment.hpp"

#include <windows.h>

#include <algorithm>

#include "environment_block.hpp"
#include "foundation/environment_variable.hpp"
#include "foundation/windows/wide_text.hpp"

namespace process {
namespace {

// Windows compares names as CompareStringOrdinal does: case-insensitively, by code unit.
int compare_names(std::string_view first, std::string_view second) {
    const std::wstring a = foundation::windows::wide(first);
    const std::wstring b = foundation::windows::wide(second);
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE);
}

bool same_name(std::string_view first, std::string_view second) {
    return compare_names(first, second) == CSTR_EQUAL;
}

}  // namespace

std::wstring environment_block(const Command& command) {
    std::vector<std::string> entries =
        apply_env_changes(foundation::environment_entries(), command.env_changes(), same_name);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const std::string& a, const std::string& b) {
                         return compare_names(entry_name(a), entry_name(b)) == CSTR_LESS_THAN;
                     });
    std::wstring block;
    for (const std::string& entry : entries) {
        block += foundation::windows::wide(entry);
        block += L'\0';
    }
    block += L'\0';
    if (entries.empty()) {
        block += L'\0';  // an empty block is two NULs
    }
    return block;
}

}  // namespace process
