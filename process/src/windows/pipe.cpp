#include "process/pipe.hpp"

#include <windows.h>

#include "foundation/system_error.hpp"

namespace process {

Pipe make_pipe() {
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    // Not inheritable: a child gets only the handles its start lists.
    if (!CreatePipe(&read_end, &write_end, nullptr, 0)) {
        throw foundation::SystemError::last();
    }
    return Pipe{foundation::OwnedHandle(read_end), foundation::OwnedHandle(write_end)};
}

}  // namespace process
