#include "cli/command_line.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "cli/time_limit_variables.hpp"
#include "text/integer_parsing.hpp"

namespace harness {

namespace {

enum class OptionId {
    help,
    list,
    exact,
    skip,
    test_threads,
    no_capture,
    nocapture,
    show_output,
    quiet,
    format,
    color,
    ignored,
    include_ignored,
    test,
    bench,
    logfile,
    unstable,
    fail_fast,
    force_run_in_process,
    report_time,
    ensure_time,
    shuffle,
    shuffle_seed,
    exclude_should_panic,
};

struct OptionSpec {
    OptionId id;
    char short_name;  // '\0': none
    std::string_view long_name;
    bool takes_argument;
    bool repeatable;
};

constexpr std::array option_specs{
    OptionSpec{OptionId::help, 'h', "help", false, false},
    OptionSpec{OptionId::list, '\0', "list", false, false},
    OptionSpec{OptionId::exact, '\0', "exact", false, false},
    OptionSpec{OptionId::skip, '\0', "skip", true, true},
    OptionSpec{OptionId::test_threads, '\0', "test-threads", true, false},
    OptionSpec{OptionId::no_capture, '\0', "no-capture", false, false},
    OptionSpec{OptionId::nocapture, '\0', "nocapture", false, false},
    OptionSpec{OptionId::show_output, '\0', "show-output", false, false},
    OptionSpec{OptionId::quiet, 'q', "quiet", false, false},
    OptionSpec{OptionId::format, '\0', "format", true, false},
    OptionSpec{OptionId::color, '\0', "color", true, false},
    OptionSpec{OptionId::ignored, '\0', "ignored", false, false},
    OptionSpec{OptionId::include_ignored, '\0', "include-ignored", false, false},
    OptionSpec{OptionId::test, '\0', "test", false, false},
    OptionSpec{OptionId::bench, '\0', "bench", false, false},
    OptionSpec{OptionId::logfile, '\0', "logfile", true, false},
    OptionSpec{OptionId::unstable, 'Z', "", true, false},
    OptionSpec{OptionId::fail_fast, '\0', "fail-fast", false, false},
    OptionSpec{OptionId::force_run_in_process, '\0', "force-run-in-process", false, false},
    OptionSpec{OptionId::report_time, '\0', "report-time", false, false},
    OptionSpec{OptionId::ensure_time, '\0', "ensure-time", false, false},
    OptionSpec{OptionId::shuffle, '\0', "shuffle", false, false},
    OptionSpec{OptionId::shuffle_seed, '\0', "shuffle-seed", true, false},
    OptionSpec{OptionId::exclude_should_panic, '\0', "exclude-should-panic", false, false},
};

std::string display_name(const OptionSpec& option_spec) {
    if (option_spec.long_name.empty()) {
        return std::string("-") + option_spec.short_name;
    }
    return "--" + std::string(option_spec.long_name);
}

const OptionSpec* find_long(std::string_view name) {
    for (const OptionSpec& option_spec : option_specs) {
        if (!option_spec.long_name.empty() && option_spec.long_name == name) {
            return &option_spec;
        }
    }
    return nullptr;
}

const OptionSpec* find_short(char name) {
    for (const OptionSpec& option_spec : option_specs) {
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
        if (!option_spec.repeatable && present(option_spec.id)) {
            return Error{"option '" + display_name(option_spec) + "' given more than once"};
        }
        given_.push_back({option_spec.id, std::move(argument)});
        return {};
    }

    bool present(OptionId id) const {
        return std::any_of(given_.begin(), given_.end(),
                           [id](const Given& given) { return given.id == id; });
    }

    std::optional<std::string> argument(OptionId id) const {
        for (const Given& given : given_) {
            if (given.id == id) {
                return given.argument;
            }
        }
        return std::nullopt;
    }

    std::vector<std::string> arguments(OptionId id) const {
        std::vector<std::string> all;
        for (const Given& given : given_) {
            if (given.id == id && given.argument) {
                all.push_back(*given.argument);
            }
        }
        return all;
    }

  private:
    struct Given {
        OptionId id;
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
    explicit Tokenizer(std::span<const std::string> arguments) : arguments_(arguments) {}

    ErrorOr<Tokens> run() {
        bool options_ended = false;
        for (; index_ < arguments_.size(); ++index_) {
            const std::string& argument = arguments_[index_];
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
        const auto equals = body.find('=');
        const std::string_view name = body.substr(0, equals);
        const OptionSpec* option_spec = find_long(name);
        if (option_spec == nullptr) {
            return Error{"unrecognized option: '--" + std::string(name) + "'"};
        }
        if (equals == std::string_view::npos) {
            return take_unattached(*option_spec);
        }
        if (!option_spec->takes_argument) {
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
            const bool attached = option_spec->takes_argument && position + 1 < argument.size();
            auto taken = attached ? add(*option_spec, argument.substr(position + 1))
                                  : take_unattached(*option_spec);
            if (!taken.ok() || attached) {
                return taken;
            }
        }
        return {};
    }

    // An option written without its argument: one that takes an argument takes the next one.
    ErrorOr<void> take_unattached(const OptionSpec& option_spec) {
        if (!option_spec.takes_argument) {
            return add(option_spec, std::nullopt);
        }
        if (index_ + 1 >= arguments_.size()) {
            return Error{"argument to option '" + display_name(option_spec) + "' missing"};
        }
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

Error needs_unstable(std::string_view what) {
    return Error{std::string(what) + " is experimental and needs -Z unstable-options"};
}

ErrorOr<void> read_format(const GivenOptions& given, bool unstable, Options& options) {
    const std::optional<std::string> format = given.argument(OptionId::format);
    if (!format) {
        options.format =
            given.present(OptionId::quiet) ? ReportFormat::terse : ReportFormat::pretty;
    } else if (*format == "pretty") {
        options.format = ReportFormat::pretty;
    } else if (*format == "terse") {
        options.format = ReportFormat::terse;
    } else if (*format == "json" || *format == "junit") {
        if (!unstable) {
            return needs_unstable("the " + *format + " format");
        }
        options.format = *format == "json" ? ReportFormat::json : ReportFormat::junit;
    } else {
        return Error{"argument for --format must be pretty, terse, json or junit (was " + *format +
                     ")"};
    }
    return {};
}

ErrorOr<void> read_color(const GivenOptions& given, Options& options) {
    const std::optional<std::string> color = given.argument(OptionId::color);
    if (!color || *color == "auto") {
        options.color = ColorChoice::automatic;
    } else if (*color == "always") {
        options.color = ColorChoice::always;
    } else if (*color == "never") {
        options.color = ColorChoice::never;
    } else {
        return Error{"argument for --color must be auto, always, or never (was " + *color + ")"};
    }
    return {};
}

ErrorOr<void> read_shuffle(const GivenOptions& given, bool unstable, const Environment& environment,
                           Options& options) {
    options.shuffle = given.present(OptionId::shuffle);
    if (const auto seed = given.argument(OptionId::shuffle_seed)) {
        const auto parsed = parse_unsigned(*seed);
        if (!parsed.ok()) {
            return Error{"argument for --shuffle-seed must be a number (error: " +
                         parsed.error().message + ")"};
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
    const auto z = given.argument(OptionId::unstable);
    if (!z) {
        return false;
    }
    if (*z != "unstable-options") {
        return Error{"argument for -Z must be unstable-options (was " + *z + ")"};
    }
    return true;
}

ErrorOr<void> read_experimental_flags(const GivenOptions& given, bool unstable,
                                      const Environment& environment, Options& options) {
    struct ExperimentalFlag {
        OptionId id;
        const char* name;
        bool Options::*field;
    };
    static constexpr std::array experimental_flags{
        ExperimentalFlag{OptionId::fail_fast, "--fail-fast", &Options::fail_fast},
        ExperimentalFlag{OptionId::force_run_in_process, "--force-run-in-process",
                         &Options::force_run_in_process},
        ExperimentalFlag{OptionId::exclude_should_panic, "--exclude-should-panic", nullptr},
        ExperimentalFlag{OptionId::report_time, "--report-time", &Options::report_time},
        ExperimentalFlag{OptionId::ensure_time, "--ensure-time", &Options::ensure_time},
        ExperimentalFlag{OptionId::shuffle, "--shuffle", &Options::shuffle},
        ExperimentalFlag{OptionId::shuffle_seed, "--shuffle-seed", nullptr},
    };
    for (const auto& flag : experimental_flags) {
        if (!given.present(flag.id)) {
            continue;
        }
        if (!unstable) {
            return needs_unstable(std::string("the option ") + flag.name);
        }
        if (flag.field != nullptr) {
            options.*flag.field = true;
        }
    }
    options.selection.exclude_should_fail = given.present(OptionId::exclude_should_panic);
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
    const std::optional<std::string> threads = given.argument(OptionId::test_threads);
    if (!threads) {
        return {};
    }
    const auto parsed = parse_unsigned(*threads);
    if (!parsed.ok()) {
        return Error{"argument for --test-threads must be a number > 0 (error: " +
                     parsed.error().message + ")"};
    }
    const std::uint64_t count = parsed.value();
    if (count == 0) {
        return Error{"argument for --test-threads must not be 0"};
    }
    options.test_threads = static_cast<std::size_t>(count);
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
    if (given.present(OptionId::help)) {
        options.help = true;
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

    options.list = given.present(OptionId::list);
    options.selection.exact = given.present(OptionId::exact);
    options.selection.skip = given.arguments(OptionId::skip);
    options.selection.filters = tokens.free;
    options.show_output = given.present(OptionId::show_output);
    options.logfile = given.argument(OptionId::logfile);
    options.run_benchmarks = given.present(OptionId::bench);
    options.run_tests = !options.run_benchmarks || given.present(OptionId::test);

    const bool include_ignored = given.present(OptionId::include_ignored);
    const bool only_ignored = given.present(OptionId::ignored);
    if (include_ignored && only_ignored) {
        return Error{"the options --include-ignored and --ignored are mutually exclusive"};
    }
    options.selection.run_ignored = include_ignored ? RunIgnored::yes
                                    : only_ignored  ? RunIgnored::only
                                                    : RunIgnored::no;

    options.no_capture = given.present(OptionId::no_capture) ||
                         given.present(OptionId::nocapture) ||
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
        const auto parsed = parse_unsigned(*value);
        if (!parsed.ok() || parsed.value() == 0) {
            return Error{environment.name(variable::threads) + " is `" + *value +
                         "`, should be a positive integer."};
        }
        return static_cast<std::size_t>(parsed.value());
    }
    return processors == 0 ? std::size_t{1} : std::size_t{processors};
}

}  // namespace harness
