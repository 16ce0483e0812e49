#include "skrim/os/trusted_dir.hpp"

#include <cstdio>
#include <system_error>

#include "foundation/utf16.hpp"
#include "os/trusted_dir_backend.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

// "/data/" and "/data//" name /data, whether or not it exists yet.
std::filesystem::path without_trailing_separators(std::filesystem::path path) {
    // "/data/" has an empty last name and becomes "/data". The root has no relative part, so the
    // loop ends there instead of running forever.
    while (!path.has_filename() && path.has_relative_path()) {
        path = path.parent_path();
    }
    return path;
}

}  // namespace

void refuse_to_use(const std::filesystem::path& path, const std::string& why) {
    throw SkrimError(exit_failure, "refusing to use " + path.string() + ": " + why);
}

std::string mode_text(std::uint32_t permissions) {
    char text[8];
    // The mask drops the file type bits, so 040755 prints as "0755" and always fits.
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(permissions & 07777));
    return text;
}

std::string set_aside_name(const std::string& name) {
    return set_aside_prefix + name + "." + unique_suffix();
}

// The mode is not judged here: a directory of the caller's with a loose mode passes, and the
// opening code decides what to do about it.
std::optional<std::string> distrust_reason(const FileInfo& info) {
    if (info.kind == FileKind::symbolic_link) {
        return "it is a symbolic link";
    }
    if (info.kind != FileKind::directory) {
        return "it is not a directory";
    }
    if (!info.owned_by_caller) {
        return owner_refusal(info);
    }
    return std::nullopt;
}

std::optional<std::string> file_distrust_reason(const FileInfo& info, OthersMay others_may) {
    if (info.kind != FileKind::regular) {
        return "it is not a regular file";
    }
    if (!info.owned_by_caller) {
        return owner_refusal(info);
    }
    // With reading allowed, others may have read and execute but never write: 0644 passes, while
    // 0664 leaves 0020 and is refused. Without it any bit for group or others refuses, so 0640
    // does too.
    const std::uint32_t allowed = others_may == OthersMay::read ? 0055 : 0;
    if ((info.permissions & 0077 & ~allowed) != 0) {
        return others_refusal(info);
    }
    return std::nullopt;
}

std::optional<TrustedDir> TrustedDir::open(const std::filesystem::path& given, bool create) {
    const std::filesystem::path path = without_trailing_separators(given);
    std::filesystem::path parent = path.parent_path();
    const std::string name = path.filename().string();
    if (name == "." || name == "..") {
        // A path such as "/data/.." has no last component to check: resolve it.
        std::error_code error;
        std::filesystem::path resolved =
            without_trailing_separators(std::filesystem::weakly_canonical(path, error));
        const std::string resolved_name = resolved.filename().string();
        if (error || resolved_name.empty() || resolved_name == "." || resolved_name == "..") {
            refuse_to_use(given, "it names no directory of its own");
        }
        return open(resolved, create);
    }
    if (name.empty()) {
        refuse_to_use(given, "it names no directory of its own");  // the root, or a drive's
    }
    if (parent.empty()) {
        parent = ".";
    }
    if (create) {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error) {
            throw_system_error("cannot create directory " + parent.string(),
                               ErrorCode(error.value()));
        }
    }
    const Result<foundation::OwnedHandle> parent_handle = open_parent_dir(parent);
    if (!parent_handle) {
        if (is_missing(parent_handle.error()) && !create) {
            return std::nullopt;
        }
        throw_system_error("cannot open " + parent.string(), parent_handle.error());
    }
    return open_at(parent_handle->get(), name, path, create);
}

std::filesystem::path TrustedDir::entry_path(const std::string& name) const {
    return path_ / foundation::path_from_utf8(name);
}

std::optional<TrustedDir> TrustedDir::open_child(const std::string& name, bool create) const {
    return open_at(handle(), name, entry_path(name), create);
}

TrustedDir TrustedDir::make_child(const std::string& name) const {
    std::optional<TrustedDir> child = open_at(handle(), name, entry_path(name), true);
    if (!child) {
        // Removed by someone else between its making and its opening.
        throw_system_error("cannot create directory " + entry_path(name).string(),
                           ErrorCode::of(Failure::missing));
    }
    return std::move(*child);
}

}  // namespace skrim
