#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "skrim/os/file_info.hpp"
#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// A perch remembers who sent the messages its polls handed over, one id per line in
// <perch>/handled-senders, so `reply` can still answer them after they left the spool. A sender
// handled again is written again at the end, so the later lines hold the most recently handled.
// The record is bounded: past max_handled_senders lines it is rewritten with the most recently
// handled half.
inline constexpr char handled_senders_file[] = "handled-senders";
inline constexpr std::size_t max_handled_senders = 1024;

// Whether `sender` is listed. Reads records of any size, a torn last line included.
bool has_handled_sender(const TrustedDir& perch_dir, const std::string& sender);

// The writing side, kept by a poll across its hand-overs: it reads the record again only when
// another process changed it, so recording a sender costs no re-read of the whole record.
class HandledSenders {
  public:
    explicit HandledSenders(const TrustedDir& perch_dir) : perch_dir_(perch_dir) {}

    // Records `sender` as the most recently handled (nothing to write when it is so already).
    // Only the holder of the perch's hand-over lock calls it. Throws SkrimError.
    void note(const std::string& sender);

  private:
    void load_if_changed();
    void append(const std::string& sender);
    void compact(const std::string& sender);
    // Makes `sender` the most recently handled in memory.
    void touch(const std::string& sender);

    const TrustedDir& perch_dir_;
    // Distinct senders, least recently handled first, at most max_handled_senders.
    std::list<std::string> order_;
    std::map<std::string, std::list<std::string>::iterator, std::less<>> listed_;
    std::size_t lines_ = 0;  // lines in the file, repeats included
    bool torn_ = false;      // the file does not end in a line feed
    // What the file was when last read or written, to notice changes by other processes.
    bool known_ = false;
    FileId id_;  // none while there is no file
    std::uint64_t size_ = 0;
};

}  // namespace skrim
