// The one PATH search of the process layer, with each platform's rules.
#include "program_search.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using process::PathRules;
using Candidates = std::vector<std::string>;

// One row of the table: a program name and a PATH go in, the exact candidate list comes out.
struct SearchCase {
    // Becomes part of the test's name through the lambda at the end of the table, so it must be
    // unique and hold only letters, digits and underscores.
    const char* name;
    const PathRules* rules;
    const char* program;
    // No value means PATH is unset, which differs from an empty one: under the posix rules ""
    // gives "./skrim", while nullopt gives the /bin and /usr/bin candidates.
    std::optional<std::string> path;
    Candidates expected;
};

class ProgramSearch : public testing::TestWithParam<SearchCase> {};

TEST_P(ProgramSearch, TriesTheseInOrder) {
    const SearchCase& c = GetParam();
    // Whole vectors are compared, so a missing, extra, repeated or reordered candidate fails the
    // case.
    EXPECT_EQ(process::program_candidates(c.program, c.path, *c.rules), c.expected);
}

// Only addresses are taken here, so the table can be built during static initialization whether or
// not the rule objects are constructed yet.
const PathRules* const posix = &process::posix_path_rules;
const PathRules* const windows = &process::windows_path_rules;

// Traced for windows, "skrim" on `C:\a;;D:\b\`: three entries, the empty one read as ".", and no
// second backslash after `D:\b\`. Two spellings per folder, bare and then .exe, make six
// candidates.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramSearch,
    testing::Values(
        SearchCase{
            "PosixPathIsTheOnlyCandidate", posix, "/usr/bin/skrim", "/a:/b", {"/usr/bin/skrim"}},
        SearchCase{"PosixRelativePathIsNotSearched", posix, "bin/skrim", "/a", {"bin/skrim"}},
        SearchCase{"PosixEachFolderInTurn", posix, "skrim", "/a:/b/", {"/a/skrim", "/b/skrim"}},
        // One rule for an empty entry, wherever it stands: the current folder.
        SearchCase{"PosixEmptyEntryIsTheCurrentFolder",
                   posix,
                   "skrim",
                   ":/a::/b:",
                   {"./skrim", "/a/skrim", "./skrim", "/b/skrim", "./skrim"}},
        SearchCase{"PosixEmptyPathIsTheCurrentFolder", posix, "skrim", "", {"./skrim"}},
        SearchCase{"PosixUnsetPath", posix, "sh", std::nullopt, {"/bin/sh", "/usr/bin/sh"}},
        SearchCase{"PosixNoExeSuffix", posix, "skrim", "/a", {"/a/skrim"}},
        SearchCase{"WindowsPathIsTheOnlyOneWithItsExe",
                   windows,
                   R"(C:\tools\skrim)",
                   "C:\\a",
                   {R"(C:\tools\skrim)", R"(C:\tools\skrim.exe)"}},
        SearchCase{"WindowsSlashesNameAPathToo",
                   windows,
                   "C:/tools/skrim.exe",
                   "C:\\a",
                   {"C:/tools/skrim.exe"}},
        SearchCase{"WindowsEachFolderInTurn",
                   windows,
                   "skrim",
                   R"(C:\a;;D:\b\)",
                   {R"(C:\a\skrim)", R"(C:\a\skrim.exe)", R"(.\skrim)", R"(.\skrim.exe)",
                    R"(D:\b\skrim)", R"(D:\b\skrim.exe)"}},
        // A dot in a folder's name is no extension of the program's.
        SearchCase{"WindowsExtensionIsTheNamesOwn",
                   windows,
                   "skrim.cmd",
                   R"(C:\x.y)",
                   {R"(C:\x.y\skrim.cmd)"}},
        SearchCase{"WindowsFolderDotIsNoExtension",
                   windows,
                   R"(C:\x.y\skrim)",
                   std::nullopt,
                   {R"(C:\x.y\skrim)", R"(C:\x.y\skrim.exe)"}}),
    [](const testing::TestParamInfo<SearchCase>& info) { return std::string(info.param.name); });

}  // namespace
