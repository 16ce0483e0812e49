/*
 * Moving empties the source's path, so only one object deletes the directory.
 */
#include "foundation/temp_dir.hpp"

#include <utility>

namespace foundation {

TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        // The directory held until now is deleted first.
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TempDir::~TempDir() {
    remove();
}

}  // namespace foundation
