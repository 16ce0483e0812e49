#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace skrim {

// What one command line gave a command: the positional values it named and the flags it set.
class GivenArguments {
  public:
    void set_value(std::string name, std::string value);
    void set_flag(std::string name);

    // The value of the positional `name`, when the command line named one.
    std::optional<std::string> value(std::string_view name) const;
    // The value of a positional the parser requires; asking for one it does not require is a bug.
    const std::string& required(std::string_view name) const;
    bool flag(std::string_view name) const;

    bool operator==(const GivenArguments&) const = default;

  private:
    std::map<std::string, std::string, std::less<>> values_;
    std::set<std::string, std::less<>> flags_;
};

struct Positional {
    std::string name;  // as shown in the usage text, e.g. "TARGET"
    std::string help;
    bool required = false;
    std::vector<std::string> allowed = {};  // when not empty, the only values accepted
};

struct Flag {
    std::string name;  // e.g. "--all"
    std::string help;
    std::vector<std::string> excludes = {};  // positionals that may not be given with it
};

// One subcommand as its own file declares it. Only the command line turns it into the parser's
// options, so the commands' files do not compile the parser.
struct Command {
    std::string name;
    std::string description;
    std::vector<Positional> positionals = {};
    std::vector<Flag> flags = {};
    // A usage error the declarations above cannot express; the empty text when there is none.
    std::function<std::string(const GivenArguments&)> usage_error = {};
    // Validates its ids first, reports on stderr, writes bodies to stdout and returns the exit
    // code; failures may also leave as SkrimError.
    std::function<int(const GivenArguments&)> run;
};

}  // namespace skrim
