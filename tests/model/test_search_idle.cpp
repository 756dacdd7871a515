// The search thread where no adapter can broadcast: inside a private network namespace with
// only loopback up (scripts/netns-run.sh --loopback-only), every pass fails to open at once.
// The thread must still not spin: each pass lasts at least its collection window; and stop()
// must not wait that window out.

#include "KzAdapters.h"
#include "KzNetns.h"
#include "KzOnlineDevice.h"
#include "KzSensor.h"
#include "childform/thread.h"

#include <QCoreApplication>
#include <QMutex>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <ifaddrs.h>
#include <time.h>

namespace {

// Each pass reads the adapter list once (getifaddrs) and, finding no adapter, ends there: the
// reads count the passes.
std::atomic<int> g_adapterListReads{0};

}  // namespace

// Takes the place of the C library's getifaddrs in this program: counts each read and hands it
// on to the library's own.
extern "C" int getifaddrs(struct ifaddrs** list) noexcept
{
    using Real = int (*)(struct ifaddrs**);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "getifaddrs"));
    g_adapterListReads.fetch_add(1);
    return real != nullptr ? real(list) : -1;
}

using namespace std::chrono_literals;

namespace {

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

class IdleSearch : public testing::Test {
protected:
    void SetUp() override
    {
        KZ_REQUIRE_PRIVATE_NETNS();
        const auto adapters = kzplatform::ListAdapters();
        ASSERT_TRUE(adapters.Ok()) << adapters.error;
        if (!adapters.value.empty())
            GTEST_SKIP() << "the namespace has an adapter to broadcast from; run through "
                            "scripts/netns-run.sh --loopback-only";
    }
};

}  // namespace

// Every pass fails at once here, so a thread that did not wait out the rest of each 100 ms
// window would spin: it would use nearly all of the two seconds (at least a share of a core
// however busy the machine is), where the waiting one uses a few milliseconds. Each pass lasts
// at least its window, so the passes that start in the time the search ran are at most that
// time over 100 ms, plus the one at the start, however busy the machine is; a thread that waited
// a third of the window would make about three times as many.
TEST_F(IdleSearch, TwoSecondsWithoutAnAdapterHardlyUseTheProcessor)
{
    QMutex mutex;
    std::vector<KZ_ONLINE_DEVICE> devices;
    AsyncSearchControllers thread(&mutex, devices);

    const int readsBefore = g_adapterListReads.load();
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ProcessCpuSeconds();
    thread.start();
    std::this_thread::sleep_for(2s);  // this thread uses no processor time meanwhile
    thread.stop();
    const double used = ProcessCpuSeconds() - cpuStart;
    const long long ranMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
    const int passes = g_adapterListReads.load() - readsBefore;

    EXPECT_LT(used, 0.25) << "CPU seconds used by 2 s of searching";
    EXPECT_GE(passes, 1) << "no pass was counted";
    EXPECT_LE(passes, ranMs / 100 + 1) << "passes in " << ranMs << " ms of searching";
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(devices.empty());
    RecordProperty("cpu_ms", static_cast<int>(used * 1000));
    RecordProperty("passes", passes);
}

// stop() wakes a pass that waits out the rest of its window: wherever in a pass it comes, it
// returns without waiting for the window's end (well under a millisecond on a quiet machine);
// each stop must take less than 300 ms. The passes get a window of a second, so that a stop that
// had to wait for the window's end (on average half a second, and more than the limit in seven
// stops of ten) stands far apart from a prompt one that a busy machine delays by some tens of
// milliseconds. The same object searches again after each stop.
TEST_F(IdleSearch, StopIsPromptAtAnyPointOfAPass)
{
    constexpr uint32_t kWindowMs = 1000;
    constexpr long long kPromptUs = 300000;
    QMutex mutex;
    std::vector<KZ_ONLINE_DEVICE> devices;
    AsyncSearchControllers thread(&mutex, devices, kWindowMs);
    std::mt19937 random(20261214);  // fixed: a failure can be repeated
    std::uniform_int_distribution<int> pointMs(0, 2 * kWindowMs - 1);
    std::vector<std::chrono::microseconds> took;
    for (int round = 0; round < 10; ++round) {
        const auto point = std::chrono::milliseconds(pointMs(random));
        thread.start();
        std::this_thread::sleep_for(point);  // somewhere in the first two passes
        const auto start = std::chrono::steady_clock::now();
        thread.stop();
        took.push_back(std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start));
        EXPECT_LT(took.back().count(), kPromptUs)
            << "microseconds taken by a stop " << point.count() << " ms after the start";
        EXPECT_FALSE(thread.isRunning());
    }
    RecordProperty("slowest_stop_us",
                   static_cast<int>(std::max_element(took.begin(), took.end())->count()));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
