#pragma once

#include <string>

// The texts of a report that differ between POSIX and Windows: how the program prints a skrim's
// end and a start that failed. Each platform's file (posix/, windows/) holds its forms; every
// other byte of a report is the same everywhere.
namespace fault_injection {

// A skrim that exited with the code: "exit status: 1", "exit code: 1".
std::string exited_status(int code);

// A skrim the fake killed (its `killed` action): its status, and the code an exit-code check
// reads, -1 where there is none.
std::string killed_status();
int killed_code();

// Why a program that is not there cannot be started, as the report's system error gives it.
std::string not_found_error();

}  // namespace fault_injection
