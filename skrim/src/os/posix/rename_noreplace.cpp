#include "os/posix/no_replace_move.hpp"

namespace skrim {

RenameNoReplace system_rename_noreplace() {
    return nullptr;  // POSIX has none: a link and an unlink serve
}

}  // namespace skrim
