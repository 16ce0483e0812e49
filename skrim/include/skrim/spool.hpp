#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/owned_handle.hpp"
#include "skrim/message_body.hpp"
#include "skrim/message_file.hpp"
#include "skrim/os/file_info.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// Spool file names sort in spool order: "<sequence, 20 digits>-<pid, 10>-<counter, 10>.msg".
// Senders take sequences one after another from the perch's sequence file, each higher than every
// one waiting in the perch, so the order never depends on the wall clock; pid and counter keep
// apart the names of messages that share a sequence (at the very top, or put there by hand).
std::string message_name(std::string_view sequence);
bool is_message_name(std::string_view name);
// The sequence after the highest of `names` (spool file names; others are ignored).
std::string next_sequence(const std::vector<std::string>& names);

// A message being handed over lies in the perch directory under this prefix and its spool name.
inline constexpr std::string_view handing_prefix = "handing-";
// A file set aside from the inbox lies in the perch directory under this prefix and its name.
inline constexpr std::string_view rejected_prefix = "rejected-";

// A message on its way into a spool.
struct OutgoingMessage {
    std::string sender;
    bool deferred = false;
    MessageBody body;
};

// Writes the message to a temporary file in the perch directory, flushes it to disk, renames it
// into the inbox (never replacing another file, so no reader sees part of it) and flushes the
// inbox, so the message survives a crash once this returns. Its cost does not grow with the
// number of waiting messages, and its memory not with the body's size. Throws SkrimError.
void spool_message(const TrustedDir& perch_dir, const TrustedDir& inbox,
                   const OutgoingMessage& message);

// Spool file names in an open inbox, sorted. Throws SkrimError when it cannot be listed.
std::vector<std::string> message_names(const TrustedDir& inbox);

// What a spool file was found to be. One that cannot be read for now gives its error instead: it
// may well be fine later.
enum class SpoolRead {
    ok,
    gone,     // removed meanwhile
    corrupt,  // read whole, and no message
    foreign,  // not a regular file of the caller: never taken as a message
};

// Which file a header was read from: while the file at that name is still this one, unchanged,
// its header need not be read again.
struct FileStamp {
    FileId id;
    std::uint64_t size = 0;
    long long modified_ns = 0;

    bool operator==(const FileStamp&) const = default;
};

struct SpooledHeader {
    SpoolRead status = SpoolRead::gone;
    MessageHeader header;
    FileStamp stamp;
};

// Headers already read, by spool file name, so a message is looked at once on its way through a
// poll (woken by it, deciding to hand over, handing it over).
using KnownHeaders = std::unordered_map<std::string, SpooledHeader>;

// A spool file open for reading, its header checked against the file's size. The body is read
// from `fd` piece by piece (see HandoverText), so no message needs to be held in memory whole.
struct OpenedMessage {
    SpooledHeader spooled;
    foundation::OwnedHandle fd;
};

// With `known`, a header found there for this very file is taken instead of read again.
Result<OpenedMessage> open_spooled_message(const TrustedDir& inbox, const std::string& name,
                                           const KnownHeaders* known = nullptr);
// Only the header: enough to tell a deferred message from one that wakes a poll.
Result<SpooledHeader> read_spooled_header(const TrustedDir& inbox, const std::string& name);

// Moves a file that is no message out of the inbox, next to it in the perch directory.
void set_aside(const TrustedDir& perch_dir, const TrustedDir& inbox, const std::string& name);

}  // namespace skrim
