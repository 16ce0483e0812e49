// The Windows backend's child: CreateProcessW with an explicit list of the handles it inherits,
// in a job object of its own (unless it stays in the caller's) so that a forced end takes every
// process it started too, with overlapped named pipes for its outputs and piped input.
#include <windows.h>

#include <atomic>

#include "child_backend.hpp"
#include "foundation/deadline.hpp"
#include "foundation/environment_variable.hpp"
#include "foundation/system_error.hpp"
#include "foundation/windows/wide_text.hpp"
#include "program_search.hpp"
#include "windows/command_line.hpp"
#include "windows/create_process.hpp"
#include "windows/unicode_environment.hpp"

namespace process {
namespace {

using foundation::OwnedHandle;

// The exit code of a child ended by force, as other process libraries give it.
constexpr UINT forced_exit_code = 1;

[[noreturn]] void throw_last_error() {
    throw foundation::SystemError::last();
}

class WindowsProcess final : public OsProcess {
  public:
    WindowsProcess(OwnedHandle process, OwnedHandle job, DWORD id) noexcept
        : process_(std::move(process)), job_(std::move(job)), id_(id) {}

    ProcessId id() const noexcept override { return id_; }

    bool wait_for_exit(std::optional<std::chrono::steady_clock::time_point> deadline) override {
        for (;;) {
            DWORD milliseconds = INFINITE;
            if (deadline) {
                const auto left = foundation::time_left(*deadline).count();
                milliseconds = static_cast<DWORD>(std::min<decltype(left)>(left, INFINITE - 1));
            }
            const DWORD waited = WaitForSingleObject(process_.get(), milliseconds);
            if (waited == WAIT_OBJECT_0) {
                return true;
            }
            if (waited == WAIT_FAILED) {
                throw_last_error();
            }
            // A wait of INFINITE - 1 ms ends before a deadline further off.
            if (!deadline || std::chrono::steady_clock::now() >= *deadline) {
                return false;
            }
        }
    }

    // The handles stay open until the child is released, so nothing is reused meanwhile.
    ExitStatus exit_status() override {
        DWORD code = 0;
        if (!GetExitCodeProcess(process_.get(), &code)) {
            throw_last_error();
        }
        return ExitStatus{static_cast<int>(code), 0, false};
    }

    // The whole job: the child and what it started. A child that has exited keeps its code.
    void kill() override {
        if (job_.valid() && TerminateJobObject(job_.get(), forced_exit_code)) {
            return;
        }
        if (!TerminateProcess(process_.get(), forced_exit_code)) {
            const DWORD error = GetLastError();
            // An exited process refuses to be ended again.
            if (WaitForSingleObject(process_.get(), 0) != WAIT_OBJECT_0) {
                throw foundation::SystemError(static_cast<int>(error));
            }
        }
    }

    // The job counts the processes still in it; the child, having exited, is not one of them.
    bool group_outlives_child() override {
        if (!job_.valid()) {
            return false;  // without one, nothing the child started can be reached
        }
        JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
        if (!QueryInformationJobObject(job_.get(), JobObjectBasicAccountingInformation, &accounting,
                                       sizeof accounting, nullptr)) {
            throw_last_error();
        }
        return accounting.ActiveProcesses > 0;
    }

