#pragma once

#include <cstddef>
#include <string>

#include "skrim/os/trusted_dir.hpp"

namespace skrim {

// Where removed perches go: <skrimery>/.trash. A perch moved there is out of the tree at once, by
// a rename; giving back what it held costs the file system far more (every block freed, a discard
// each on some disks), so that comes after, in empty_trash. A trash that a kill or a crash left
// behind is emptied by the next removal that empties it: nothing there is ever needed again.
inline constexpr char trash_name[] = ".trash";

// Up to this many entries the trash is emptied by the command itself; more are freed in a process
// of their own, which the command does not wait for.
inline constexpr std::size_t emptied_at_once = 16;

// Moves the perch directory `id` of `skrimery` into the trash, making the trash when missing.
// False when it cannot be moved (the trash cannot be had or trusted, or the rename fails): it is
// then where it was, for the caller to remove in place.
bool move_to_trash(const TrustedDir& skrimery, const std::string& id);

// Frees everything in the trash: here when it holds at most emptied_at_once entries, otherwise in
// a detached process (its standard streams /dev/null), so a command over thousands of perches
// costs little more than a look at each. What fails is reported on stderr and left for the next
// time. To be called holding no lock: the detached process keeps this one's descriptors.
void empty_trash(const TrustedDir& skrimery);

}  // namespace skrim
