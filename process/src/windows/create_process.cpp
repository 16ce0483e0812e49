/*
 * Starts a Windows process from a list of candidate paths and makes jobs to hold processes.
 * create_process collects the standard handles that are not null, has InheritedHandles wrap them
 * in an attribute list, and passes each candidate to start. There CreateProcessW or an injected
 * test error leaves its code in GetLastError, so both kinds of failure take the same retry and
 * selection path. Nothing here puts the new process into a job; that is left to the caller.
 */
#include "windows/create_process.hpp"

#include <atomic>
#include <optional>

#include "foundation/system_error.hpp"
#include "foundation/windows/wide_text.hpp"

namespace process {
namespace {

// The attribute list that limits what the child inherits to `handles`.
class InheritedHandles {
  public:
    // The first call only asks for the size and is expected to fail. The list keeps a pointer to
    // the handle array, not a copy, so handles_ must stay alive and unresized as long as the list
    // does.
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            throw foundation::SystemError::last();
        }
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            // The error is saved before the cleanup call can change it. A constructor that throws
            // runs no destructor, so the initialized list is deleted here.
            const DWORD error = GetLastError();
            DeleteProcThreadAttributeList(list_);
            throw foundation::SystemError(static_cast<int>(error));
        }
    }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() { DeleteProcThreadAttributeList(list_); }

    LPPROC_THREAD_ATTRIBUTE_LIST get() const noexcept { return list_; }

  private:
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

std::atomic<testing_seam::InjectStartFailure> inject_start_failure{nullptr};

// CreateProcessW, or the failure a test injects in its place.
bool start(const std::wstring& application, std::wstring& command_line, bool inherit, DWORD flags,
           std::wstring& environment, STARTUPINFOEXW& startup, PROCESS_INFORMATION& started) {
    if (const testing_seam::InjectStartFailure inject = inject_start_failure.load()) {
        if (const DWORD injected = inject(); injected != 0) {
            SetLastError(injected);
            return false;
        }
    }
    // CreateProcessW may write into the command line buffer, so it has to be mutable.
    return CreateProcessW(application.c_str(), command_line.data(), nullptr, nullptr,
                          inherit ? TRUE : FALSE,
                          CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT | flags,
                          environment.data(), nullptr, &startup.StartupInfo, &started) != 0;
}

bool not_found(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_INVALID_NAME || error == ERROR_DIRECTORY;
}

}  // namespace

PROCESS_INFORMATION create_process(const std::vector<std::string>& candidates,
                                   std::wstring command_line, std::wstring& environment,
                                   const StandardHandles& streams, DWORD flags) {
    std::vector<HANDLE> inherited;
    for (const HANDLE handle : {streams.input, streams.output, streams.error}) {
        if (handle != nullptr) {
            inherited.push_back(handle);
        }
    }
    // An empty list is refused: with no handle to hand on, none is inherited.
    std::optional<InheritedHandles> attributes;
    STARTUPINFOEXW startup{};
    // The size of the extended structure, which EXTENDED_STARTUPINFO_PRESENT requires; the size of
    // the plain one would not match that flag.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = streams.input;
    startup.StartupInfo.hStdOutput = streams.output;
    startup.StartupInfo.hStdError = streams.error;
    if (!inherited.empty()) {
        startup.lpAttributeList = attributes.emplace(inherited).get();
    }

    // Starting from a "not found" code makes an empty candidate list throw ERROR_FILE_NOT_FOUND.
    // The first other failure replaces it and then stays: path not found, access denied, file not
    // found ends in access denied.
    DWORD telling = ERROR_FILE_NOT_FOUND;
    for (const std::string& candidate : candidates) {
        const std::wstring application = foundation::windows::wide(candidate);
        for (int tried = 1;; ++tried) {
            PROCESS_INFORMATION started{};
            if (start(application, command_line, attributes.has_value(), flags, environment,
                      startup, started)) {
                // Both the process and the thread handle pass to the caller, who must close them.
                return started;
            }
            const DWORD error = GetLastError();
            // The pauses grow by 10 ms: 10, 20, 30 and 40, so 100 ms at most for one candidate.
            // The fifth failure falls through and is judged like any other.
            if (error == ERROR_INTERNAL_ERROR && tried < internal_error_tries) {
                Sleep(static_cast<DWORD>(10 * tried));
                continue;
            }
            if (!not_found(error) && not_found(telling)) {
                telling = error;
            }
            break;
        }
    }
    throw foundation::SystemError(static_cast<int>(telling));
}

namespace testing_seam {

void set_inject_start_failure(InjectStartFailure call) {
    inject_start_failure.store(call);
}

}  // namespace testing_seam

foundation::OwnedHandle make_job() {
    foundation::OwnedHandle job(CreateJobObjectW(nullptr, nullptr));
    if (!job.valid()) {
        return job;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
    // Without its limits the job would not end its processes on close, so an empty handle is
    // returned instead of a job that lacks them.
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
        return {};
    }
    return job;
}

}  // namespace process
