// The reference skrim's perch record (info.json): any bytes may be found in the file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "skrim/perch_record.hpp"

namespace {

std::vector<std::string> member_names(std::string_view json) {
    const auto object = nlohmann::ordered_json::parse(json);
    std::vector<std::string> names;
    for (const auto& member : object.items()) {
        names.push_back(member.key());
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view json(reinterpret_cast<const char*>(data), size);
    const auto record = skrim::parse_record(json);
    const auto signed_off = skrim::with_state(json, skrim::state_signed_off);
    FUZZ_CHECK(record.has_value() == signed_off.has_value());
    if (!record) {
        return 0;
    }

    // Writing a record and reading it back loses nothing.
    FUZZ_CHECK(skrim::parse_record(skrim::serialize_record(*record)) == record);

    // Setting the state changes the state alone and keeps every member, unknown ones included.
    auto expected = *record;
    expected.state = std::string(skrim::state_signed_off);
    FUZZ_CHECK(skrim::parse_record(*signed_off) == expected);
    std::vector<std::string> names = member_names(json);
    if (std::find(names.begin(), names.end(), "state") == names.end()) {
        names.emplace_back("state");
    }
    FUZZ_CHECK(member_names(*signed_off) == names);
    return 0;
}
