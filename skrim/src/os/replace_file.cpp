#include "foundation/write_all.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "testing_seams.hpp"

namespace skrim {

namespace {

testing_seam::BeforeReplace before_replace = nullptr;

}  // namespace

namespace testing_seam {

void set_before_replace(BeforeReplace call) {
    before_replace = call;
}

}  // namespace testing_seam

void replace_file_at(const TrustedDir& dir, const std::string& name, std::string_view data,
                     const std::filesystem::path& shown) {
    TemporaryFile temp = create_unique_at(dir, "." + name + ".", ".tmp", shown.parent_path());
    if (const Result<void> written = foundation::write_all(temp.handle(), data); !written) {
        throw_system_error("cannot write " + shown.string(), written.error());
    }
    temp.close();
    if (before_replace != nullptr) {
        before_replace(name);
    }
    // A move that replaces: a reader sees the old file or the new one.
    if (const Result<void> renamed = rename_at(dir, temp.name(), dir, name); !renamed) {
        throw_system_error("cannot replace " + shown.string(), renamed.error());
    }
    temp.keep();
}

}  // namespace skrim
