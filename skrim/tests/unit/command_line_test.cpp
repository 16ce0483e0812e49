#include "command_line.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace skrim {
namespace {

std::string joined(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) {
        line += arg + " ";
    }
    return line;
}

// Every line of up to `length` words drawn from `words`, each after `prefix`.
void add_lines(std::vector<std::vector<std::string>>& lines, const std::vector<std::string>& prefix,
               const std::vector<std::string>& words, std::size_t length) {
    lines.push_back(prefix);
    if (length == 0) {
        return;
    }
    for (const std::string& word : words) {
        std::vector<std::string> longer = prefix;
        longer.push_back(word);
        add_lines(lines, longer, words, length - 1);
    }
}

// skrim first builds its parser for the command a line names alone and runs what that parser
// chooses; only a line it does not take goes to the whole parser. So what it takes, it must read
// as the whole parser does, and it must take the lines people type: a command name, an option or
// "--" where the whole parser's top level would claim it are where the two could part.
TEST(CommandLineParsers, TheNamedCommandsParserReadsEveryLineAsTheWholeParserDoes) {
    const std::vector<std::vector<std::string>> commands = {
        {},
        {"bogus"},
        {"setup"},
        {"stop"},
        {"deliver"},
        {"send"},
        {"reply"},
        {"poll"},
        {"list"},
        {"session-resume"},
        {"cleanup-session"},
        {"reboot"},
        {"live"},
        {"live", "commune"},
        {"live", "psyche-download"},
        {"live", "signoff"},
        {"live", "bogus"},
    };
    const std::vector<std::string> words = {
        "a",      "b",         "send",    "list",       "live",     "signoff",
        "true",   "--",        "--all",   "--once",     "--setup",  "-h",
        "--help", "--version", "--bogus", "--deferred", "--verbose"};
    const std::vector<std::string> few_words = {"a", "--", "--once", "list", "-x"};
    std::vector<std::vector<std::string>> lines;
    for (const auto& command : commands) {
        add_lines(lines, command, words, 2);
        add_lines(lines, command, few_words, 3);
    }

    int chosen = 0;
    for (const auto& line : lines) {
        const auto whole = read_command_line(line, CommandLineParser::every_command);
        const auto named = read_command_line(line, CommandLineParser::named_command);
        if (named) {
            ASSERT_TRUE(whole) << joined(line);
            EXPECT_EQ(*named, *whole) << joined(line);
            ++chosen;
        } else if (whole) {
            // Only the whole parser's top level swallows a second "--" after a command whose
            // words are all given: such a line takes the slow way to the same command.
            EXPECT_GE(std::count(line.begin(), line.end(), "--"), 2) << joined(line);
        }
    }
    // The lines hold commands to run as well as usage errors.
    EXPECT_GT(chosen, 100);
}

TEST(CommandLineParsers, ALineChoosesItsCommandAndArguments) {
    const auto poll =
        read_command_line({"poll", "--once", "hub"}, CommandLineParser::named_command);
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->path, "poll");
    EXPECT_EQ(poll->given.value("ID"), "hub");
    EXPECT_TRUE(poll->given.flag("--once"));
    EXPECT_FALSE(poll->given.flag("--setup"));

    const auto signoff =
        read_command_line({"live", "signoff", "false"}, CommandLineParser::named_command);
    ASSERT_TRUE(signoff);
    EXPECT_EQ(signoff->path, "live signoff");

    EXPECT_FALSE(read_command_line({"poll", "--help"}, CommandLineParser::named_command));
    EXPECT_FALSE(read_command_line({"--version"}, CommandLineParser::every_command));
    EXPECT_FALSE(read_command_line({"stop"}, CommandLineParser::every_command));
}

}  // namespace
}  // namespace skrim
