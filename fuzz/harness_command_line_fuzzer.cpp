// The harness's command line: arguments and the variables that stand in for options.
//
// Input: fields separated by NUL bytes. The fields before the first empty one are environment
// entries NAME=VALUE and the fields after it the arguments; without an empty field every field
// is an argument.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.hpp"
#include "fuzz_check.hpp"

namespace {

struct Input {
    std::map<std::string, std::string, std::less<>> environment;
    std::vector<std::string> arguments;
};

Input split_input(std::string_view bytes) {
    std::vector<std::string> fields;
    while (true) {
        const std::size_t end = bytes.find('\0');
        fields.emplace_back(bytes.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    Input input;
    std::size_t first_argument = 0;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) {
            for (std::size_t j = 0; j < i; ++j) {
                const std::size_t equals = fields[j].find('=');
                if (equals != std::string::npos) {
                    input.environment.insert_or_assign(fields[j].substr(0, equals),
                                                       fields[j].substr(equals + 1));
                }
            }
            first_argument = i + 1;
            break;
        }
    }
    input.arguments.assign(fields.begin() + static_cast<std::ptrdiff_t>(first_argument),
                           fields.end());
    return input;
}

void check_options(const harness::Options& options, const harness::Environment& environment) {
    if (options.help) {
        return;
    }
    FUZZ_CHECK(!options.test_threads || *options.test_threads > 0);
    FUZZ_CHECK(options.time_limits.has_value() == (options.report_time || options.ensure_time));
    if (options.time_limits) {
        // Every elapsed time is compared with the limits; the comparison must hold for any of them.
        for (const auto elapsed :
             {std::chrono::nanoseconds::zero(), std::chrono::nanoseconds::max()}) {
            for (const auto kind : {harness::TestKind::unit, harness::TestKind::integration,
                                    harness::TestKind::documentation}) {
                const bool critical = options.time_limits->is_critical(kind, elapsed);
                const bool warn = options.time_limits->is_warn(kind, elapsed);
                FUZZ_CHECK(!critical || warn);  // the warning limit is never above the critical one
            }
        }
    }
    const auto threads = harness::resolve_thread_count(options, environment, 2);
    if (threads.ok()) {
        FUZZ_CHECK(threads.value() > 0);
    } else {
        FUZZ_CHECK(!threads.error().message.empty());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Input input = split_input(std::string_view(reinterpret_cast<const char*>(data), size));
    const harness::Environment environment(
        "SKRIM_TEST_", [&input](std::string_view name) -> std::optional<std::string> {
            const auto found = input.environment.find(name);
            if (found == input.environment.end()) {
                return std::nullopt;
            }
            return found->second;
        });

    const auto parsed = harness::parse_command_line(input.arguments, environment);
    FUZZ_CHECK(parsed == harness::parse_command_line(input.arguments, environment));
    if (parsed.ok()) {
        check_options(parsed.value(), environment);
    } else {
        FUZZ_CHECK(!parsed.error().message.empty());
    }
    return 0;
}
