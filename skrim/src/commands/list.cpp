/*
 * Builds the whole listing as one text while walking the perches, then reports it on stderr. For
 * each perch the stored record is read first, the online state is worked out from it, and the
 * lines are made by listed(), which can drop a perch that vanished meanwhile. Because the text is
 * reported only at the end, an error that leaves the walk prints no partial listing.
 */
#include <optional>
#include <string>
#include <string_view>

#include "commands/commands.hpp"
#include "foundation/escaped_text.hpp"
#include "skrim/console.hpp"
#include "skrim/data_dir.hpp"
#include "skrim/errors.hpp"
#include "skrim/os/files.hpp"
#include "skrim/os/os_error.hpp"
#include "skrim/perch.hpp"

namespace skrim {

namespace {

void describe(std::string& out, const Perch& perch, const std::optional<std::string>& bytes) {
    // The counts read the perch's directories and may throw when it is being removed; listed()
    // catches that and drops the half-built lines.
    out += " pending=" + std::to_string(pending_count(perch)) +
           " rejected=" + std::to_string(rejected_count(perch)) + "\n  ";
    out += bytes ? foundation::printable_ascii(*bytes) : std::string("(no readable info.json)");
    out += "\n";
}

// Whether the perch's directory is known to be no longer the one at its name in skrimery.
bool gone_from_its_place(const Skrimery& skrimery, const Perch& perch) {
    const Result<FileInfo> opened = examine(perch.dir.handle());
    // Without the identity of the open directory nothing can be compared, so the answer is no and
    // the caller passes its error on.
    if (!opened) {
        return false;
    }
    const Result<FileInfo> there = examine_at(skrimery.dir(), perch.id);
    // A different id means the name now belongs to another directory, such as a perch set up again
    // under the same id. An error other than a missing entry proves nothing and counts as still
    // there.
    return there ? there->id != opened->id : is_missing(there.error());
}

// The lines of the perch, or nothing for one that was stopped while it was described: it went
// with what it held (a listing by its path fails where the system has no calls relative to a
// directory).
std::optional<std::string> listed(const Skrimery& skrimery, const Perch& perch, bool online,
                                  bool verbose, const std::optional<std::string>& bytes) {
    std::string lines = (online ? "ACTIVE:" : "OFFLINE:") + perch.id;
    if (!verbose) {
        return lines + "\n";
    }
    try {
        describe(lines, perch, bytes);
    } catch (const SkrimError&) {
        if (gone_from_its_place(skrimery, perch)) {
            return std::nullopt;
        }
        throw;
    }
    return lines;
}

int run_list(bool verbose, bool all) {
    DataDir data = DataDir::from_environment();
    std::string out;
    bool any_online = false;
    bool any = false;
    std::optional<Skrimery> skrimery = Skrimery::open(data, false);
    if (skrimery) {
        for_each_perch(*skrimery, [&](const Perch& perch) {
            // Read once and used for both the online state and the verbose text, so the two agree
            // even if the record changes in between.
            auto bytes = perch.registered() ? read_record_bytes(perch) : std::nullopt;
            bool online = is_online(*skrimery, perch, bytes);
            if (!online && !all) {
                return;
            }
            // The flags below are set only after this succeeds, so a perch that vanished does not
            // suppress the "No perches." line.
            const std::optional<std::string> lines =
                listed(*skrimery, perch, online, verbose, bytes);
            if (!lines) {
                return;
            }
            any = true;
            any_online = any_online || online;
            out += *lines;
        });
    }
    // With one offline perch and no flags, the walk skips it and this line is printed. With --all
    // the same perch gives an OFFLINE line, and "No perches." appears only when nothing was
    // listed.
    if (!any_online && !all) {
        out += "No online listeners. Pass --all to include offline.\n";
    } else if (!any) {
        out += "No perches.\n";
    }
    // Every path above leaves at least one line in the text, so there is a newline to drop;
    // report() adds its own.
    out.pop_back();
    report(out);
    return exit_ok;
}

}  // namespace

Command list_command() {
    return {.name = "list",
            .description = "Report the perches on stderr",
            .flags = {{"--verbose", "Add waiting messages and the stored record"},
                      {"--all", "Include offline perches"}},
            .run = [](const GivenArguments& given) {
                return run_list(given.flag("--verbose"), given.flag("--all"));
            }};
}

}  // namespace skrim
