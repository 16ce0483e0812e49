#pragma once

#include <chrono>
#include <cstdint>

#include "skrim/perch.hpp"

namespace skrim {

// A file a writer is still busy with is never that old: writers hold the perch lock while they
// write, and this margin also covers a writer that does not.
inline constexpr std::chrono::seconds leftover_age{3600};

// Removes what killed writers left in a perch, each entry only when its last change is at least
// leftover_age (in whole seconds) before `now_ns`, the wall clock in nanoseconds since the epoch:
// in the perch directory the temporary files of senders (.incoming-*) and of replaced files
// (.*.tmp), in the inbox every entry that is not a message file. Message files, handing-* and
// rejected-* files are never touched. To be called under the perch lock held exclusively. Throws
// SkrimError when a directory cannot be listed or an entry cannot be removed.
void remove_leftovers(const Perch& perch, std::int64_t now_ns);

// Removes the lock files of perches that do not exist, each only while holding it exclusively
// and only when nobody else holds it, so no holder or waiter is ever cut off. Throws SkrimError.
void remove_unused_locks(Skrimery& skrimery);

}  // namespace skrim
