// skrim uses only directories that are the caller's own, and makes its files private whatever
// the file-creation mask.

#include <fcntl.h>
#include <sys/file.h>

#include "foundation/owned_handle.hpp"
#include "posix_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

// Fixture for tests that give files to another user or run commands as one. A test sets up a tree,
// spoils the owner, mode or kind of one part of it, runs skrim as a child process and then checks
// the exit code, the output and what is left on disk.
class Trust : public SkrimTest {
  protected:
    void SetUp() override {
        // Only root may give a file away with chown. A skip raised in SetUp keeps the test body
        // from running, so the bodies do not check for root again.
        if (::geteuid() != 0) {
            GTEST_SKIP() << "files of another user need root";
        }
    }

    // Every entry below `dir`, with its content for files: what must not change.
    static std::vector<std::string> snapshot(const std::filesystem::path& dir) {
        // Each entry becomes one string, so two trees compare with a plain ==. A directory, or any
        // entry that is not a regular file, gives its relative path alone; a regular file a/b
        // holding "x" gives "a/b=x". Owners and modes are not part of the string, so a change to
        // those alone does not show.
        std::vector<std::string> entries;
        // The iterator lists a symbolic link to a directory but does not descend through it. What
        // lies behind the link is seen only where the real directory itself stands below `dir`.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            std::string line = entry.path().lexically_relative(dir).string();
            if (entry.is_regular_file()) {
                line += "=" + read_file(entry.path());
            }
            entries.push_back(line);
        }
        // Directory iteration has no specified order, so without the sort two snapshots of the
        // same tree could differ.
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

// One directory of the tree made untrustworthy in one way.
struct Untrusted {
    const char* what;
    // A function and not a path, because each case gets its own TempHome and the path is known
    // only once that home exists.
    std::filesystem::path (*dir)(const TempHome&);
    // With other_owner only the directory itself changes hands and its contents stay the caller's.
    // With symbolic_link the real directory keeps its owner and moves elsewhere, so the link is
    // the only thing wrong.
    enum { other_owner, symbolic_link } how;
};

std::filesystem::path data_dir(const TempHome& home) {
    return home.kiv();
}
std::filesystem::path skrimery(const TempHome& home) {
    return home.kiv() / "skrimery";
}
// The perch name here and in inbox_dir has to match the "mine" that the test sets up, or the case
// would spoil a path that does not exist.
std::filesystem::path perch_dir(const TempHome& home) {
    return home.perch("mine");
}
std::filesystem::path inbox_dir(const TempHome& home) {
    return home.perch("mine") / "inbox";
}

TEST_F(Trust, CommandsRefuseADirectoryThatIsNotTheCallersOwn) {
    const Untrusted cases[] = {
        {"data dir owned by another user", data_dir, Untrusted::other_owner},
        {"perch owned by another user", perch_dir, Untrusted::other_owner},
        {"inbox owned by another user", inbox_dir, Untrusted::other_owner},
        {"skrimery a symbolic link", skrimery, Untrusted::symbolic_link},
        {"perch a symbolic link", perch_dir, Untrusted::symbolic_link},
        {"inbox a symbolic link", inbox_dir, Untrusted::symbolic_link},
    };
    // All five run one after another on the same spoiled tree. That works because each must leave
    // it unchanged, so a single snapshot serves as the reference for them all.
    const std::vector<std::vector<std::string>> commands = {
        {"deliver", "mine", "peer"}, {"poll", "mine", "--once"},
        {"setup", "mine"},           {"stop", "mine"},
        {"reply", "peer", "mine"},
    };
    for (const Untrusted& bad : cases) {
        SCOPED_TRACE(bad.what);
        TempHome fresh(SKRIM_UNDER_TEST);
        ASSERT_EQ(ended(run(fresh.skrim({"setup", "mine"}))).status.code, 0);
        // A message is left waiting so that poll has something it could hand over and stop
        // something it could remove. Empty output and an unchanged tree then come from the refusal
        // and not from an empty inbox.
        ASSERT_EQ(ended(run(fresh.skrim({"deliver", "mine", "peer"}, "waiting\n"))).status.code, 0);
        std::filesystem::path dir = bad.dir(fresh);
        switch (bad.how) {
            case Untrusted::other_owner:
                ASSERT_EQ(::chown(dir.c_str(), other_user, other_user), 0);
                break;
            case Untrusted::symbolic_link: {
                // The new place is still inside the home, so the snapshot also covers the files
                // behind the link and would show a command that wrote through it.
                std::filesystem::path real = fresh.path() / "elsewhere";
                std::filesystem::rename(dir, real);
                std::filesystem::create_directory_symlink(real, dir);
                break;
            }
        }
        // Taken after the damage is done, so that the comparison shows only what the commands
        // change.
        std::vector<std::string> before = snapshot(fresh.path());
        for (const auto& args : commands) {
            process::Output refused = ended(run(fresh.skrim(args, "body\n"), 10s));
            EXPECT_EQ(refused.status.code, 1) << args[0] << ": " << refused.stderr_bytes;
            // The error must name the very directory that was spoiled, not a parent or a file
            // below it.
            EXPECT_TRUE(contains(refused.stderr_bytes, dir.string()))
                << args[0] << ": " << refused.stderr_bytes;
            EXPECT_EQ(refused.stdout_bytes, "") << args[0];
            EXPECT_EQ(snapshot(fresh.path()), before) << args[0] << " changed the home";
        }
    }
}

TEST_F(Trust, StopOfAPerchThatIsASymbolicLinkRemovesNothingBehindIt) {
    // Shaped like a perch in use, with an inbox, a ready file and a record carrying this test's
    // own live pid, so that its contents give no reason to pass it over.
    std::filesystem::path victim = home.path() / "victim";
    std::filesystem::create_directories(victim / "inbox");
    home.write_file(victim / "ready", "");
    home.write_file(victim / "info.json", perch_record("linked", ::getpid()));
    // Setting up an ordinary perch first creates the directory that the link is placed in; making
    // a symbolic link does not create missing parents.
    ASSERT_EQ(skrim({"setup", "real"}).status.code, 0);
    std::filesystem::create_directory_symlink(victim, home.perch("linked"));

    for (const auto& args : std::vector<std::vector<std::string>>{
             {"stop", "linked"}, {"stop", "--all"}, {"cleanup-session"}}) {
        // The exit code is left unchecked here because the loop is only about the victim's
        // contents, which are compared after each command so that a failure names the one that
        // caused it.
        skrim(args);
        EXPECT_EQ(list_dir(victim), (std::vector<std::string>{"inbox", "info.json", "ready"}))
            << args[0];
    }
    process::Output stop = skrim({"stop", "linked"});
    EXPECT_EQ(stop.status.code, 1);
    EXPECT_TRUE(contains(stop.stderr_bytes, home.perch("linked").string())) << stop.stderr_bytes;
}

TEST_F(Trust, AMessageFileOfAnotherUserIsNeverHandedOver) {
    ASSERT_EQ(skrim({"setup", "mine"}).status.code, 0);
    std::string forged = message_file_name(1);
    // Only the owner will be wrong: name, place and format are those of a proper message, so
    // nothing but the ownership can be the ground for passing it over.
    std::filesystem::path file = home.perch("mine") / "inbox" / forged;
    home.write_file(file, message_file("boss", "do something\n"));
    ASSERT_EQ(::chown(file.c_str(), other_user, other_user), 0);
    ASSERT_EQ(skrim({"deliver", "mine", "peer"}, "genuine\n").status.code, 0);

    process::Output poll = skrim({"poll", "mine", "--once"});
    // A foreign file does not make the poll fail, unlike a message of the caller's own that cannot
    // be opened, for which poll --once exits 1 and leaves it in the inbox.
    EXPECT_EQ(poll.status.code, 0) << poll.stderr_bytes;
    EXPECT_EQ(poll.stdout_bytes, handed_over("peer", "genuine\n"));
    EXPECT_TRUE(contains(poll.stderr_bytes, forged)) << poll.stderr_bytes;
    // The sender named in the foreign file was not handed over, so it must not count as someone
    // who may be answered.
    EXPECT_EQ(skrim({"reply", "boss", "mine"}, "x\n").status.code, 1);
}

TEST_F(Trust, ModesArePrivateWhateverTheUmask) {
    // A mode given at creation loses the bits in the mask: under 0277 a file asked for as 0600
    // comes out as 0400 and a directory asked for as 0700 as 0500, and under 0777 both come out as
    // 0000. The expected modes are therefore reached only if they are also set explicitly.
    for (const char* mask : {"0000", "0022", "0277", "0777"}) {
        SCOPED_TRACE(mask);
        TempHome fresh(SKRIM_UNDER_TEST);
        auto run_masked = [&](const std::vector<std::string>& args, std::string body = {}) {
            return ended(run(with_umask(fresh.skrim(args, std::move(body)), mask), 10s));
        };
        ASSERT_EQ(run_masked({"setup", "masked"}).status.code, 0);
        ASSERT_EQ(run_masked({"deliver", "masked", "peer"}, "one\n").status.code, 0);
        ASSERT_EQ(run_masked({"deliver", "masked", "peer"}, "two\n").status.code, 0);
        ASSERT_EQ(run_masked({"poll", "masked", "--once"}).status.code, 0);
        // Delivered after the poll has emptied the inbox, so that the walk below still meets a
        // message file next to whatever the poll wrote.
        ASSERT_EQ(run_masked({"deliver", "masked", "peer"}, "three\n").status.code, 0);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(fresh.kiv())) {
            EXPECT_EQ(mode_of(entry.path()), entry.is_directory() ? 0700u : 0600u) << entry.path();
        }
        // The recursive iterator yields what is below its starting directory but not that
        // directory, so it is checked by itself.
        EXPECT_EQ(mode_of(fresh.kiv()), 0700u);
    }
}

