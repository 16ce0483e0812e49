#include "foundation/read_all.hpp"

#include <limits>

namespace foundation {

bool read_all(NativeHandle fd, std::string& bytes) {
    return read_all(fd, bytes, std::numeric_limits<std::size_t>::max());
}

std::ptrdiff_t read_up_to(NativeHandle fd, char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const std::ptrdiff_t count = read_some(fd, buffer + got, size - got);
        if (count < 0) {
            return -1;
        }
        if (count == 0) {
            break;
        }
        got += static_cast<std::size_t>(count);
    }
    return static_cast<std::ptrdiff_t>(got);
}

}  // namespace foundation
