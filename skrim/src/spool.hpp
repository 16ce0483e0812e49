#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "message_file.hpp"

namespace skrim {

// Spool file names sort by send order: "<ns since epoch, 20 digits>-<pid, 10>-<counter, 10>.msg".
// The pid and counter make names unique among concurrent senders.
std::string new_message_name();
bool is_message_name(std::string_view name);

// Writes the message to a temporary file in `perch_dir` and renames it into `perch_dir/inbox`,
// so no reader ever sees part of it. Never replaces another message. Throws SkrimError.
void spool_message(const std::filesystem::path& perch_dir, const Message& message);

// The reading side works on an open inbox directory, so a poll keeps the inbox it started with
// even when its perch is replaced meanwhile.
std::vector<std::string> message_names(int inbox_fd);

enum class SpoolRead { kOk, kGone, kCorrupt };

struct SpooledMessage {
    SpoolRead status = SpoolRead::kGone;
    Message message;
};

struct SpooledHeader {
    SpoolRead status = SpoolRead::kGone;
    MessageHeader header;
};

SpooledMessage read_spooled_message(int inbox_fd, const std::string& name);
// Only the header: enough to tell a deferred message from one that wakes a poll.
SpooledHeader read_spooled_header(int inbox_fd, const std::string& name);

// Moves a file that is no message out of the inbox, next to it in the perch directory.
void set_aside_corrupt(int inbox_fd, const std::string& name);

// Removes a handed-over message; one that is already gone is fine.
void remove_spooled(int inbox_fd, const std::string& name);

}  // namespace skrim
