#include "process/exit_status.hpp"

#include <cstdint>
#include <cstdio>

namespace process {

// A Windows process always ends with a 32-bit code; those with the top bit set are NTSTATUS
// values (0xC0000005, an access violation), which read best in hexadecimal.
std::string ExitStatus::to_string() const {
    const auto value = static_cast<std::uint32_t>(code.value_or(-1));
    if ((value & 0x80000000U) == 0) {
        return "exit code: " + std::to_string(value);
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(value));
    return std::string("exit code: ") + hex;
}

}  // namespace process
