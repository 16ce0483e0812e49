// Prints the figures that matter for skrim's responsiveness:
//   - send latency: from the start of a normal `send` to its exit (the message is on disk then);
//   - the durable send against its floor, a bare C program that writes, flushes, moves without
//     replacing and flushes the inbox, built as C programs are (skrim_send_floor_c) and built and
//     linked like skrim (skrim_send_floor), with 0, 20,000 and 40,000 messages waiting: a send
//     must cost the same however long the queue;
//   - wake latency: from the exit of a normal `send`, made at a random moment up to 50 ms after
//     the poll is ready, to the message read from the `poll --once` it woke, and to that poll's
//     exit; where a user namespace can be made, also for a poll that has no inotify instance and
//     looks at its perch on a timer;
//   - start-up cost: `skrim list` in an empty home against a program that does nothing
//     (/bin/true), as a ratio of medians;
//   - throughput as work grows: `list` of 1,000 perches, one `poll --once` handing over 10,000
//     waiting messages, and the send rate of 4 concurrent senders;
//   - peak memory (through GNU time): `send` of a 64 MiB message, `poll --once` handing it over,
//     and `live psyche-download` of four of them;
//   - removal at scale: `cleanup-session` and `stop --all` over 5,000 perches whose owners are
//     gone, against `list --all` over the same perches, and when their files were freed.
// Usage: skrim_bench [SKRIM_EXECUTABLE] [--floor-only | --wake-only | --scale-only]
//                    [--waiting N[,N...]]
// (just the send against its floor, just the wake, or just the removal at scale; --waiting sets
// how many messages wait in the floor's rounds, 0,20000,40000 unless given)
// What a platform cannot measure (a poll without inotify, peak memory through GNU time) is said
// and skipped.

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench_system.hpp"
#include "child_process.hpp"
#include "foundation/utf16.hpp"
#include "skrim/message_file.hpp"
#include "skrim/os/processes.hpp"
#include "skrim/spool.hpp"
#include "temp_home.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int wake_runs = 50;
constexpr int startup_runs = 300;

