#include <gtest/gtest.h>

#include <string>

#include "foundation/system_error.hpp"
#include "foundation/temp_dir.hpp"
#include "process/command.hpp"

namespace {

using foundation::SystemError;

// The start itself fails with the system's error, not a child that exits with 127, whether the
// program is named by a path or looked for in PATH.
TEST(StartFailure, AMissingProgramThrowsNotFound) {
    const foundation::TempDir dir = foundation::TempDir::create();
    for (const std::string& program :
         {(dir.path() / "missing" / "skrim").string(), (dir.path() / "skrim").string(),
          std::string("process-test-no-such-program")}) {
        process::Command command(program);
        command.arg("x").stdin_bytes("ignored");
        for (bool spawn : {false, true}) {
            SCOPED_TRACE(program + (spawn ? ": spawn" : ": run"));
            try {
                if (spawn) {
                    command.spawn();
                } else {
                    command.run();
                }
                ADD_FAILURE() << "the start did not fail";
            } catch (const SystemError& error) {
                EXPECT_EQ(error.kind(), "NotFound") << error.description();
            }
        }
    }
}

}  // namespace
