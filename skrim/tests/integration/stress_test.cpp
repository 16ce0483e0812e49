#include <atomic>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "skrim_fixture.hpp"

namespace skrim_test {
namespace {

using namespace std::chrono_literals;

constexpr int sender_count = 8;
constexpr int messages_per_sender = 100;
// The conversion comes before the product, so 8 * 100 = 800 is a std::size_t and compares with the
// running total without mixing signedness.
constexpr std::size_t total_messages = std::size_t{sender_count} * messages_per_sender;

struct Received {
    std::string sender;
    std::string body;
};

// Splits poll output into its messages; every body here is one line.
std::vector<Received> parse_handovers(const std::string& out, std::string& problem) {
    // A hand-over is two lines, marker and body. Parsing stops at the first piece that does not
    // fit and describes it in `problem`; the messages before it are still returned.
    std::vector<Received> received;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t marker_end = out.find('\n', at);
        // npos is passed on as it is: npos + 1 wraps to 0, and the search would start again at the
        // beginning of the output.
        std::size_t body_end =
            marker_end == std::string::npos ? marker_end : out.find('\n', marker_end + 1);
        // 13 is the length of "__REPLY_TO__:". A shorter remainder simply compares unequal.
        if (body_end == std::string::npos || out.compare(at, 13, "__REPLY_TO__:") != 0) {
            problem = "malformed hand-over at byte " + std::to_string(at) + ": " + out.substr(at);
            return received;
        }
        // For "__REPLY_TO__:peer\nhi\n" at 0, marker_end is 17 and body_end 20: the sender is the
        // 4 bytes from 13, the body the 2 bytes from 18, and the next hand-over would start at 21.
        received.push_back({out.substr(at + 13, marker_end - at - 13),
                            out.substr(marker_end + 1, body_end - marker_end - 1)});
        at = body_end + 1;
    }
    return received;
}

// The threads of one test. What a thread's body throws (a run that could not start its child)
// is kept for the test to report: an exception that leaves a thread ends the whole program
// without a word. Every thread is joined before the test ends, however it ends.
class TestThreads {
  public:
    TestThreads() = default;
    TestThreads(const TestThreads&) = delete;
    TestThreads& operator=(const TestThreads&) = delete;
    ~TestThreads() { join(); }

    template <class Body>
    void start(Body body) {
        threads_.emplace_back([this, body = std::move(body)]() mutable {
            try {
                body();
            } catch (const std::exception& error) {
                const std::lock_guard<std::mutex> guard(lock_);
                thrown_ += std::string(error.what()) + "\n";
            }
        });
    }

    // Waits for every thread; what they threw, one line each, or nothing.
    std::string join() {
        for (std::thread& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        const std::lock_guard<std::mutex> guard(lock_);
        return thrown_;
    }

  private:
    std::vector<std::thread> threads_;
    std::mutex lock_;
    std::string thrown_;
};

using Stress = SkrimTest;

TEST_F(Stress, ConcurrentSendersAndSuccessivePollsLoseAndRepeatNothing) {
    ASSERT_EQ(skrim({"setup", "hub"}).status.code, 0);

    std::atomic<int> failed_sends{0};
    TestThreads senders;
    for (int s = 0; s < sender_count; ++s) {
        senders.start([&, s] {
            const std::string sender = "sender" + std::to_string(s);
            for (int m = 0; m < messages_per_sender; ++m) {
                process::Output sent = run(home.skrim({"send", "hub", sender},
                                                      sender + "-m" + std::to_string(m) + "\n"))
                                           .output;
                if (sent.status.code != 0) {
                    ++failed_sends;
                }
            }
        });
    }

    // Polls with --once, one after another, until every message came through. A lost message
    // would leave the last poll waiting for nothing: its timeout ends the test.
    std::map<std::string, int> seen;
    std::map<std::string, int> last_index;
    std::size_t total = 0;
    int polls = 0;
    std::string problem;
    while (total < total_messages && problem.empty()) {
        process::Output poll = run(home.skrim({"poll", "hub", "--once"}), 60s).output;
        ++polls;
        if (poll.status.code != 0) {
            problem = "poll " + std::to_string(polls) + " failed after " + std::to_string(total) +
                      " messages; stderr: " + poll.stderr_bytes;
            break;
        }
        for (const Received& message : parse_handovers(poll.stdout_bytes, problem)) {
            ++total;
            ++seen[message.body];
            // Each sender sends one after another, so its messages arrive in that order.
            std::size_t dash = message.body.rfind("-m");
            int index = std::stoi(message.body.substr(dash + 2));
            auto previous = last_index.find(message.sender);
            if (previous != last_index.end() && previous->second >= index) {
                problem = message.body + " came after message " + std::to_string(previous->second) +
                          " of its sender";
            }
            last_index[message.sender] = index;
        }
    }
    ASSERT_EQ(senders.join(), "");
    ASSERT_EQ(problem, "");
    EXPECT_EQ(failed_sends.load(), 0);
    EXPECT_EQ(total, total_messages);
    for (int s = 0; s < sender_count; ++s) {
        for (int m = 0; m < messages_per_sender; ++m) {
            std::string body = "sender" + std::to_string(s) + "-m" + std::to_string(m);
            EXPECT_EQ(seen[body], 1) << body;
        }
    }
    EXPECT_TRUE(inbox("hub").empty());
    RecordProperty("polls", polls);
}

TEST_F(Stress, StopAndSetupRacingDeliveriesLeaveNoHalfPerch) {
    constexpr int rounds = 25;
    constexpr int deliveries_per_thread = 50;
    std::atomic<int> bad{0};
    std::mutex report_lock;
    std::string report;
    auto note = [&](const std::string& what, const process::Output& finished) {
        ++bad;
        std::lock_guard<std::mutex> guard(report_lock);
        report += what + " exit " + std::to_string(finished.status.code_or_minus_one()) + ": " +
                  finished.stderr_bytes + "\n";
    };

    TestThreads threads;
    threads.start([&] {
        for (int round = 0; round < rounds; ++round) {
            for (const char* command : {"setup", "stop"}) {
                process::Output finished = run(home.skrim({command, "flaky"})).output;
                if (finished.status.code != 0 || contains(finished.stderr_bytes, "skrim:")) {
                    note(command, finished);
                }
            }
        }
    });
    for (int t = 0; t < 2; ++t) {
        threads.start([&, t] {
            for (int m = 0; m < deliveries_per_thread; ++m) {
                process::Output sent =
                    run(home.skrim({"deliver", "flaky", "d" + std::to_string(t)}, "racing\n"))
                        .output;
                bool ok = (sent.status.code == 0 && contains(sent.stderr_bytes, "SENT:flaky")) ||
                          (sent.status.code == 1 && contains(sent.stderr_bytes, "NO_PERCH:flaky"));
                if (!ok || contains(sent.stderr_bytes, "skrim:")) {
                    note("deliver", sent);
                }
            }
        });
    }
    ASSERT_EQ(threads.join(), "");
    EXPECT_EQ(bad.load(), 0) << report;
    // The last command was a stop: nothing of the perch may remain.
    EXPECT_FALSE(std::filesystem::exists(home.perch("flaky")));
}

}  // namespace
}  // namespace skrim_test
