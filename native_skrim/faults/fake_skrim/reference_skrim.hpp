#pragma once

#include <string_view>

namespace fake_skrim {

// The real skrim that the fake passes commands on to; fixed when the fake is built.
inline constexpr std::string_view reference_skrim = REFERENCE_SKRIM;

}  // namespace fake_skrim
