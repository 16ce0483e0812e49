#include "cli/command_line.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/option_table.hpp"
#include "cli/time_limit_variables.hpp"
#include "report/report_formats.hpp"
#include "text/integer_parsing.hpp"
#include "text/word_list.hpp"

namespace harness {

namespace {

const OptionSpec* find_long(std::string_view name) {
    for (const OptionSpec& option_spec : option_table) {
        // The name can be empty here: "--=x" leaves nothing before the '='. Without the first test
        // it would match a table entry that has no long name.
        if (!option_spec.long_name.empty() && option_spec.long_name == name) {
            return &option_spec;
        }
    }
    return nullptr;
}

const OptionSpec* find_short(char name) {
    for (const OptionSpec& option_spec : option_table) {
        if (option_spec.short_name == name) {
            return &option_spec;
        }
    }
    return nullptr;
}

// The options as written: which were given and with what arguments, before any meaning.
class GivenOptions {
  public:
    // Fails when the option may not be given again.
    ErrorOr<void> add(const OptionSpec& option_spec, std::optional<std::string> argument) {
        if (!option_spec.repeatable && present(option_spec)) {
            return Error{"option '" + display_name(option_spec) + "' given more than once"};
        }
        given_.push_back({&option_spec, std::move(argument)});
        return {};
    }

    // Entries are compared by address, so the spec passed in must be the element of option_table
    // itself. A copy with equal fields would count as not given.
    bool present(const OptionSpec& option_spec) const {
        return std::any_of(given_.begin(), given_.end(),
                           [&](const Given& given) { return given.option == &option_spec; });
    }

