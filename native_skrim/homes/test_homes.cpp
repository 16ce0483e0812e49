/*
 * Builds the JSON texts and the folder tree of a home, then writes them to disk. The text builders
 * and path functions touch no file; the three writers combine them and go through foundation's
 * file calls with one shared access mode. Folders are made before the files inside them.
 */
#include "test_homes.hpp"

#include <algorithm>

#include "foundation/files.hpp"

namespace test_homes {

namespace {

constexpr auto private_tree = foundation::Access::owner_only;

}  // namespace

// `C:\bin\skrim` gives `{"env":{"SKRIM":"C:/bin/skrim","LIVE":"C:/bin/skrim live"},"hooks":{}}`. A
// quote in the path would end the JSON string early.
std::string settings_document(std::string_view skrim_path) {
    std::string path(skrim_path);
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string document;
    document.append(R"({"env":{"SKRIM":")").append(path);
    document.append(R"(","LIVE":")").append(path);
    document.append(R"( live"},"hooks":{}})");
    return document;
}

void write_home_files(const std::filesystem::path& home, std::string_view skrim_path) {
    write_private_file(home, ".claude/settings.json", settings_document(skrim_path));
    write_private_file(home, ".claude/LIVE_AGENT_IDS.json", live_agent_ids_document);
}

std::filesystem::path data_dir(const std::filesystem::path& home) {
    return home / ".kiv";
}

std::filesystem::path perch_dir(const std::filesystem::path& home, std::string_view id) {
    return data_dir(home) / "skrimery" / id;
}

std::string perch_record(std::string_view id, long long pid, std::string_view state,
                         std::string_view session) {
    std::string record;
    record.append(R"({"skrim_id":")").append(id);
    // The piece before the pid closes the id's string, and the pid itself stays unquoted, a JSON
    // number.
    record.append(R"(","pid":)").append(std::to_string(pid));
    record.append(R"(,"mode":"listen","started":"2026-01-01T00:00:00Z","session_id":")");
    record.append(session).append(R"(","state":")");
    record.append(state).append(R"("})");
    return record;
}

void write_perch(const std::filesystem::path& home, std::string_view id, std::string_view record) {
    const std::filesystem::path perch = perch_dir(home, id);
    // Making the inbox also makes the perch folder above it, which the two files below need.
    foundation::create_directories(perch / "inbox", private_tree);
    foundation::write_file(perch / "ready", "", private_tree);
    foundation::write_file(perch / "info.json", record, private_tree);
}

void write_private_file(const std::filesystem::path& home, const std::filesystem::path& relative,
                        std::string_view bytes) {
    // `relative` must not be absolute: joining an absolute path would discard `home` and write
    // outside it.
    const std::filesystem::path target = home / relative;
    foundation::create_directories(target.parent_path(), private_tree);
    foundation::write_file(target, bytes, private_tree);
}

}  // namespace test_homes