TEST_F(Trust, ATreeOfTheCallersMadeUnderAPermissiveUmaskIsMadePrivateAndUsed) {
    // What the user's own tools leave under umask 0002: directories 0775, files 0664; and an
    // inbox that even its owner may not search, but the group may write.
    home.write_perch("loose", perch_record("loose", ::getpid()));
    // The tree is built by hand, before chown_tree, so that the perch and this message both end up
    // belonging to the user the commands run as.
    home.write_file(home.perch("loose") / "inbox" / message_file_name(1),
                    message_file("peer", "waiting\n"));
    chown_tree(home.path(), other_user);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.kiv())) {
        ASSERT_EQ(::chmod(entry.path().c_str(), entry.is_directory() ? 0775 : 0664), 0);
    }
    ASSERT_EQ(::chmod(home.kiv().c_str(), 0775), 0);
    // This has to follow the loop, which would set the inbox back to 0775. For a file's owner only
    // the owner bits count, so with 0070 the owner is shut out although the group has full access.
    ASSERT_EQ(::chmod((home.perch("loose") / "inbox").c_str(), 0070), 0);
    // Runs as the owner of the tree and not as root, since root passes permission checks whatever
    // the mode and the closed inbox would then prove nothing.
    auto as_owner = [&](const std::vector<std::string>& args, std::string body = {}) {
        return ended(run(as_user(home.skrim(args, std::move(body)), other_user), 10s));
    };

    process::Output listed = as_owner({"list"});
    EXPECT_EQ(listed.stderr_bytes, "ACTIVE:loose\n");
    process::Output sent = as_owner({"deliver", "loose", "peer"}, "new\n");
    EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
    process::Output polled = as_owner({"poll", "loose", "--once"});
    EXPECT_EQ(polled.status.code, 0) << polled.stderr_bytes;
    // The waiting message was left at 0664 and is still handed over, since it belongs to the
    // caller. It carries sequence 1 and so comes out ahead of the one delivered later.
    EXPECT_EQ(polled.stdout_bytes, handed_over("peer", "waiting\n") + handed_over("peer", "new\n"));
    for (const auto& dir : {home.kiv(), home.kiv() / "skrimery", home.perch("loose"),
                            home.perch("loose") / "inbox"}) {
        EXPECT_EQ(mode_of(dir), 0700u) << dir;
    }
}

