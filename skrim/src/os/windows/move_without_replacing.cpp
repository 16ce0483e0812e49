// The move that puts a message in place: never over another file, written through before it
// returns, so a message acknowledged after it is where it was put.
#include <string>

#include "os/windows/windows_calls.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"

namespace skrim {

namespace {

bool same_file(const std::wstring& a, const std::wstring& b) {
    const Result<foundation::OwnedHandle> first = open_path(a, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    const Result<foundation::OwnedHandle> second =
        open_path(b, FILE_READ_ATTRIBUTES, OPEN_EXISTING);
    if (!first || !second) {
        return false;
    }
    const Result<FileId> one = file_id_of(first->get());
    const Result<FileId> other = file_id_of(second->get());
    return one && other && *one == *other;
}

}  // namespace

Result<void> move_without_replacing(const TrustedDir& from_dir, const std::string& from,
                                    const TrustedDir& to_dir, const std::string& to) {
    const std::wstring source = path_in(from_dir, from);
    const std::wstring target = path_in(to_dir, to);
    // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move; write-through: the move is
    // on disk when the call returns.
    if (const Result<void> moved = retry_transient([&] {
            return foundation::ok_or_last_error(
                ::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0);
        })) {
        // Both names on one file (below): Windows refuses the move, but a system that renames
        // the POSIX way (Wine) does nothing and succeeds, leaving the message under both names.
        if (::GetFileAttributesW(source.c_str()) == INVALID_FILE_ATTRIBUTES ||
            !same_file(source, target)) {
            return {};
        }
    } else {
        // Both names on one file: a move that a POSIX system cut short between its link and its
        // unlink (the spool may have been carried over). Finishing it is removing the old name.
        if (!is_taken(moved.error()) || !same_file(source, target)) {
            return moved.error();
        }
    }
    if (const Result<void> removed = retry_transient(
            [&] { return foundation::ok_or_last_error(::DeleteFileW(source.c_str()) != 0); });
        !removed && !is_missing(removed.error())) {
        return removed.error();
    }
    return {};
}

Result<void> flush_to_disk(NativeHandle file) {
    FILE_BASIC_INFO info{};
    // A directory's entries reach the disk with the moves that change them (written through);
    // Windows flushes no directory handle opened for reading.
    if (::GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) &&
        (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return {};
    }
    return foundation::ok_or_last_error(::FlushFileBuffers(file) != 0);
}

}  // namespace skrim
