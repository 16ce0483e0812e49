// A registration is two files, the record and the pid namespace its owner lives in; a setup cut
// short between them must never leave a record read as living in another's namespace.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/files.hpp"
#include "foundation/temp_dir.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/processes.hpp"
#include "skrim/perch.hpp"
#include "testing_seams.hpp"

namespace skrim {
namespace {

struct Ended {};

// While it lives, the `at`-th replacement of a file ends the work there, as a kill would.
class EndsAtReplacement {
  public:
    explicit EndsAtReplacement(int at) {
        countdown = at;
        testing_seam::set_before_replace([](const std::string&) {
            if (--countdown == 0) {
                throw Ended{};
            }
        });
    }
    ~EndsAtReplacement() { testing_seam::set_before_replace(nullptr); }
    EndsAtReplacement(const EndsAtReplacement&) = delete;
    EndsAtReplacement& operator=(const EndsAtReplacement&) = delete;

  private:
    static inline int countdown = 0;
};

// No process has this id: it is above the largest pid_max Linux allows.
constexpr long long dead_pid = 99999999;

// The perch `hub` registered from another pid namespace: its owner's pid names nobody here, and
// proves nothing, so the perch stays in use. A setup from here is then cut short at each of its
// replacements: whatever it left, the old record is never read as one of this namespace (its
// owner would pass for gone, and the perch for offline, to be removed with its messages).
TEST(Registration, ASetupCutShortNeverPairsARecordWithAnotherNamespace) {
    if (!own_pid_namespace()) {
        GTEST_SKIP() << "no pid namespaces here";
    }
    foundation::TempDir directory = foundation::TempDir::create();
    DataDir data(directory.path() / ".kiv");
    const PerchRecord elsewhere{"hub", dead_pid, "listen", "2026-01-01T00:00:00Z", "", "listener"};
    const PerchRecord here{"hub",     current_process_id(), "listen", "2026-01-02T00:00:00Z", "",
                           "listener"};
    for (int at = 1;; ++at) {
        SCOPED_TRACE("cut short at replacement " + std::to_string(at));
        register_perch(data, elsewhere);
        // As a skrim of another namespace left it (one without the record in its note, too).
        foundation::write_file(data.perch("hub") / "owner-pid-namespace", "pid:[1]");
        bool ended = false;
        try {
            EndsAtReplacement ends(at);
            register_perch(data, here);
        } catch (const Ended&) {
            ended = true;
        }
        std::optional<Skrimery> skrimery = Skrimery::open(data, false);
        ASSERT_TRUE(skrimery.has_value());
        std::optional<Perch> perch = open_perch(*skrimery, "hub");
        ASSERT_TRUE(perch.has_value());
        const std::optional<PerchRecord> record = read_record(*perch);
        ASSERT_TRUE(record.has_value());
        EXPECT_TRUE(is_online(*skrimery, *perch))
            << "the record of pid " << record->pid << " was judged from here";
        if (!ended) {
            EXPECT_EQ(*record, here);
            break;
        }
    }
}

}  // namespace
}  // namespace skrim
