// The frames of POSIX systems: execinfo's backtrace, the names through dladdr.
#include "failure/backtrace.hpp"

#include <cstdlib>
#include <memory>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
#define HARNESS_HAS_EXECINFO 1
#endif
#if __has_include(<dlfcn.h>) && __has_include(<cxxabi.h>)
#include <cxxabi.h>
#include <dlfcn.h>
#define HARNESS_HAS_DLADDR 1
#endif

namespace harness {

namespace {

#ifdef HARNESS_HAS_EXECINFO
// The function a frame's address lies in, demangled, as libtest names it. The program's own
// functions are found when it exports its symbols (the harness links its programs so); a
// function it keeps to itself, or a platform without dladdr, gives `fallback`: the module and
// offset of backtrace_symbols.
std::string frame_name(void* address, const char* fallback) {
#ifdef HARNESS_HAS_DLADDR
    Dl_info info{};
    if (::dladdr(address, &info) != 0 && info.dli_sname != nullptr) {
        int status = -1;
        const std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
        return status == 0 && demangled ? demangled.get() : info.dli_sname;
    }
#else
    (void)address;
#endif
    return fallback;
}
#endif

}  // namespace

// Not inlined, so that its own frame is always the one left out below.
[[gnu::noinline]] std::vector<std::string> capture_backtrace(int skip) {
    std::vector<std::string> frames;
#ifdef HARNESS_HAS_EXECINFO
    constexpr int max_frames = 64;
    void* addresses[max_frames];
    const int count = ::backtrace(addresses, max_frames);
    char** symbols = ::backtrace_symbols(addresses, count);
    if (symbols == nullptr) {
        return frames;
    }
    // A return address lies after the call; one byte back is still inside the calling function,
    // even when the call was its last instruction.
    for (int index = skip + 1; index < count; ++index) {
        frames.push_back(frame_name(static_cast<char*>(addresses[index]) - 1, symbols[index]));
    }
    std::free(symbols);
#else
    (void)skip;
#endif
    return frames;
}

}  // namespace harness
