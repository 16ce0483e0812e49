#pragma once

#include <string_view>

namespace harness {

using TestFunction = void (*)();

enum class TestKind { unit, integration, documentation };
enum class EntryType { test, benchmark };

struct TestAttributes {
    bool ignored = false;
    std::string_view ignore_reason;  // empty: no reason given
    bool should_fail = false;        // the test passes only when it fails
    EntryType type = EntryType::test;
    TestKind kind = TestKind::integration;
};

// One registry entry; a registry is a span of these, in any order.
struct TestEntry {
    std::string_view name;
    TestFunction function = nullptr;
    TestAttributes attributes{};
};

}  // namespace harness
