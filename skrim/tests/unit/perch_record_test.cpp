/*
 * Covers the JSON record of a perch: writing it, reading it back, changing its state in place, and
 * formatting its timestamps. It also covers two questions asked of a record, whether its owner is
 * alive and whether the perch is a worker's. Several tests start from one sample, held both as
 * text and as a PerchRecord, so the two forms must change together.
 */
#include "skrim/perch_record.hpp"

#include <gtest/gtest.h>

#include "skrim/os/processes.hpp"

namespace skrim {
namespace {

// Compared byte for byte, so the order of the members and the absence of blanks matter here.
constexpr const char* stored =
    R"({"skrim_id":"listone","pid":4242,"mode":"listen","started":"2026-01-01T00:00:00Z",)"
    R"("session_id":"test-session","state":"listener"})";

PerchRecord stored_record() {
    return {"listone", 4242, "listen", "2026-01-01T00:00:00Z", "test-session", "listener"};
}

TEST(PerchRecord, SerializesTheSixMembersCompactInOrder) {
    EXPECT_EQ(serialize_record(stored_record()), stored);
}

TEST(PerchRecord, ParsesAStoredRecord) {
    EXPECT_EQ(parse_record(stored), stored_record());
}

TEST(PerchRecord, ToleratesUnknownMembersAndOtherValues) {
    // A member of the wrong type reads as if it were absent: 0 for the pid, empty for the strings.
    // The pid inside `nested` must not be taken for the record's own.
    auto record = parse_record(R"({"extra":[1,2],"skrim_id":"x","pid":"12","state":5,"mode":null,)"
                               R"("session_id":"s","nested":{"pid":1}})");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->skrim_id, "x");
    EXPECT_EQ(record->pid, 0);  // a string is no process id
    EXPECT_EQ(record->state, "");
    EXPECT_EQ(record->mode, "");
    EXPECT_EQ(record->session_id, "s");
    EXPECT_EQ(parse_record("{}").value().pid, 0);
}

TEST(PerchRecord, AnythingButAJsonObjectIsUnreadable) {
    // The whole text must be one complete object, so trailing text and a record cut off in the
    // middle both fail. An empty object is readable, as the test above shows.
    for (const char* broken : {"", "{", "[]", "null", "\"text\"", "42", "{\"a\":1} trailing",
                               "\xff\xfe", R"({"skrim_id":"a","pid":)"}) {
        EXPECT_FALSE(parse_record(broken).has_value()) << broken;
    }
}

TEST(PerchRecord, SessionIdThatIsNoUtf8StillSerializes) {
    PerchRecord record = stored_record();
    // The byte 0xff never occurs in UTF-8. The test requires the rest of the record to survive,
    // and leaves open what the session id becomes.
    record.session_id = "bad\xff";
    auto reread = parse_record(serialize_record(record));
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->skrim_id, "listone");
}

TEST(PerchRecord, StateChangeKeepsEveryOtherMemberInPlace) {
    // PerchRecord has no field for `x`, and the members are not in the order serialize_record
    // uses, yet both must come through unchanged.
    EXPECT_EQ(with_state(R"({"skrim_id":"a","x":[1],"state":"listener","pid":3})", "signed-off"),
              R"({"skrim_id":"a","x":[1],"state":"signed-off","pid":3})");
    EXPECT_FALSE(with_state("[1]", "signed-off").has_value());
}

TEST(PerchRecord, UtcTimestamps) {
    const struct {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1767225600, "2026-01-01T00:00:00Z"},
        {1767225600 + 86399, "2026-01-01T23:59:59Z"},
        // Past what a 32-bit time_t holds.
        {std::int64_t{1} << 31, "2038-01-19T03:14:08Z"},
        {4102444800, "2100-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utc_timestamp(c.seconds), c.text) << c.seconds;
    }
}

TEST(PerchRecord, OwnersStartIsStoredAfterTheSixMembersOnlyWhenKnown) {
    PerchRecord record = stored_record();
    record.pid_started = 133'000'000'000'000'000;
    const std::string json = serialize_record(record);
    // Drops the closing brace of the sample and appends the seventh member.
    EXPECT_EQ(json, std::string(stored).substr(0, std::string(stored).size() - 1) +
                        R"(,"pid_started":133000000000000000})");
    EXPECT_EQ(parse_record(json), record);
    // A record without it (every POSIX one) reads as not known.
    EXPECT_EQ(parse_record(stored)->pid_started, 0);
}

TEST(PerchRecord, OwnerAliveOnlyForAnExistingPositivePid) {
    PerchRecord record = stored_record();
    record.pid = current_process_id();
    EXPECT_TRUE(owner_alive(record));
    record.pid_started = process_start_time(record.pid);
    EXPECT_TRUE(owner_alive(record));
    // To kill() on POSIX, 0 and -1 mean groups of processes, not one process. The last value does
    // not fit 32 bits and would be cut to 0.
    for (long long pid : {0LL, -1LL, 99999999LL, 1LL << 40}) {
        record.pid = pid;
        EXPECT_FALSE(owner_alive(record)) << pid;
    }
}

// Either sign is enough, the state or an id ending like -w3. Without a record the id alone
// decides.
TEST(PerchRecord, WorkerByStateOrById) {
    PerchRecord working = stored_record();
    working.state = "working";
    EXPECT_TRUE(is_worker_perch("plain", working));
    EXPECT_TRUE(is_worker_perch("plain-w3", stored_record()));
    EXPECT_TRUE(is_worker_perch("plain-w3", std::nullopt));
    EXPECT_FALSE(is_worker_perch("plain", stored_record()));
    EXPECT_FALSE(is_worker_perch("plain", std::nullopt));
}

}  // namespace
}  // namespace skrim
