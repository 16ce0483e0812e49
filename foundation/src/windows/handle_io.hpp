#pragma once

#include <windows.h>

#include <cstdint>

#include "foundation/result.hpp"

namespace foundation::windows {

// One ReadFile or WriteFile that waits for its end whatever the handle: a synchronous one, an
// overlapped one (the read ends of the process layer's pipes are), a file or a pipe. `position`
// is where in a file the transfer starts, and it moves past what was transferred; pipes and
// consoles ignore it. Gives the count of bytes transferred.
class HandleIo {
  public:
    explicit HandleIo(HANDLE handle);
    HandleIo(const HandleIo&) = delete;
    HandleIo& operator=(const HandleIo&) = delete;
    ~HandleIo();

    Result<DWORD> read(char* buffer, DWORD size);
    Result<DWORD> write(const char* buffer, DWORD size);
    // A file: where the next transfer starts, as pread and pwrite take it; the handle's own
    // position is then left alone. Without it transfers go on from that position and move it.
    void seek(std::int64_t position) noexcept {
        position_ = position;
        positioned_ = true;
    }

  private:
    Result<DWORD> finish(BOOL started);

    HANDLE handle_;
    HANDLE event_ = nullptr;
    bool is_file_ = false;  // transfers go at position_
    bool is_char_ = false;  // a console or NUL: synchronous only
    bool positioned_ = false;
    std::int64_t start_ = 0;  // the handle's own position when the transfers began
    std::int64_t position_ = 0;
    OVERLAPPED overlapped_{};
};

}  // namespace foundation::windows
