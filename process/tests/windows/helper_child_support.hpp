#pragma once

// What the Windows helper children share: the process layer's test child and the fixtures'
// helper program of native_skrim, each a bare program that reports what a run gave it.

#include <string>
#include <string_view>

namespace helper_child {

// UTF-16 as UTF-8, for what the helpers print.
std::string utf8(std::wstring_view text);

// The pipes this process holds besides its standard handles, one a line: its name as Windows
// gives it, or "unnamed pipe". Empty when it holds no other pipe; any is a pipe of another run
// that leaked into the child.
std::string extra_pipes();

}  // namespace helper_child