  private:
    OwnedHandle process_;
    OwnedHandle job_;  // kills what is left in it when closed
    DWORD id_;
};

struct PipePair {
    OwnedHandle ours;    // overlapped, not inheritable
    OwnedHandle childs;  // synchronous, inheritable: only the handle list hands it on
};

// This process's start, in 100 ns units: with its id, what no other process shares.
unsigned long long process_start() {
    FILETIME created{};
    FILETIME exited{};
    FILETIME kernel{};
    FILETIME user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return (static_cast<unsigned long long>(created.dwHighDateTime) << 32U) | created.dwLowDateTime;
}

// Anonymous pipes cannot be overlapped: a named pipe of a name nobody else knows, refusing a
// second instance and remote clients. A pipe outlives the process that made it while another
// holds its other end, and a process id is given again at once (Wine does so): the name holds
// the process's start too, so a later process of the same id never meets it.
PipePair make_pipe_pair(bool child_reads) {
    static std::atomic<unsigned long> count{0};
    static const unsigned long long started = process_start();
    const std::wstring name = L"\\\\.\\pipe\\native_skrim." +
                              std::to_wstring(GetCurrentProcessId()) + L"." +
                              std::to_wstring(started) + L"." + std::to_wstring(++count);
    constexpr DWORD buffer_size = 65536;
    const DWORD direction = child_reads ? PIPE_ACCESS_OUTBOUND : PIPE_ACCESS_INBOUND;
    PipePair pair;
    pair.ours = OwnedHandle(CreateNamedPipeW(
        name.c_str(), direction | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
        buffer_size, buffer_size, 0, nullptr));
    if (!pair.ours.valid()) {
        throw_last_error();
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    pair.childs = OwnedHandle(
        CreateFileW(name.c_str(), child_reads ? GENERIC_READ : GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                    0, &inheritable, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!pair.childs.valid()) {
        throw_last_error();
    }
    return pair;
}

// The child's standard input when it is not piped: NUL, or an inheritable copy of ours.
OwnedHandle child_stdin(StdinMode mode) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (mode == StdinMode::null) {
        OwnedHandle null(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inheritable, OPEN_EXISTING, 0, nullptr));
        if (!null.valid()) {
            throw_last_error();
        }
        return null;
    }
    const HANDLE own = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE copy = nullptr;
    if (!foundation::is_valid_handle(own) ||
        !DuplicateHandle(GetCurrentProcess(), own, GetCurrentProcess(), &copy, 0, TRUE,
                         DUPLICATE_SAME_ACCESS)) {
        return {};  // none to inherit: the child has none either
    }
    return OwnedHandle(copy);
}

}  // namespace

StartedChild start_child(const Command& command, StdinMode stdin_mode) {
    PipePair input;
    OwnedHandle other_input;
    HANDLE stdin_handle = nullptr;
    if (stdin_mode == StdinMode::piped) {
        input = make_pipe_pair(true);
        stdin_handle = input.childs.get();
    } else {
        other_input = child_stdin(stdin_mode);
        stdin_handle = other_input.valid() ? other_input.get() : nullptr;
    }
    PipePair output = make_pipe_pair(false);
    PipePair error = make_pipe_pair(false);

    std::vector<std::wstring> args;
    for (const std::string& arg : command.args()) {
        args.push_back(foundation::windows::wide(arg));
    }
    std::wstring environment = environment_block(command);
    // Suspended until it is in its job, so that everything it starts is in the job too. One that
    // stays in the caller's job (a child is born in its parent's) has none of its own.
    const PROCESS_INFORMATION started = create_process(
        program_candidates(command.program(), foundation::environment_variable("PATH"),
                           windows_path_rules),
        command_line(foundation::windows::wide(command.program()), args), environment,
        {stdin_handle, output.childs.get(), error.childs.get()},
        command.own_group() ? CREATE_SUSPENDED : 0);
    OwnedHandle process(started.hProcess);
    const OwnedHandle thread(started.hThread);
    OwnedHandle job;
    if (command.own_group()) {
        job = make_job();
        if (job.valid() && !AssignProcessToJobObject(job.get(), process.get())) {
            job.close();
        }
        ResumeThread(thread.get());
    }
    return StartedChild{
        std::make_unique<WindowsProcess>(std::move(process), std::move(job), started.dwProcessId),
        make_pipe_drain(std::move(input.ours), std::move(output.ours), std::move(error.ours))};
}

int no_child_error() noexcept {
    return ERROR_INVALID_HANDLE;
}

ProcessId current_process_id() noexcept {
    return GetCurrentProcessId();
}

}  // namespace process