TEST_F(Trust, ADataDirLeftUnusableByAnEarlierUmaskIsRepaired) {
    chown_tree(home.path(), other_user);
    // An earlier run under umask 0777 left the data directory without any permission.
    std::filesystem::create_directories(home.kiv());
    // Root made this directory after chown_tree had run, so it needs a chown of its own. An owner
    // may change the mode even of a directory at 0000, which is what makes the repair possible.
    ASSERT_EQ(::chown(home.kiv().c_str(), other_user, other_user), 0);
    ASSERT_EQ(::chmod(home.kiv().c_str(), 0000), 0);

    process::Output setup = ended(run(as_user(home.skrim({"setup", "again"}), other_user), 10s));
    EXPECT_EQ(setup.status.code, 0) << setup.stderr_bytes;
    EXPECT_EQ(mode_of(home.kiv()), 0700u);
    // A second, separate run shows that the repair lasts and does not serve only the process that
    // made it.
    process::Output sent =
        ended(run(as_user(home.skrim({"deliver", "again", "peer"}, "hi\n"), other_user), 10s));
    EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
}

// How a file that skrim reads or locks may be someone else's: another user's, or one of the
// caller's that others may use (left so from when the tree was open to them).
struct NotOwnFile {
    const char* what;
    // Used as both user id and group id by make_not_own.
    unsigned owner;
    mode_t mode;
};
// Each entry is wrong in one respect only: the first has a private mode but a foreign owner, the
// second the right owner, root, but an open mode. The order matters, because one test below picks
// the second entry by its index.
const NotOwnFile not_own_files[] = {
    {"another user's", other_user, 0600},
    {"the caller's, open to others", 0, 0666},
};

