/*
 * Checks that a program that cannot be executed makes run() and spawn() throw a SystemError in the
 * parent. Each case builds its program path inside a temporary directory of the fixture and names
 * the errno and the kind expected in the error's description. A separate test compares the whole
 * description for a path that does not exist.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "foundation/files.hpp"
#include "foundation/system_error.hpp"
#include "foundation/temp_dir.hpp"
#include "process/command.hpp"

namespace {

using foundation::SystemError;

struct StartFailureCase {
    const char* name;
    // A function instead of a string, because the path depends on a directory that exists only
    // once the fixture has been built.
    std::string (*program)(const foundation::TempDir& dir);
    int code;
    const char* kind;
};

class StartFailureTest : public testing::TestWithParam<StartFailureCase> {
  protected:
    foundation::TempDir dir_ = foundation::TempDir::create();
};

// The start itself fails with the error of the exec, not a child that exits with 127.
TEST_P(StartFailureTest, RunAndSpawnThrowTheSystemError) {
    const StartFailureCase& c = GetParam();
    process::Command command(c.program(dir_));
    command.arg("x").stdin_bytes("ignored");
    // One Command serves both passes, so a failed run() must leave it fit for spawn().
    for (bool spawn : {false, true}) {
        SCOPED_TRACE(spawn ? "spawn" : "run");
        try {
            if (spawn) {
                command.spawn();
            } else {
                command.run();
            }
            // Reached only when nothing was thrown; it records the failure without returning, so
            // the other way of starting is still tried.
            ADD_FAILURE() << "the start did not fail";
        } catch (const SystemError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_NE(error.description().find(std::string("kind: ") + c.kind), std::string::npos)
                << error.description();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartFailureTest,
    testing::Values(StartFailureCase{"NotExecutable",
                                     [](const foundation::TempDir& dir) {
                                         // No chmod follows: the case counts on the file having no
                                         // execute bit, so that exec gives EACCES before its
                                         // content matters.
                                         foundation::write_file(dir.path() / "plain",
                                                                "#!/bin/sh\nexit 0\n");
                                         return (dir.path() / "plain").string();
                                     },
                                     EACCES, "PermissionDenied"},
                    StartFailureCase{
                        "Directory",
                        [](const foundation::TempDir& dir) { return dir.path().string(); }, EACCES,
                        "PermissionDenied"}),
    [](const testing::TestParamInfo<StartFailureCase>& info) {
        // Becomes the last part of the test's name, so each name must be unique and made of
        // letters and digits.
        return std::string(info.param.name);
    });

TEST(PosixStartFailure, MissingExecutableDescribesTheError) {
    try {
        process::Command("/nonexistent-process-test/skrim").run();
        FAIL() << "the start did not fail";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.description(),
                  R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");
    }
}

}  // namespace
