#pragma once

#include <string>

namespace foundation {

// The system's message for an error number. Safe from any thread, where strerror is not.
std::string error_text(int error_number);

}  // namespace foundation
