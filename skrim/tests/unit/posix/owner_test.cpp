// What only POSIX owners are: init, whom every process may ask about.
#include <gtest/gtest.h>

#include "skrim/perch_record.hpp"

namespace skrim {
namespace {

TEST(PosixOwner, InitIsAliveEvenWhereSignallingItIsNotPermitted) {
    PerchRecord record;
    record.pid = 1;
    EXPECT_TRUE(owner_alive(record));
}

}  // namespace
}  // namespace skrim
