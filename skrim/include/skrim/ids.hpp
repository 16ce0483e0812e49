#pragma once

#include <cstddef>
#include <string_view>

namespace skrim {

inline constexpr std::size_t max_id_length = 64;

// Perch and sender ids: 1 to 64 characters of A-Z a-z 0-9 . _ -, not starting with a dot.
// They become path components, so nothing else may pass.
bool is_valid_id(std::string_view id);

// Throws SkrimError with exit code 2 naming `role` (e.g. "perch id") when `id` is not valid.
void require_valid_id(std::string_view id, std::string_view role);

// Worker perches are named like their parent with "-w" and digits appended.
bool is_worker_id(std::string_view id);

}  // namespace skrim