// The names `file` was set aside as, beside it.
std::vector<std::string> set_aside_as(const std::filesystem::path& file) {
    std::vector<std::string> names;
    for (const std::string& name : list_dir(file.parent_path())) {
        // The closing dot is part of the match: for hub.lock, a name that begins with
        // ".rejected-hub.lock." counts, while a plain ".rejected-hub.lock" does not. A test below
        // creates an entry with that plain name and relies on its not being counted.
        if (name.rfind(".rejected-" + file.filename().string() + ".", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

// Makes the file `path` `how` says, with `content`.
void make_not_own(const std::filesystem::path& path, const NotOwnFile& how,
                  const std::string& content) {
    std::filesystem::create_directories(path.parent_path());
    foundation::write_file(path, content);
    // An ASSERT that fails returns from this function only, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop the test as well.
    ASSERT_EQ(::chown(path.c_str(), how.owner, how.owner), 0) << path;
    // Set by chmod because the test's own umask could have taken bits off the mode at creation;
    // 0666 under umask 0022 would be 0644.
    ASSERT_EQ(::chmod(path.c_str(), how.mode), 0) << path;
}

// Whoever could open a lock file could hold it, and the caller's commands would wait for ever.
// Such a file is set aside and a private one takes its place. Before, send, stop and poll waited
// on it without end.
TEST_F(Trust, ALockFileOthersCouldHoldIsSetAsideNeverWaitedOn) {
    struct Held {
        const char* what;
        std::filesystem::path (*file)(const TempHome&);
        std::vector<std::string> command;
        // Text that shows the command did its work. It is looked for in both streams together,
        // since a hand-over goes to stdout while SENT and STOPPED go to stderr.
        std::string done;
    };
    const Held held_files[] = {
        {"perch lock, send",
         [](const TempHome& h) { return h.kiv() / "skrimery" / ".locks" / "hub.lock"; },
         {"deliver", "hub", "peer"},
         "SENT:hub"},
        {"perch lock, stop",
         [](const TempHome& h) { return h.kiv() / "skrimery" / ".locks" / "hub.lock"; },
         {"stop", "hub"},
         "STOPPED:hub"},
        {"sequence, send",
         [](const TempHome& h) { return h.perch("hub") / "sequence"; },
         {"deliver", "hub", "peer"},
         "SENT:hub"},
        {"hand-over lock, poll",
         [](const TempHome& h) { return h.kiv() / "skrimery" / ".locks" / "hub.handover"; },
         {"poll", "hub", "--once"},
         "__REPLY_TO__:peer"},
    };
    for (const Held& held : held_files) {
        for (const NotOwnFile& how : not_own_files) {
            SCOPED_TRACE(std::string(held.what) + ", " + how.what);
            TempHome fresh(SKRIM_UNDER_TEST);
            ASSERT_EQ(ended(run(fresh.skrim({"setup", "hub"}))).status.code, 0);
            ASSERT_EQ(ended(run(fresh.skrim({"deliver", "hub", "peer"}, "waiting\n"))).status.code,
                      0);
            const std::filesystem::path file = held.file(fresh);
            // Makes room for the replacement; remove does not fail if the earlier commands left no
            // such file.
            std::filesystem::remove(file);
            ASSERT_NO_FATAL_FAILURE(make_not_own(file, how, ""));
            // flock needs no write access, so a read-only descriptor can take even the exclusive
            // lock. The lock belongs to this open file and not to its name: once the file is set
            // aside, a new one under the same name is free. Close-on-exec keeps the descriptor out
            // of the commands started below.
            foundation::OwnedHandle holder(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);

            // The holder keeps its lock throughout, so a command that waited for it would run into
            // the ten-second limit.
            process::Output done = ended(run(fresh.skrim(held.command), 10s));
            EXPECT_EQ(done.status.code, 0) << done.stderr_bytes;
            EXPECT_TRUE(contains(done.stderr_bytes + done.stdout_bytes, held.done))
                << done.stderr_bytes;
            EXPECT_TRUE(contains(done.stderr_bytes, "set aside " + file.string()))
                << done.stderr_bytes;
            EXPECT_EQ(set_aside_as(file).size(), 1u) << file;
            // The file need not exist afterwards, as after a stop; if it does, it must be the
            // private replacement and not the 0666 file or the foreign one.
            if (std::filesystem::exists(file)) {
                EXPECT_EQ(mode_of(file), 0600u);
            }
        }
    }
}

// A set-aside holds the directory's lock, which whoever kept the directory open (from when it was
// open to them) can hold too, and an aside name that is fixed may have been taken meanwhile by a
// directory of theirs. Before, the one kept every command of the perch waiting without end, and
// the other made each fail with "Is a directory" for good.
TEST_F(Trust, ASetAsideNeitherWaitsWithoutEndNorFailsOnANameTakenByAnother) {
    struct Lock {
        const char* what;
        std::filesystem::path (*file)(const TempHome&);
    };
    const Lock locks[] = {
        {"perch lock",
         [](const TempHome& h) { return h.kiv() / "skrimery" / ".locks" / "hub.lock"; }},
        {"sequence", [](const TempHome& h) { return h.perch("hub") / "sequence"; }},
    };
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.what);
        TempHome fresh(SKRIM_UNDER_TEST);
        auto in_fresh = [&](const std::vector<std::string>& args, std::string body = {}) {
            return ended(run(fresh.skrim(args, std::move(body)), 10s));
        };
        ASSERT_EQ(in_fresh({"setup", "hub"}).status.code, 0);
        // Queued before the damage, so the final poll also shows that setting a file aside loses
        // no message that was already waiting.
        ASSERT_EQ(in_fresh({"deliver", "hub", "peer"}, "first\n").status.code, 0);
        const std::filesystem::path file = lock.file(fresh);
        const std::filesystem::path dir = file.parent_path();
        std::filesystem::remove(file);
        // The second entry, the caller's own file open to others, whose 0666 mode later tells
        // whether it is still in place.
        ASSERT_NO_FATAL_FAILURE(make_not_own(file, not_own_files[1], ""));
        // A directory at the plain aside name, with a file inside and another owner. A file cannot
        // be renamed onto a directory, so the set-aside has to use a different name, and the file
        // inside must come through untouched.
        const std::filesystem::path taken = dir / (".rejected-" + file.filename().string());
        std::filesystem::create_directory(taken);
        foundation::write_file(taken / "keep", "theirs");
        ASSERT_EQ(::chown(taken.c_str(), other_user, other_user), 0);

        {
            // The lock is on the directory that holds the file, not on the file. The enclosing
            // block ends its hold before the next delivery, which is then expected to succeed.
            foundation::OwnedHandle holder(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
            process::Output held = in_fresh({"deliver", "hub", "peer"}, "while held\n");
            EXPECT_EQ(held.status.code, 1) << held.stderr_bytes;
            EXPECT_TRUE(contains(held.stderr_bytes, "cannot set aside " + file.string() + ": " +
                                                        dir.string() +
                                                        " has been locked by another process"))
                << held.stderr_bytes;
            // The old mode shows that the file was neither replaced nor tightened while the lock
            // was held by someone else.
            EXPECT_EQ(mode_of(file), 0666u) << "set aside without the lock";
        }
        process::Output sent = in_fresh({"deliver", "hub", "peer"}, "second\n");
        EXPECT_EQ(sent.status.code, 0) << sent.stderr_bytes;
        EXPECT_TRUE(contains(sent.stderr_bytes, "set aside " + file.string())) << sent.stderr_bytes;
        // Exactly one, so the attempt refused above left no set-aside file behind.
        EXPECT_EQ(set_aside_as(file).size(), 1u);
        EXPECT_EQ(read_file(taken / "keep"), "theirs");
        EXPECT_EQ(mode_of(file), 0600u);
        // The refused message must be absent here: a delivery that exits 1 may not leave its
        // message in the inbox.
        EXPECT_EQ(in_fresh({"poll", "hub", "--once"}).stdout_bytes,
                  handed_over("peer", "first\n") + handed_over("peer", "second\n"));
    }
}

// The record of handled senders decides whom `reply` may answer: one that someone else wrote, or
// may write, is not believed, and the next hand-over begins a private one. Before, it was.
TEST_F(Trust, ARecordOfSendersOthersCouldWriteIsNotBelieved) {
    for (const NotOwnFile& how : not_own_files) {
        SCOPED_TRACE(how.what);
        TempHome fresh(SKRIM_UNDER_TEST);
        auto in_fresh = [&](const std::vector<std::string>& args, std::string body = {}) {
            return ended(run(fresh.skrim(args, std::move(body)), 10s));
        };
        ASSERT_EQ(in_fresh({"setup", "hub"}).status.code, 0);
        // Both possible recipients get a perch, so a refused reply comes from the record and not
        // from the lack of somewhere to send it.
        ASSERT_EQ(in_fresh({"setup", "boss"}).status.code, 0);
        ASSERT_EQ(in_fresh({"setup", "peer"}).status.code, 0);
        const std::filesystem::path record = fresh.perch("hub") / "handled-senders";
        ASSERT_NO_FATAL_FAILURE(make_not_own(record, how, "boss\n"));

        // The whole of stderr is compared: reply disregards the record without setting it aside.
        // That happens at the poll below, whose stderr names the file.
        EXPECT_EQ(in_fresh({"reply", "boss", "hub"}, "forged\n").stderr_bytes,
                  "NO_MESSAGES:boss\n");
        ASSERT_EQ(in_fresh({"deliver", "hub", "peer"}, "real\n").status.code, 0);
        process::Output poll = in_fresh({"poll", "hub", "--once"});
        EXPECT_EQ(poll.stdout_bytes, handed_over("peer", "real\n"));
        EXPECT_TRUE(contains(poll.stderr_bytes, "set aside " + record.string()))
            << poll.stderr_bytes;
        EXPECT_EQ(in_fresh({"reply", "peer", "hub"}, "answer\n").stderr_bytes, "REPLIED:peer\n");
        EXPECT_EQ(in_fresh({"reply", "boss", "hub"}, "forged\n").stderr_bytes,
                  "NO_MESSAGES:boss\n");
        // Only the sender just handed over is in the new record; nothing was carried across from
        // the old one.
        EXPECT_EQ(read_file(record), "peer\n");
        EXPECT_EQ(mode_of(record), 0600u);
    }
}

// cleanup-session does not claim to have done what it could not: a perch that is not in use and
// cannot be removed (here in place, past a trash of another user's, and through a directory its
// owner may not write) makes it exit 1. Before, it said CLEANED:0 with exit 0.
TEST_F(Trust, CleanupSessionFailsWhenAPerchNotInUseStays) {
    // The dead pid is what makes the perch count as not in use, so that cleanup-session tries to
    // remove it.
    home.write_perch("stuck", perch_record("stuck", dead_pid));
    home.write_file(home.perch("stuck") / "kept" / "file", "");
    chown_tree(home.path(), other_user);
    const std::filesystem::path trash = home.kiv() / "skrimery" / ".trash";
    // Created after chown_tree, so it belongs to root and the user running the command cannot move
    // the perch into it.
    std::filesystem::create_directory(trash);
    // Deleting a file takes write permission on its directory, not on the file. With 0500 the
    // owner can still list and enter the directory but cannot remove what is inside, so emptying
    // the perch in place fails too.
    ASSERT_EQ(::chmod((home.perch("stuck") / "kept").c_str(), 0500), 0);

    process::Output cleanup = ended(run(as_user(home.skrim({"cleanup-session"}), other_user), 10s));
    EXPECT_EQ(cleanup.status.code, 1) << cleanup.stderr_bytes;
    EXPECT_TRUE(contains(cleanup.stderr_bytes, "cannot empty " + home.perch("stuck").string()))
        << cleanup.stderr_bytes;
    EXPECT_TRUE(contains(cleanup.stderr_bytes, "CLEANED:0")) << cleanup.stderr_bytes;
    EXPECT_FALSE(contains(cleanup.stderr_bytes, "REMOVED:")) << cleanup.stderr_bytes;
    EXPECT_TRUE(std::filesystem::exists(home.perch("stuck") / "kept" / "file"));
}

// A perch record of another user's is not believed: the perch is offline, as with no record.
TEST_F(Trust, APerchRecordOfAnotherUserIsNotBelieved) {
    home.write_perch("hub", perch_record("hub", ::getpid()));
    // Establishes that the record, with this test's live pid, is enough to make the perch active.
    // The chown that follows is the only change, so it alone accounts for the perch turning
    // offline.
    ASSERT_EQ(skrim({"list"}).stderr_bytes, "ACTIVE:hub\n");
    ASSERT_EQ(::chown((home.perch("hub") / "info.json").c_str(), other_user, other_user), 0);
    EXPECT_EQ(skrim({"list", "--all"}).stderr_bytes, "OFFLINE:hub\n");
}

}  // namespace
}  // namespace skrim_test