    // The first argument given. The result is empty both for an absent option and for one given
    // without an argument, so present() is needed to tell those apart.
    std::optional<std::string> argument(const OptionSpec& option_spec) const {
        for (const Given& given : given_) {
            if (given.option == &option_spec) {
                return given.argument;
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> arguments(const OptionSpec& option_spec) const {
        std::vector<std::string> all;
        for (const Given& given : given_) {
            if (given.option == &option_spec && given.argument) {
                all.push_back(*given.argument);
            }
        }
        return all;
    }

  private:
    struct Given {
        const OptionSpec* option;
        std::optional<std::string> argument;
    };
    std::vector<Given> given_;
};

struct Tokens {
    GivenOptions options;
    std::vector<std::string> free;
};

// Splits the arguments into the options as written and the free arguments.
class Tokenizer {
  public:
    // Only a view is kept, so the arguments must outlive run(); the tokens it returns hold copies
    // of the strings.
    explicit Tokenizer(std::span<const std::string> arguments) : arguments_(arguments) {}

    // Good for one call: index_ keeps its place and tokens_ is moved out at the end.
    ErrorOr<Tokens> run() {
        bool options_ended = false;
        for (; index_ < arguments_.size(); ++index_) {
            const std::string& argument = arguments_[index_];
            // An empty string and a lone "-" are free arguments. So is all that follows the first
            // "--": "a -- --list" gives the free arguments a and --list, and the "--" itself is
            // dropped.
            if (options_ended || argument.size() < 2 || argument[0] != '-') {
                tokens_.free.push_back(argument);
            } else if (argument == "--") {
                options_ended = true;
            } else if (const auto taken =
                           argument[1] == '-' ? take_long(argument) : take_short_group(argument);
                       !taken.ok()) {
                return taken.error();
            }
        }
        return std::move(tokens_);
    }

  private:
    // "--name", "--name=value" or "--name value".
    ErrorOr<void> take_long(std::string_view argument) {
        const std::string_view body = argument.substr(2);
        // Only the first '=' separates, so "--name=a=b" has the value a=b, and "--name=" has an
        // empty value, which is not the same as a missing one. With no '=' the position is npos
        // and substr takes the whole body as the name.
        const auto equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        const OptionSpec* option_spec = find_long(name);
        if (option_spec == nullptr) {
            return Error{"unrecognized option: '--" + std::string(name) + "'"};
        }
        if (equals == std::string_view::npos) {
            return take_unattached(*option_spec);
        }
        if (!option_spec->takes_argument()) {
            return Error{"option '" + display_name(*option_spec) + "' does not take an argument"};
        }
        return add(*option_spec, std::string(body.substr(equals + 1)));
    }

    // One or more short options grouped: "-q", "-hq", "-Zunstable-options". An option that takes
    // an argument takes the rest of the group, or the next argument when it ends the group.
    ErrorOr<void> take_short_group(const std::string& argument) {
        for (std::size_t position = 1; position < argument.size(); ++position) {
            const OptionSpec* option_spec = find_short(argument[position]);
            if (option_spec == nullptr) {
                return Error{std::string("unrecognized option: '-") + argument[position] + "'"};
            }
            // In "-Zunstable-options" Z stands at position 1 with characters after it, so
            // substr(2) is its argument. An '=' is no separator here: "-Z=x" gives the argument
            // "=x".
            const bool attached = option_spec->takes_argument() && position + 1 < argument.size();
            auto taken = attached ? add(*option_spec, argument.substr(position + 1))
                                  : take_unattached(*option_spec);
            // An attached argument has used up the rest of the group, so its characters must not
            // be read as options. An option that took the next argument was the last in its group,
            // and the loop ends by itself.
            if (!taken.ok() || attached) {
                return taken;
            }
        }
        return {};
    }

    // An option written without its argument: one that takes an argument takes the next one.
    ErrorOr<void> take_unattached(const OptionSpec& option_spec) {
        if (!option_spec.takes_argument()) {
            return add(option_spec, std::nullopt);
        }
        // Whatever comes next is taken, even when it looks like an option: "--logfile --list"
        // names the file "--list" and lists nothing.
        if (index_ + 1 >= arguments_.size()) {
            return Error{"argument to option '" + display_name(option_spec) + "' missing"};
        }
        // Steps onto the value, so that the increment in run() goes past it and it is not read
        // again as an option or free argument.
        ++index_;
        return add(option_spec, arguments_[index_]);
    }

    ErrorOr<void> add(const OptionSpec& option_spec, std::optional<std::string> value) {
        return tokens_.options.add(option_spec, std::move(value));
    }

    std::span<const std::string> arguments_;
    std::size_t index_ = 0;
    Tokens tokens_;
};

constexpr const OptionSpec& unstable_switch = option("Z");

Error needs_unstable(std::string_view what) {
    return Error{std::string(what) + " is experimental and needs " + display_name(unstable_switch) +
                 " " + std::string(unstable_switch.argument)};
}

// "argument for --name must ...", the start of the message on an argument that is refused.
std::string argument_for(const OptionSpec& option_spec) {
    return "argument for " + display_name(option_spec) + " must ";
}

// The format named, else terse for --quiet, else the default.
ErrorOr<void> read_format(const GivenOptions& given, bool unstable, Options& options) {
    // A named format wins over --quiet. The default is the first entry of report_formats(), so
    // reordering that table changes it.
    const std::string chosen =
        given.argument(option("format"))
            .value_or(given.present(option("quiet")) ? "terse"
                                                     : std::string(report_formats().front().name));
    const ReportFormat* format = find_report_format(chosen);
    if (format == nullptr) {
        std::vector<std::string_view> names;
        for (const ReportFormat& known : report_formats()) {
            names.push_back(known.name);
        }
        return Error{argument_for(option("format")) + "be " + word_list(names, ", ", " or ") +
                     " (was " + chosen + ")"};
    }
    if (format->experimental && !unstable) {
        return needs_unstable("the " + chosen + " format");
    }
    options.format = format;
    return {};
}

ErrorOr<void> read_color(const GivenOptions& given, Options& options) {
    const std::optional<std::string> color = given.argument(option("color"));
    if (!color || *color == "auto") {
        options.color = ColorChoice::automatic;
    } else if (*color == "always") {
        options.color = ColorChoice::always;
    } else if (*color == "never") {
        options.color = ColorChoice::never;
    } else {
        return Error{argument_for(option("color")) + "be auto, always, or never (was " + *color +
                     ")"};
    }
    return {};
}

ErrorOr<void> read_shuffle(const GivenOptions& given, bool unstable, const Environment& environment,
                           Options& options) {
    options.shuffle = given.present(option("shuffle"));
    if (const auto seed = given.argument(option("shuffle-seed"))) {
        const auto parsed = parse_unsigned(*seed);
        if (!parsed.ok()) {
            return Error{argument_for(option("shuffle-seed")) +
                         "be a number (error: " + parsed.error().message + ")"};
        }
        options.shuffle_seed = parsed.value();
    }
    // The variables only count where experimental options are allowed.
    if (!unstable) {
        return {};
    }
    if (!options.shuffle) {
        options.shuffle = environment.is_switched_on(variable::shuffle);
    }
    // The command line goes first, and a variable that is not needed is not parsed, so a malformed
    // seed variable is no error when --shuffle-seed is given.
    if (!options.shuffle_seed) {
        if (const auto seed = environment.value(variable::shuffle_seed)) {
            const auto parsed = parse_unsigned(*seed);
            if (!parsed.ok()) {
                return Error{environment.name(variable::shuffle_seed) + " is `" + *seed +
                             "`, should be a number."};
            }
            options.shuffle_seed = parsed.value();
        }
    }
    return {};
}

// -Z unstable-options, which allows the experimental options.
ErrorOr<bool> read_unstable(const GivenOptions& given) {
    const auto z = given.argument(unstable_switch);
    if (!z) {
        return false;
    }
    if (*z != unstable_switch.argument) {
        return Error{argument_for(unstable_switch) + "be " + std::string(unstable_switch.argument) +
                     " (was " + *z + ")"};
    }
    return true;
}

// Refuses the first experimental option given without -Z unstable-options, in the table's order.
ErrorOr<void> read_experimental_flags(const GivenOptions& given, bool unstable,
                                      const Environment& environment, Options& options) {
    // The table alone decides which options count as experimental. Because this loop runs before
    // any flag is read, the assignments below need not look at unstable again.
    for (const OptionSpec& option_spec : option_table) {
        if (option_spec.experimental && !unstable && given.present(option_spec)) {
            return needs_unstable("the option " + display_name(option_spec));
        }
    }
    options.fail_fast = given.present(option("fail-fast"));
    options.force_run_in_process = given.present(option("force-run-in-process"));
    options.selection.exclude_should_fail = given.present(option("exclude-should-panic"));
    options.report_time = given.present(option("report-time"));
    options.ensure_time = given.present(option("ensure-time"));
    // The time variables are read only when a time option asks for them, so a malformed one does
    // not stop other runs. On success time_limits is therefore set exactly when report_time or
    // ensure_time is.
    if (options.report_time || options.ensure_time) {
        const ErrorOr<TimeLimits> limits = time_limits_from(environment);
        if (!limits.ok()) {
            return limits.error();
        }
        options.time_limits = limits.value();
    }
    return {};
}

ErrorOr<void> read_test_threads(const GivenOptions& given, Options& options) {
    const OptionSpec& test_threads = option("test-threads");
    const std::optional<std::string> threads = given.argument(test_threads);
    if (!threads) {
        return {};
    }
    const auto parsed = parse_size(*threads);
    if (!parsed.ok()) {
        return Error{argument_for(test_threads) +
                     "be a number > 0 (error: " + parsed.error().message + ")"};
    }
    if (parsed.value() == 0) {
        return Error{argument_for(test_threads) + "not be 0"};
    }
    options.test_threads = parsed.value();
    return {};
}

}  // namespace

ErrorOr<Options> parse_command_line(std::span<const std::string> arguments,
                                    const Environment& environment) {
    const ErrorOr<Tokens> tokenized = Tokenizer(arguments).run();
    if (!tokenized.ok()) {
        return tokenized.error();
    }
    const Tokens& tokens = tokenized.value();
    const GivenOptions& given = tokens.options;

    Options options;
    // Help wins over version, and either one returns with the other settings at their defaults. A
    // refused value, as in "--help --color=pink", still gives help, but an unknown option has
    // already failed in the tokenizer.
    if (given.present(option("help"))) {
        options.help = true;
        return options;
    }
    if (given.present(option("version"))) {
        options.version = true;
        return options;
    }

    const ErrorOr<bool> unstable_given = read_unstable(given);
    if (!unstable_given.ok()) {
        return unstable_given.error();
    }
    const bool unstable = unstable_given.value();
    if (const auto read = read_experimental_flags(given, unstable, environment, options);
        !read.ok()) {
        return read.error();
    }
    if (const auto read = read_shuffle(given, unstable, environment, options); !read.ok()) {
        return read.error();
    }

    options.list = given.present(option("list"));
    options.selection.exact = given.present(option("exact"));
    options.selection.skip = given.arguments(option("skip"));
    options.selection.filters = tokens.free;
    options.show_output = given.present(option("show-output"));
    options.logfile = given.argument(option("logfile"));
    options.run_benchmarks = given.present(option("bench"));
    // --bench alone turns the tests off, --bench with --test runs both, and --test alone changes
    // nothing, since tests are on without --bench.
    options.run_tests = !options.run_benchmarks || given.present(option("test"));

    const OptionSpec& include_ignored = option("include-ignored");
    const OptionSpec& only_ignored = option("ignored");
    // Refused before the choice below, which would otherwise let --include-ignored win silently.
    if (given.present(include_ignored) && given.present(only_ignored)) {
        return Error{"the options " + display_name(include_ignored) + " and " +
                     display_name(only_ignored) + " are mutually exclusive"};
    }
    options.selection.run_ignored = given.present(include_ignored) ? RunIgnored::yes
                                    : given.present(only_ignored)  ? RunIgnored::only
                                                                   : RunIgnored::no;

    // Both spellings are table entries of their own. The variable counts without -Z, unlike the
    // shuffle ones, and nothing on the command line turns capture back on while it is switched on.
    options.no_capture = given.present(option("no-capture")) ||
                         given.present(option("nocapture")) ||
                         environment.is_switched_on(variable::no_capture);

    if (const auto read = read_test_threads(given, options); !read.ok()) {
        return read.error();
    }
    if (const auto read = read_color(given, options); !read.ok()) {
        return read.error();
    }
    if (const auto read = read_format(given, unstable, options); !read.ok()) {
        return read.error();
    }
    return options;
}

ErrorOr<std::size_t> resolve_thread_count(const Options& options, const Environment& environment,
                                          unsigned processors) {
    if (options.test_threads) {
        return *options.test_threads;
    }
    if (const auto value = environment.value(variable::threads)) {
        const auto parsed = parse_size(*value);
        if (!parsed.ok() || parsed.value() == 0) {
            return Error{environment.name(variable::threads) + " is `" + *value +
                         "`, should be a positive integer."};
        }
        return parsed.value();
    }
    return processors == 0 ? std::size_t{1} : std::size_t{processors};
}

std::size_t resolve_stack_size(const Environment& environment) {
    if (const auto value = environment.value(variable::min_stack)) {
        const auto parsed = parse_size(*value);
        if (parsed.ok()) {
            return parsed.value();
        }
    }
    return 0;  // absent or unusable: the system's default
}

bool resolve_color(const Options& options, const Environment& environment, std::size_t concurrency,
                   bool stdout_is_terminal) {
    switch (options.color) {
        case ColorChoice::always:
            return true;
        case ColorChoice::never:
            return false;
        case ColorChoice::automatic:
            break;
    }
    // An explicit choice has returned by now. Automatic color needs a terminal, a single test at a
    // time and no_color unset or empty: a terminal with concurrency 8 stays plain, and so does
    // concurrency 1 with the variable set to "1".
    const std::optional<std::string> no_color = environment.common_value(common_variable::no_color);
    return concurrency == 1 && stdout_is_terminal && (!no_color || no_color->empty());
}

}  // namespace harness
