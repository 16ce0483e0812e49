// A file system that gives every file one fixed mode (vfat and exfat mounted with a umask show
// 0755, CIFS and WSL's Windows drives 0777) keeps no lock file private, whatever skrim asks.
// None can be mounted here, so the seam below makes every file examined show that mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "foundation/temp_dir.hpp"
#include "os/posix/testing_seams.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/file_lock.hpp"
#include "skrim/perch.hpp"

namespace skrim {
namespace {

// Thrown by the seam once files were examined more often than any command needs: the work under
// test would go on without end.
struct Endless {};

// While it lives, every file and directory shows the mode `mode`.
class FixedMode {
  public:
    explicit FixedMode(std::uint32_t fixed) {
        mode = fixed;
        examined = 0;
        testing_seam::set_shown_info([](FileInfo& info) {
            if (++examined > 10'000) {
                throw Endless{};
            }
            info.permissions = mode;
        });
    }
    ~FixedMode() { testing_seam::set_shown_info(nullptr); }
    FixedMode(const FixedMode&) = delete;
    FixedMode& operator=(const FixedMode&) = delete;

  private:
    static inline std::uint32_t mode = 0;
    static inline int examined = 0;
};

// The names in `dir` that something was set aside as.
std::size_t set_aside_count(const std::filesystem::path& dir) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        count += entry.path().filename().string().rfind(set_aside_prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

// Before, each lock file was set aside and made again with the same mode for ever: setup never
// ended, writing thousands of lines a second.
TEST(FixedModes, ALockIsSetAsideAtMostOnceThenRefusedNamingTheMode) {
    struct Work {
        const char* what;
        std::filesystem::path locks;  // where the lock files are, below the data directory
        std::function<void(const std::filesystem::path& data)> run;
    };
    const Work works[] = {
        {"setup", "skrimery/.locks",
         [](const std::filesystem::path& data) {
             register_perch(DataDir(data), new_registration("hub"));
         }},
        {"a lock waited for", ".",
         [](const std::filesystem::path& data) {
             FileLock(*TrustedDir::open(data, false), "hub.lock", FileLock::Mode::exclusive);
         }},
        {"a lock tried", ".",
         [](const std::filesystem::path& data) {
             static_cast<void>(FileLock::try_create(*TrustedDir::open(data, false), "hub.poll",
                                                    FileLock::Mode::shared));
         }},
    };
    struct Fixed {
        std::uint32_t mode;
        const char* shown;
    };
    for (const Fixed fixed_mode : {Fixed{0755, "0755"}, Fixed{0777, "0777"}}) {
        for (const Work& work : works) {
            SCOPED_TRACE(std::string(work.what) + ", mode " + fixed_mode.shown);
            foundation::TempDir directory = foundation::TempDir::create();
            const std::filesystem::path& data = directory.path();
            std::string refusal;
            try {
                FixedMode fixed(fixed_mode.mode);
                work.run(data);
            } catch (const SkrimError& error) {
                refusal = error.what();
            } catch (const Endless&) {
                ADD_FAILURE() << "set aside without end";
            }
            EXPECT_NE(refusal.find(std::string("(mode ") + fixed_mode.shown +
                                   ") though it was made anew"),
                      std::string::npos)
                << refusal;
            EXPECT_NE(refusal.find("fixed mode"), std::string::npos) << refusal;
            EXPECT_LE(set_aside_count(data / work.locks), 1u);
        }
    }
}

}  // namespace
}  // namespace skrim
