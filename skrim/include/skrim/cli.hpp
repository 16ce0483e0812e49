#pragma once

namespace skrim {

// Parses the command line, runs the chosen command and returns the exit code: 0 success,
// 1 failure, 2 usage error (with "Usage:" text on stderr). --help and --version go to stdout.
int run_cli(int argc, char** argv);

}  // namespace skrim
