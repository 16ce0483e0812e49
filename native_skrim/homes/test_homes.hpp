#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// What an isolated home holds and how a perch is written into it by hand: one layout for the
// suite's fixtures and for the reference skrim's own tests. Each write makes what it creates
// private (directories 0700, files 0600) whatever the umask, as a strict skrim expects to find
// its tree, and throws foundation::SystemError; each suite turns that into its own failure.
namespace test_homes {

// Bytes of .claude/settings.json for a skrim path: backslashes become "/", nothing is escaped.
std::string settings_document(std::string_view skrim_path);

// Bytes of .claude/LIVE_AGENT_IDS.json: no live agents and no last-used id.
inline constexpr std::string_view live_agent_ids_document = R"({"ids":[],"last_used":""})";

// Writes the two .claude files a fresh home starts with, for the skrim its sessions run.
void write_home_files(const std::filesystem::path& home, std::string_view skrim_path);

// skrim's data directory in the home (KIV_HOME), and the folder of one perch in it.
std::filesystem::path data_dir(const std::filesystem::path& home);
std::filesystem::path perch_dir(const std::filesystem::path& home, std::string_view id);

// One line of compact JSON with the six members of a perch record, in their fixed order. The id
// and the session are inserted as they are (no escaping), the pid in decimal.
std::string perch_record(std::string_view id, long long pid, std::string_view state = "listener",
                         std::string_view session = "test-session");

// Writes the perch's folder with an empty inbox, an empty ready file and the record as its
// info.json; a perch already there keeps its inbox and gets the record.
void write_perch(const std::filesystem::path& home, std::string_view id, std::string_view record);

// Writes the file at `relative` below the home, making its missing folders.
void write_private_file(const std::filesystem::path& home, const std::filesystem::path& relative,
                        std::string_view bytes);

}  // namespace test_homes
