// Windows cannot put another program in a running process's place. As the C runtime's exec
// functions do there, the program is started with this process's standard handles and
// environment, and this process waits for it and ends with its exit code; in a job of its own
// that ends it should this process be ended first, as the program ends with its process on
// POSIX.
#include "process/replace_current_process.hpp"

#include <windows.h>

#include "foundation/environment_variable.hpp"
#include "foundation/system_error.hpp"
#include "foundation/windows/wide_text.hpp"
#include "program_search.hpp"
#include "windows/command_line.hpp"
#include "windows/create_process.hpp"
#include "windows/unicode_environment.hpp"

namespace process {
namespace {

// An inheritable copy of a standard handle; empty when there is none to hand on.
foundation::OwnedHandle inheritable_copy(DWORD which) {
    const HANDLE own = GetStdHandle(which);
    HANDLE copy = nullptr;
    if (!foundation::is_valid_handle(own) ||
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return {};
    }
    return foundation::OwnedHandle(copy);
}

}  // namespace

void replace_current_process(const std::string& program, const std::vector<std::string>& args) {
    std::vector<std::wstring> wide_args;
    for (const std::string& arg : args) {
        wide_args.push_back(foundation::windows::wide(arg));
    }
    std::wstring environment = environment_block(Command(program));
    const foundation::OwnedHandle input = inheritable_copy(STD_INPUT_HANDLE);
    const foundation::OwnedHandle output = inheritable_copy(STD_OUTPUT_HANDLE);
    const foundation::OwnedHandle error = inheritable_copy(STD_ERROR_HANDLE);
    // Suspended until it is in its job, so that what it starts is in the job too.
    const PROCESS_INFORMATION started = create_process(
        program_candidates(program, foundation::environment_variable("PATH"), windows_path_rules),
        command_line(foundation::windows::wide(program), wide_args), environment,
        {input.get(), output.get(), error.get()}, CREATE_SUSPENDED);
    const foundation::OwnedHandle process(started.hProcess);
    const foundation::OwnedHandle thread(started.hThread);
    const foundation::OwnedHandle job = make_job();
    if (job.valid()) {
        AssignProcessToJobObject(job.get(), process.get());
    }
    ResumeThread(thread.get());
    DWORD code = 1;
    if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(process.get(), &code)) {
        code = 1;
    }
    ExitProcess(code);
}

}  // namespace process
