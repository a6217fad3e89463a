#include "PlistBombs.h"
#include "plist/KeyedArchive.h"
#include "plist/PropertyList.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace plist;

namespace {

// AddressSanitizer's shadow memory and quarantine weigh more than the reads measured here.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMemoryMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMemoryMeasured = false;
#else
constexpr bool kMemoryMeasured = true;
#endif
#else
constexpr bool kMemoryMeasured = true;
#endif

// Exit codes of the child that reads a bomb.
constexpr int kRefused = 0;
constexpr int kAccepted = 1;
constexpr int kOtherError = 2;

struct Outcome {
    int code = -1;
    std::size_t peakBytes = 0;
};

// Reads in a child process, so that its peak memory is its own.
Outcome readInChild(const testsupport::PlistBomb& bomb) {
    const pid_t child = ::fork();
    if (child == 0) {
        int code = kAccepted;
        try {
            if (bomb.keyedArchive)
                keyedUnarchive(bomb.bytes);
            else
                readPropertyList(bomb.bytes);
        } catch (const ParseError&) {
            code = kRefused;
        } catch (...) {
            code = kOtherError;
        }
        ::_exit(code);
    }
    Outcome outcome;
    int status = 0;
    rusage usage{};
    if (child > 0 && ::wait4(child, &status, 0, &usage) == child && WIFEXITED(status)) {
        outcome.code = WEXITSTATUS(status);
        outcome.peakBytes = static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    }
    return outcome;
}

} // namespace

// Every bomb is refused, and the read that refuses it never holds more than four times the file
// (which is in memory too) plus 64 MB.
TEST(ReadBudget, RefusesBombsWithinFourTimesTheFileAndSixtyFourMegabytes) {
    for (std::size_t size : {std::size_t{1} << 20, std::size_t{24} << 20}) {
        for (int kind = 0; kind < testsupport::kPlistBombKinds; ++kind) {
            const testsupport::PlistBomb bomb = testsupport::plistBomb(kind, size);
            const Outcome outcome = readInChild(bomb);
            EXPECT_EQ(outcome.code, kRefused) << bomb.name << " of " << bomb.bytes.size() << " bytes";
            if (kMemoryMeasured) {
                EXPECT_LE(outcome.peakBytes, 4 * bomb.bytes.size() + (std::size_t{64} << 20))
                    << bomb.name << " of " << bomb.bytes.size() << " bytes";
            }
        }
    }
}

TEST(ReadBudget, GrowsWithTheInputUpToItsCeiling) {
    EXPECT_EQ(ReadBudget::forInput(0), std::uint64_t{56} << 20);
    EXPECT_EQ(ReadBudget::forInput(std::uint64_t{10} << 20), std::uint64_t{86} << 20);
    EXPECT_EQ(ReadBudget::forInput(std::uint64_t{1} << 30), std::uint64_t{800} << 20);
    EXPECT_EQ(ReadBudget::forInput(~std::uint64_t{0}), std::uint64_t{800} << 20);
}
