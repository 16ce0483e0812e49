/*
 * Makes a new folder under TMPDIR, or under /tmp when that is unset or empty, and deletes it with
 * its contents when its owner goes. An empty path marks an object that owns nothing, so a move
 * leaves one owner to delete the folder.
 */
#include "process/temp_dir.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <random>
#include <utility>

#include "process/system_error.hpp"

namespace process {
namespace {

std::filesystem::path temporary_root() {
    const char* tmpdir = std::getenv("TMPDIR");
    return (tmpdir != nullptr && *tmpdir != '\0') ? tmpdir : "/tmp";
}

std::string random_name() {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator per thread: no shared state between tests running in parallel.
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::string name = ".tmp";
    for (int i = 0; i < 6; ++i) {
        name += alphabet[pick(generator)];
    }
    return name;
}

}  // namespace

TempDir TempDir::create() {
    std::filesystem::path root = temporary_root();
    for (;;) {
        std::filesystem::path candidate = root / random_name();
        // mkdir refuses a name that exists, so the folder is new; a taken name only leads to
        // another draw.
        if (::mkdir(candidate.c_str(), 0700) == 0) {
            return TempDir(std::move(candidate));
        }
        if (errno != EEXIST) {
            throw SystemError::last();
        }
    }
}

// A plain move leaves the old path unspecified; the exchange makes it empty for certain.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        remove();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

TempDir::~TempDir() {
    remove();
}

void TempDir::remove() noexcept {
    if (!path_.empty()) {
        // With an error code, a failed removal is dropped instead of thrown.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        path_.clear();
    }
}

}  // namespace process
