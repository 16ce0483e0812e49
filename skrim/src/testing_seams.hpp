#pragma once

// For tests only: where they may end a command's work part way, as a kill or another command
// would, or make its output fail. nullptr restores each to doing nothing (the output: the real
// write).

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/result.hpp"
#include "skrim/os/native_handle.hpp"

namespace skrim::testing_seam {

// Called once a message is in the inbox, before its sender records the inbox's new stamp
// (spool_message): tests end a send there.
using OnPlaced = void (*)();
void set_on_placed(OnPlaced call);

// The write of the hand-over text (foundation::write_all, telling how much went out). Tests make
// it fail part way, with another writer's bytes in between.
using OutputWrite = foundation::Result<void> (*)(NativeHandle out, std::string_view bytes,
                                                 std::size_t& written);
void set_output_write(OutputWrite call);

// Called with the file's name before replace_file_at puts a new file in place: tests end the
// process's work there.
using BeforeReplace = void (*)(const std::string& name);
void set_before_replace(BeforeReplace call);

// Called with the id of each perch for_each_perch opened, before it is visited: tests stop the
// perch there, as another command may meanwhile.
using BeforeVisit = void (*)(const std::string& id);
void set_before_visit(BeforeVisit call);

}  // namespace skrim::testing_seam
