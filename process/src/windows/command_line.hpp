#pragma once

#include <string>
#include <vector>

namespace process {

// The command line Windows gives a new process: the program, then each argument, quoted so
// that CommandLineToArgvW (and the C runtime's parser) give back exactly these arguments. An
// argument is quoted when it is empty or holds a space, a tab, a line break or a quote; inside
// quotes, backslashes are doubled where a quote follows them (the one of the text, escaped,
// or the closing one). The program is quoted whole: the first word is read without escapes,
// and a Windows file name holds no quote.
std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args);

}  // namespace process
