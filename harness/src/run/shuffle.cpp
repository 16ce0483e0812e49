/*
 * Chooses the seed of a random test order and applies it with a Fisher-Yates shuffle. The
 * generator uses only unsigned 64-bit arithmetic, which wraps the same way everywhere, so an order
 * can be repeated from its seed.
 */
#include "run/shuffle.hpp"

#include <chrono>
#include <limits>
#include <utility>

namespace harness {

namespace {

// splitmix64: small, fast and fully specified, unlike the distributions of the standard library
// whose output differs between implementations.
class SplitMix64 {
  public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }

    // Uniform in [0, bound), without modulo bias.
    std::uint64_t below(std::uint64_t bound) {
        // The largest multiple of `bound` that fits. Draws from there up are thrown away, so every
        // remainder is equally likely: for a bound of 10 the top six values are redrawn. `bound`
        // must not be 0; shuffle_tests passes at least 2.
        const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() -
                                    std::numeric_limits<std::uint64_t>::max() % bound;
        std::uint64_t value = next();
        while (value >= limit) {
            value = next();
        }
        return value % bound;
    }

  private:
    std::uint64_t state_;
};

}  // namespace

std::optional<std::uint64_t> shuffle_seed_for(bool shuffle, std::optional<std::uint64_t> given_seed,
                                              std::uint64_t clock_seed) {
    // A given seed turns shuffling on by itself, even when `shuffle` is false.
    if (given_seed) {
        return given_seed;
    }
    if (shuffle) {
        return clock_seed;
    }
    return std::nullopt;
}

std::uint64_t clock_shuffle_seed() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

void shuffle_tests(std::span<TestEntry> tests, std::uint64_t seed) {
    SplitMix64 random(seed);
    // Slots from `remaining` on are final. Three tests draw from 0..2, then 0..1; a pick of the
    // last open slot leaves its entry in place.
    for (std::size_t remaining = tests.size(); remaining > 1; --remaining) {
        const auto pick = static_cast<std::size_t>(random.below(remaining));
        std::swap(tests[remaining - 1], tests[pick]);
    }
}

}  // namespace harness
