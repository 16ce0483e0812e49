/*
 * Builds the pointer array that exec-style calls take, ended by a null; the pointers borrow from
 * the strings, which must outlive it unchanged.
 */
#include "posix/spawn_process.hpp"

namespace process {

std::vector<char*> null_terminated(const std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (const std::string& s : strings) {
        pointers.push_back(const_cast<char*>(s.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace process
