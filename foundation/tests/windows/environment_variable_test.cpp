#include "foundation/environment_variable.hpp"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Windows keeps the environment as UTF-16; an empty value is set, not missing.
TEST(WindowsEnvironmentVariable, IsUtf8AndTellsEmptyFromMissing) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"FOUNDATION_TEST_VALUE", L"h\u00E9 \u20AC"));
    ASSERT_TRUE(SetEnvironmentVariableW(L"FOUNDATION_TEST_EMPTY", L""));
    EXPECT_EQ(foundation::environment_variable("FOUNDATION_TEST_VALUE"), "h\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(foundation::environment_variable("foundation_test_value"), "h\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(foundation::environment_variable("FOUNDATION_TEST_EMPTY"), "");
    EXPECT_EQ(foundation::environment_variable("FOUNDATION_TEST_MISSING"), std::nullopt);
    const std::string long_value(5000, 'v');
    ASSERT_TRUE(SetEnvironmentVariableW(
        L"FOUNDATION_TEST_VALUE", std::wstring(long_value.begin(), long_value.end()).c_str()));
    EXPECT_EQ(foundation::environment_variable("FOUNDATION_TEST_VALUE"), long_value);
    SetEnvironmentVariableW(L"FOUNDATION_TEST_VALUE", nullptr);
    SetEnvironmentVariableW(L"FOUNDATION_TEST_EMPTY", nullptr);
}

// The manifest every program carries makes UTF-8 the process's code page, so what the C runtime
// hands over as narrow text (arguments, getenv) is UTF-8 too.
TEST(WindowsCodePage, IsUtf8) {
    EXPECT_EQ(GetACP(), static_cast<UINT>(CP_UTF8));
    EXPECT_EQ(GetOEMCP(), static_cast<UINT>(CP_UTF8));
}

}  // namespace
