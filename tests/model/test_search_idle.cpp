// The search thread where no adapter can broadcast: inside a private network namespace with
// only loopback up (scripts/netns-run.sh --loopback-only), every pass fails to open at once.
// The thread must still not spin: each pass lasts at least its collection window.

#include "KzAdapters.h"
#include "KzNetns.h"
#include "KzOnlineDevice.h"
#include "KzSensor.h"
#include "childform/thread.h"

#include <QCoreApplication>
#include <QMutex>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include <time.h>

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

TEST_F(IdleSearch, TwoSecondsWithoutAnAdapterHardlyUseTheProcessor)
{
    QMutex mutex;
    std::vector<KZ_ONLINE_DEVICE> devices;
    AsyncSearchControllers thread(&mutex, devices);

    const double cpuStart = ProcessCpuSeconds();
    thread.start();
    std::this_thread::sleep_for(2s);  // this thread uses no processor time meanwhile
    const auto stopStart = std::chrono::steady_clock::now();
    thread.stop();
    const auto stopTook = std::chrono::steady_clock::now() - stopStart;
    const double used = ProcessCpuSeconds() - cpuStart;

    EXPECT_LT(used, 0.5) << "CPU seconds used by 2 s of searching";
    EXPECT_LT(stopTook, 100ms) << "stop() cuts the wait between passes short";
    EXPECT_FALSE(thread.isRunning());
    EXPECT_TRUE(devices.empty());
    RecordProperty("cpu_ms", static_cast<int>(used * 1000));
}

// The same object searches again after a stop, and a stop right after the start is prompt.
TEST_F(IdleSearch, StopRightAfterStartIsPrompt)
{
    QMutex mutex;
    std::vector<KZ_ONLINE_DEVICE> devices;
    AsyncSearchControllers thread(&mutex, devices);
    for (int round = 0; round < 3; ++round) {
        thread.start();
        std::this_thread::sleep_for(30ms);  // inside the first pass's window
        const auto start = std::chrono::steady_clock::now();
        thread.stop();
        EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "round " << round;
        EXPECT_FALSE(thread.isRunning());
    }
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