double millis(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Summary {
    double median = 0;
    double max = 0;
    double mean = 0;
};

Summary summarize(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    Summary summary;
    summary.median = samples[samples.size() / 2];
    summary.max = samples.back();
    for (double sample : samples) {
        summary.mean += sample;
    }
    summary.mean /= static_cast<double>(samples.size());
    return summary;
}

// Per run: the send's time, then from the send's exit to the message read from the poll's
// stdout (handed over) and to the poll's exit.
struct WakeSamples {
    std::vector<double> send;
    std::vector<double> handed_over;
    std::vector<double> exited;
};

// The poll, as it runs; `without_inotify`: in a user namespace allowed no inotify instance, as
// for a user who has used them all, so it looks at its perch on a timer.
process::Command wake_poll(const skrim_test::TempHome& home, bool without_inotify) {
    process::Command poll = home.skrim({"poll", "bench", "--setup", "--once"});
    return without_inotify ? skrim_test::without_inotify(poll) : poll;
}

bool measure_wake(const std::string& skrim, bool without_inotify, WakeSamples& samples) {
    skrim_test::TempHome home(skrim);
    // A send comes at any moment of a timed look's interval, not always just after a look.
    std::mt19937 random(22);
    std::uniform_int_distribution<int> pause_us(0, 50'000);
    for (int run = 0; run < wake_runs; ++run) {
        process::Child poll = skrim_test::start(wake_poll(home, without_inotify));
        // READY comes once the poll watches its inbox.
        if (!skrim_test::wait_for_stderr(poll, "READY:bench", 10s)) {
            std::fprintf(stderr, "poll did not get ready: %s\n", poll.stderr_so_far().c_str());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
        Clock::time_point send_started = Clock::now();
        process::Output sent =
            skrim_test::run(home.skrim({"send", "bench", "bencher"}, "ping\n")).output;
        Clock::time_point send_exited = Clock::now();
        samples.send.push_back(millis(send_exited - send_started));
        bool handed = skrim_test::wait_for_stdout(poll, "ping\n", 10s);
        Clock::time_point handed_over = Clock::now();
        process::TimedOutput woke = poll.wait_with_output_or_kill(10s);
        Clock::time_point poll_exited = Clock::now();
        if (!handed || sent.status.code_or_minus_one() != 0 ||
            woke.output.status.code_or_minus_one() != 0 || woke.timed_out ||
            woke.output.stdout_bytes != "__REPLY_TO__:bencher\nping\n") {
            std::fprintf(stderr, "run %d failed: send %d (%s), poll %d (%s)\n", run,
                         sent.status.code_or_minus_one(), sent.stderr_bytes.c_str(),
                         woke.output.status.code_or_minus_one(), woke.output.stderr_bytes.c_str());
            return false;
        }
        samples.handed_over.push_back(millis(handed_over - send_exited));
        samples.exited.push_back(millis(poll_exited - send_exited));
    }
    return true;
}

// `how` names the way the poll learns of the message; `aim` is printed after the figures.
void print_wake(const char* how, const char* aim, const WakeSamples& samples) {
    Summary handed = summarize(samples.handed_over);
    std::printf(
        "wake latency%s to the hand-over over %d runs: median %.3f ms, mean %.3f ms, max %.3f ms\n",
        how, wake_runs, handed.median, handed.mean, handed.max);
    Summary exited = summarize(samples.exited);
    std::printf(
        "wake latency%s to the poll's exit over %d runs: median %.3f ms, mean %.3f ms, "
        "max %.3f ms\n  (aim: %s)\n",
        how, wake_runs, exited.median, exited.mean, exited.max, aim);
}

double time_one(const process::Command& invocation) {
    Clock::time_point start = Clock::now();
    process::Output finished = skrim_test::run(invocation).output;
    Clock::time_point end = Clock::now();
    if (finished.status.code_or_minus_one() != 0) {
        std::fprintf(stderr, "%s exited with %d: %s\n", invocation.program().c_str(),
                     finished.status.code_or_minus_one(), finished.stderr_bytes.c_str());
    }
    return millis(end - start);
}

constexpr int floor_rounds = 100;

// The mean of the samples without the lowest and the highest tenth.
double trimmed_mean(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t cut = samples.size() / 10;
    double sum = 0;
    for (std::size_t i = cut; i < samples.size() - cut; ++i) {
        sum += samples[i];
    }
    return sum / static_cast<double>(samples.size() - 2 * cut);
}

// Puts `count` messages into the inbox of `id` by hand, in skrim's own format.
void fill_inbox(const skrim_test::TempHome& home, const std::string& id, int count) {
    for (int i = 0; i < count; ++i) {
        char sequence[32];
        std::snprintf(sequence, sizeof sequence, "%020d", i + 1);
        home.write_file(
            home.perch(id) / "inbox" / skrim::message_name(sequence),
            skrim::encode_message({"sender", false, "message " + std::to_string(i) + "\n"}));
    }
}

// The ratio of one program's times to another's, run back to back: the median of the rounds'
// ratios, each free of the disk's drift, is the figure. A flush can end on the disk's next tick
// (a few ms on some disks), so single runs land a whole tick apart: the ratio of the means of
// the middle 80% of each side weighs how often each side lands late, and is shown beside it.
void print_ratio(const char* floor_name, const std::vector<double>& send_times,
                 const std::vector<double>& floor_times) {
    std::vector<double> ratios;
    for (std::size_t round = 0; round < send_times.size(); ++round) {
        ratios.push_back(send_times[round] / floor_times[round]);
    }
    std::printf("  %s: median %.3f ms; ratio %.2f (median of %zu rounds; of trimmed means %.2f)\n",
                floor_name, summarize(floor_times).median, summarize(ratios).median, ratios.size(),
                trimmed_mean(send_times) / trimmed_mean(floor_times));
}

// `send` and the floor programs, run in turns with `waiting` messages in each inbox.
bool measure_send_against_floor(const std::string& skrim, int waiting) {
    skrim_test::TempHome home(skrim);
    if (skrim_test::run(home.skrim({"setup", "bench"})).output.status.code_or_minus_one() != 0) {
        return false;
    }
    fill_inbox(home, "bench", waiting);
    std::vector<process::Command> runs = {home.skrim({"send", "bench", "bencher"}, "ping\n")};
    for (const char* floor : {SKRIM_SEND_FLOOR_C, SKRIM_SEND_FLOOR}) {
        const std::filesystem::path floor_dir =
            home.path() / foundation::path_from_utf8(floor).filename();
        for (int i = 0; i < waiting; ++i) {
            home.write_file(floor_dir / "inbox" / std::to_string(i), "message\n");
        }
        std::filesystem::create_directories(floor_dir / "inbox");
        runs.push_back(process::Command(floor).arg(floor_dir.string()).stdin_bytes("ping\n"));
    }
    std::vector<std::vector<double>> times(runs.size());
    for (int round = 0; round < floor_rounds; ++round) {
        // Each starts a round in turn, so none always runs on a disk another just flushed.
        for (std::size_t turn = 0; turn < runs.size(); ++turn) {
            std::size_t which = (static_cast<std::size_t>(round) + turn) % runs.size();
            times[which].push_back(time_one(runs[which]));
        }
    }
    std::printf(
        "durable send, %d waiting: median %.3f ms; against its floor (aim: below %s against "
        "the bare %s program):\n",
        waiting, summarize(times[0]).median, skrim_bench::floor_aim, skrim_bench::floor_language);
    const std::string bare = std::string("a bare ") + skrim_bench::floor_language + " program";
    print_ratio(bare.c_str(), times[0], times[1]);
    print_ratio("the same, built and linked like skrim", times[0], times[2]);
    return true;
}

// Throughput as work grows. Perches and waiting messages are written by hand in skrim's own
// formats, so only the command under measure runs.
constexpr int list_perches = 1000;
constexpr int list_runs = 5;
constexpr int waiting_messages = 10000;
constexpr int concurrent_senders = 4;
constexpr int sends_per_sender = 100;

std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

bool measure_list_of_many(const std::string& skrim) {
    skrim_test::TempHome home(skrim);
    const long long pid = skrim::current_process_id();
    for (int i = 0; i < list_perches; ++i) {
        const std::string id = "perch" + std::to_string(i);
        home.write_perch(id, skrim_test::perch_record(id, pid, "listener", ""));
    }
    std::vector<double> times;
    for (int run = 0; run < list_runs; ++run) {
        Clock::time_point start = Clock::now();
        process::Output listed = skrim_test::run(home.skrim({"list"})).output;
        times.push_back(millis(Clock::now() - start));
        if (listed.status.code_or_minus_one() != 0 ||
            count_of(listed.stderr_bytes, "ACTIVE:") != static_cast<std::size_t>(list_perches)) {
            std::fprintf(stderr, "list of %d perches failed (exit %d)\n", list_perches,
                         listed.status.code_or_minus_one());
            return false;
        }
    }
    std::printf("list of %d online perches: median %.3f ms over %d runs\n", list_perches,
                summarize(times).median, list_runs);
    return true;
}

bool measure_large_hand_over(const std::string& skrim) {
    skrim_test::TempHome home(skrim);
    process::Output setup = skrim_test::run(home.skrim({"setup", "busy"})).output;
    if (setup.status.code_or_minus_one() != 0) {
        std::fprintf(stderr, "setup failed: %s\n", setup.stderr_bytes.c_str());
        return false;
    }
    fill_inbox(home, "busy", waiting_messages);
    Clock::time_point start = Clock::now();
    process::Output poll = skrim_test::run(home.skrim({"poll", "busy", "--once"})).output;
    double elapsed = millis(Clock::now() - start);
    if (poll.status.code_or_minus_one() != 0 || count_of(poll.stdout_bytes, "__REPLY_TO__:") !=
                                                    static_cast<std::size_t>(waiting_messages)) {
        std::fprintf(stderr, "hand-over of %d messages failed (exit %d): %s\n", waiting_messages,
                     poll.status.code_or_minus_one(), poll.stderr_bytes.c_str());
        return false;
    }
    std::printf("one poll --once handing over %d waiting messages: %.1f ms\n", waiting_messages,
                elapsed);
    return true;
}

bool measure_concurrent_sends(const std::string& skrim) {
    skrim_test::TempHome home(skrim);
    if (skrim_test::run(home.skrim({"setup", "sink"})).output.status.code_or_minus_one() != 0) {
        return false;
    }
    std::atomic<int> failures{0};
    Clock::time_point start = Clock::now();
    {
        // std::thread, not std::jthread: the libc++ of older clang releases has no jthread.
        std::vector<std::thread> senders;
        for (int s = 0; s < concurrent_senders; ++s) {
            senders.emplace_back([&, s] {
                const std::string sender = "sender" + std::to_string(s);
                for (int m = 0; m < sends_per_sender; ++m) {
                    if (skrim_test::run(home.skrim({"send", "sink", sender}, "body\n"))
                            .output.status.code_or_minus_one() != 0) {
                        ++failures;
                    }
                }
            });
        }
        for (std::thread& sender : senders) {
            sender.join();
        }
    }
    double seconds = millis(Clock::now() - start) / 1000.0;
    if (failures.load() != 0) {
        std::fprintf(stderr, "%d sends failed\n", failures.load());
        return false;
    }
    const int total = concurrent_senders * sends_per_sender;
    std::printf("send rate, %d concurrent senders: %.0f messages/s (%d messages in %.2f s)\n",
                concurrent_senders, total / seconds, total, seconds);
    return true;
}

// Removal at scale: perches whose owners are gone, against a look at them all.
constexpr int scale_perches = 5000;
constexpr int scale_list_runs = 3;

// Writes `count` perches whose owner is gone, and flushes the disk so the commands measured find
// nothing of it still to write.
void write_gone_perches(const skrim_test::TempHome& home, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string id = "gone" + std::to_string(i);
        home.write_perch(id, skrim_test::perch_record(id, 99999999, "listener", ""));
    }
    skrim_bench::flush_file_systems();
}

// `cleanup-session` and `stop --all` over perches whose owners are gone, each against the median
// of `list --all` over the same perches, and how long after the command the trash was empty.
bool measure_removal_at_scale(const std::string& skrim) {
    for (const std::vector<std::string>& removal :
         {std::vector<std::string>{"cleanup-session"}, std::vector<std::string>{"stop", "--all"}}) {
        skrim_test::TempHome home(skrim);
        write_gone_perches(home, scale_perches);
        std::vector<double> lists;
        for (int run = 0; run < scale_list_runs; ++run) {
            lists.push_back(time_one(home.skrim({"list", "--all"})));
        }
        const double removed = time_one(home.skrim(removal));
        const Clock::time_point exited = Clock::now();
        const std::filesystem::path trash = home.kiv() / "skrimery" / ".trash";
        while (std::filesystem::exists(trash) && Clock::now() - exited < 600s) {
            std::this_thread::sleep_for(50ms);
        }
        const double freed = millis(Clock::now() - exited);
        const std::string name = removal.size() == 1 ? removal[0] : removal[0] + " " + removal[1];
        std::printf(
            "%s over %d perches whose owners are gone: %.3f s; list --all: median %.3f s; ratio "
            "%.2f (aim: at most 5); the files freed %.1f s after its exit\n",
            name.c_str(), scale_perches, removed / 1000.0, summarize(lists).median / 1000.0,
            removed / summarize(lists).median, freed / 1000.0);
        if (!skrim_test::list_dir(home.kiv() / "skrimery").empty() &&
            skrim_test::list_dir(home.kiv() / "skrimery") != std::vector<std::string>{".locks"}) {
            std::fprintf(stderr, "%s left perches behind\n", name.c_str());
            return false;
        }
    }
    return true;
}

constexpr std::size_t large_body = std::size_t{64} << 20;
constexpr int large_messages = 4;
bool measure_peak_memory(const std::string& skrim) {
    if (const char* missing = skrim_bench::peak_memory_unmeasurable()) {
        std::printf("peak memory: not measured (%s)\n", missing);
        return true;
    }
    skrim_test::TempHome home(skrim);
    if (skrim_test::run(home.skrim({"setup", "large"})).output.status.code_or_minus_one() != 0) {
        return false;
    }
    const std::string bytes =
        skrim::encode_message({"sender", false, std::string(large_body, 'x')});
    for (int i = 0; i < large_messages; ++i) {
        char sequence[32];
        std::snprintf(sequence, sizeof sequence, "%020d", i + 1);
        home.write_file(home.perch("large") / "inbox" / skrim::message_name(sequence), bytes);
    }
    using skrim_bench::peak_mib;
    double download = peak_mib(home.skrim({"live", "psyche-download", "large"}));
    // The poll hands over all that waits: leave it one message.
    const std::filesystem::path inbox = home.perch("large") / "inbox";
    std::vector<std::string> waiting = skrim_test::list_dir(inbox);
    for (std::size_t i = 1; i < waiting.size(); ++i) {
        std::filesystem::remove(inbox / waiting[i]);
    }
    double poll = peak_mib(home.skrim({"poll", "large", "--once"}));
    double send = peak_mib(home.skrim({"send", "large", "sender"}, std::string(large_body, 'x')));
    if (download < 0 || poll < 0 || send < 0) {
        return false;
    }
    std::printf(
        "peak memory: send of a %zu MiB message: %.1f MiB; poll --once handing one over: %.1f "
        "MiB; live psyche-download of %d of them: %.1f MiB\n",
        large_body >> 20, send, poll, large_messages, download);
    return true;
}

// The counts of a --waiting list, such as "0,20000"; nothing when it is not one.
std::optional<std::vector<int>> parse_waiting(const std::string& list) {
    std::vector<int> counts;
    std::size_t at = 0;
    while (at <= list.size()) {
        const std::size_t end = std::min(list.find(',', at), list.size());
        int count = 0;
        const auto [stop, error] = std::from_chars(list.data() + at, list.data() + end, count);
        if (error != std::errc() || stop != list.data() + end || count < 0) {
            return std::nullopt;
        }
        counts.push_back(count);
        at = end + 1;
    }
    return counts;
}

bool measure_floors(const std::string& skrim, const std::vector<int>& waiting_counts) {
    return std::all_of(waiting_counts.begin(), waiting_counts.end(),
                       [&](int waiting) { return measure_send_against_floor(skrim, waiting); });
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool floor_only = std::erase(args, "--floor-only") > 0;
    bool wake_only = std::erase(args, "--wake-only") > 0;
    bool scale_only = std::erase(args, "--scale-only") > 0;
    std::vector<int> waiting_counts = {0, 20000, 40000};
    if (auto option = std::find(args.begin(), args.end(), "--waiting"); option != args.end()) {
        std::optional<std::vector<int>> counts =
            option + 1 == args.end() ? std::nullopt : parse_waiting(*(option + 1));
        if (!counts) {
            std::fprintf(stderr, "--waiting takes counts such as 0,20000\n");
            return 2;
        }
        waiting_counts = *counts;
        args.erase(option, option + 2);
    }
    std::string skrim = args.empty() ? SKRIM_UNDER_TEST : args[0];
    std::printf("skrim: %s\n", skrim.c_str());
    if (floor_only) {
        return measure_floors(skrim, waiting_counts) ? 0 : 1;
    }
    if (scale_only) {
        return measure_removal_at_scale(skrim) ? 0 : 1;
    }

    WakeSamples wake;
    if (!measure_wake(skrim, false, wake)) {
        return 1;
    }
    Summary send_summary = summarize(wake.send);
    std::printf("send latency over %d runs: median %.3f ms, mean %.3f ms, max %.3f ms\n", wake_runs,
                send_summary.median, send_summary.mean, send_summary.max);
    print_wake("", "median to the hand-over < 5 ms where the kernel tells", wake);
    if (wake_only) {
        return 0;
    }
    if (skrim_bench::can_go_without_system_watch()) {
        // A skrim that cannot poll without inotify is measured all the same in everything else.
        WakeSamples looked;
        if (measure_wake(skrim, true, looked)) {
            print_wake(" without inotify (the timed look)", "median to the exit < 50 ms", looked);
        } else {
            std::printf("wake latency without inotify: no poll could run\n");
        }
    } else {
        std::printf("wake latency without inotify: not measured (no such user namespace here)\n");
    }

    // Interleaved, so both see the same load on the machine.
    skrim_test::TempHome empty(skrim);
    process::Command list = empty.skrim({"list"});
    process::Command truth(skrim_bench::empty_program());
    std::vector<double> list_times;
    std::vector<double> true_times;
    for (int run = 0; run < startup_runs; ++run) {
        true_times.push_back(time_one(truth));
        list_times.push_back(time_one(list));
    }
    Summary list_summary = summarize(list_times);
    Summary true_summary = summarize(true_times);
    std::printf(
        "skrim list (empty home): median %.3f ms; %s: median %.3f ms; "
        "ratio %.2f (aim: < 2)\n",
        list_summary.median, skrim_bench::empty_program(), true_summary.median,
        list_summary.median / true_summary.median);

    if (!measure_floors(skrim, waiting_counts) || !measure_list_of_many(skrim) ||
        !measure_large_hand_over(skrim) || !measure_concurrent_sends(skrim) ||
        !measure_peak_memory(skrim) || !measure_removal_at_scale(skrim)) {
        return 1;
    }
    return 0;
}
