#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "process/command.hpp"
#include "test_homes.hpp"

namespace skrim_test {

// A private home for one test, laid out as the suite's (test_homes): HOME, USERPROFILE and
// KIV_HOME of every skrim it starts point into it, and SKRIM_SESSION_ID is removed unless a test
// sets it. Deleted with its content.
class TempHome {
  public:
    // `skrim` is the executable the invocations start.
    explicit TempHome(std::string skrim);

    const std::filesystem::path& path() const { return directory_.path(); }
    std::filesystem::path kiv() const { return test_homes::data_dir(path()); }
    std::filesystem::path perch(const std::string& id) const {
        return test_homes::perch_dir(path(), id);
    }

    // skrim with `args`, reading `stdin_bytes` (end of file after them).
    process::Command skrim(const std::vector<std::string>& args,
                           std::string stdin_bytes = {}) const;

    // A perch written by hand: inbox/, empty ready and the given info.json (a perch_record).
    void write_perch(const std::string& id, const std::string& record) const {
        test_homes::write_perch(path(), id, record);
    }
    // Private, as skrim keeps its own files: directories 0700, files 0600, whatever the umask.
    void write_file(const std::filesystem::path& relative, const std::string& content) const {
        test_homes::write_private_file(path(), relative, content);
    }

  private:
    std::string skrim_;
    foundation::TempDir directory_;
};

using foundation::read_file;
using test_homes::perch_record;
// Entries of a directory, sorted; empty when missing.
std::vector<std::string> list_dir(const std::filesystem::path& dir);

}  // namespace skrim_test
