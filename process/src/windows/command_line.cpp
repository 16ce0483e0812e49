/*
 * Joins the program and its arguments into one line, quoting only the arguments that would
 * otherwise be split or lost.
 */
#include "windows/command_line.hpp"

namespace process {
namespace {

void append_argument(std::wstring& line, const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    // The run of backslashes not yet written, since its length in the output depends on what
    // follows: one before a quote becomes three, one before a letter stays one, and one at the end
    // becomes two.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Each backslash before a quote doubled, and the quote escaped.
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        backslashes = 0;
        line += c;
    }
    // Before the closing quote, every backslash doubled.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

}  // namespace

std::wstring command_line(const std::wstring& program, const std::vector<std::wstring>& args) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : args) {
        line += L' ';
        append_argument(line, argument);
    }
    return line;
}

}  // namespace process
