/*
 * Sends all text through one mutex and one stop flag, whichever of the two streams it is for.
 * StdoutStreambuf holds no text of its own and forwards each write.
 */
#include "run/standard_streams.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace harness {

namespace {

std::mutex& standard_streams_mutex() {
    // Built on first use, so writes made during static initialization find it ready.
    static std::mutex mutex;
    return mutex;
}

std::atomic<bool> stopped{false};

void write_locked(std::FILE* stream, std::string_view text) {
    const std::lock_guard lock(standard_streams_mutex());
    // Tested under the lock, so a writer that was waiting when the flag was set drops its text
    // too.
    if (stopped) {
        return;
    }
    // Through stdio, so that whatever the program wrote with printf or std::cout stays in order.
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
    std::clearerr(stream);
}

}  // namespace

void write_to_stdout(std::string_view text) {
    write_locked(stdout, text);
}

void write_to_stderr(std::string_view text) {
    write_locked(stderr, text);
}

void stop_standard_streams() noexcept {
    // Takes no lock, so it never waits for a write in progress.
    stopped = true;
}

StdoutStreambuf::int_type StdoutStreambuf::overflow(int_type character) {
    // eof means there is no character to write; returning it would signal failure.
    if (traits_type::eq_int_type(character, traits_type::eof())) {
        return traits_type::not_eof(character);
    }
    const char text = traits_type::to_char_type(character);
    write_to_stdout(std::string_view(&text, 1));
    return character;
}

std::streamsize StdoutStreambuf::xsputn(const char_type* text, std::streamsize count) {
    write_to_stdout(std::string_view(text, static_cast<std::size_t>(count)));
    return count;
}

}  // namespace harness
