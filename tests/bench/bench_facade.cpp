// One device operation through the facade over loopback TCP against the simulated station,
// beside a bare socket client that does the same work with nothing of the core: connect, the
// protocol-3 controller query, the protocol-6 live-data read (167, 2), each reply read until
// its 0x5A, close. The bare client sends frames built beforehand (KzPacketVectors.h).
//
//   Facade/Operation   KzTcpPeer::Connect, Kz6Func::ReadSensorData, the transport deleted
//   Bare/Operation     socket, connect, two exchanges, close
//   Bare/OperationPaused  the same with the TCP transport's pauses (5 ms, 10 ms)
//   Facade/Exchanges   Kz6Func::ReadSensorData on a connection made beforehand
//   Bare/Exchanges     the two exchanges on a connection made beforehand
//
// After the run it prints facade / bare for both pairs. The whole operation includes the
// pauses the TCP transport makes after connecting (5 ms) and after closing (10 ms); the
// exchange pair shows the cost of the packet, command and facade layers themselves.

#include "KzHex.h"
#include "KzPacketVectors.h"
#include "KzResult.h"
#include "KzStation.h"
#include "Kz6Func.h"
#include "KzTcpPeer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

KzStation* g_station = nullptr;
Bytes g_query;
Bytes g_command;

// ---- The bare client: POSIX sockets, blocking, nothing of the core ----

class BareClient {
public:
    explicit BareClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            throw std::runtime_error("bare client: cannot connect");
    }
    ~BareClient()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
    }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    // Sends the frame and reads until a received piece holds 0x5A; the bytes received.
    size_t Exchange(const Bytes& frame)
    {
        if (::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(frame.size()))
            throw std::runtime_error("bare client: send failed");
        size_t total = 0;
        for (;;) {
            const ssize_t n = ::recv(m_fd, m_buffer.data() + total, m_buffer.size() - total, 0);
            if (n <= 0)
                throw std::runtime_error("bare client: receive failed");
            const auto begin = m_buffer.begin() + static_cast<long>(total);
            total += static_cast<size_t>(n);
            if (std::find(begin, begin + n, 0x5A) != begin + n)
                return total;
        }
    }

private:
    int m_fd = -1;
    std::array<uint8_t, 65536> m_buffer{};
};

int FacadeRead(KzTcpPeer& peer)
{
    static std::vector<uint8_t> reply(65536);  // the caller's buffer, made once
    uint16_t length = 0;
    Kz6Func func(&peer);
    const int result = func.ReadSensorData(reply.data(), 65536, &length);
    benchmark::DoNotOptimize(length);
    return result;
}

void FacadeOperation(benchmark::State& state)
{
    for (auto _ : state) {
        KzTcpPeer peer;
        if (peer.Connect("127.0.0.1", g_station->TcpPort(), 3) != KzResult::Ok ||
            FacadeRead(peer) != KzResult::Ok) {
            state.SkipWithError("facade operation failed");
            break;
        }
    }
}

void BareOperation(benchmark::State& state)
{
    for (auto _ : state) {
        BareClient client(g_station->TcpPort());
        benchmark::DoNotOptimize(client.Exchange(g_query));
        benchmark::DoNotOptimize(client.Exchange(g_command));
    }
}

// The bare operation with the transport's two pauses (5 ms after connecting, 10 ms after
// closing), so that the rest of the facade operation can be compared.
void BareOperationPaused(benchmark::State& state)
{
    for (auto _ : state) {
        {
            BareClient client(g_station->TcpPort());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            benchmark::DoNotOptimize(client.Exchange(g_query));
            benchmark::DoNotOptimize(client.Exchange(g_command));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void FacadeExchanges(benchmark::State& state)
{
    KzTcpPeer peer;
    if (peer.Connect("127.0.0.1", g_station->TcpPort(), 3) != KzResult::Ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        if (FacadeRead(peer) != KzResult::Ok) {
            state.SkipWithError("facade exchanges failed");
            break;
        }
    }
}

void BareExchanges(benchmark::State& state)
{
    BareClient client(g_station->TcpPort());
    for (auto _ : state) {
        benchmark::DoNotOptimize(client.Exchange(g_query));
        benchmark::DoNotOptimize(client.Exchange(g_command));
    }
}

// Keeps the mean real time of every benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

void PrintRatio(const RatioReporter& reporter, const std::string& facade, const std::string& bare)
{
    const auto f = reporter.times.find(facade);
    const auto b = reporter.times.find(bare);
    if (f == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
        return;
    std::printf("%-18s / %-20s = %.2f  (%.1f us / %.1f us)\n", facade.c_str(), bare.c_str(),
                f->second / b->second, f->second, b->second);
}

}  // namespace

int main(int argc, char** argv)
{
    namespace V = KzPacketVectors;
    g_query = KzHex::FromHex(V::Pack3[0].frame);    // (0xA2, 0)
    g_command = KzHex::FromHex(V::Pack6[0].frame);  // (167, 2), mode 150, no barcode

    KzStationConfig config;
    config.state.live = KzStationState::DefaultLive({1, 2, 3, 4, 5, 6});
    KzStation station(config);
    station.Start();
    g_station = &station;

    benchmark::RegisterBenchmark("Facade/Operation", FacadeOperation)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Bare/Operation", BareOperation)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Bare/OperationPaused", BareOperationPaused)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Facade/Exchanges", FacadeExchanges)->UseRealTime()->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Bare/Exchanges", BareExchanges)->UseRealTime()->Unit(benchmark::kMicrosecond);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio(reporter, "Facade/Operation", "Bare/Operation");
    PrintRatio(reporter, "Facade/Operation", "Bare/OperationPaused");
    PrintRatio(reporter, "Facade/Exchanges", "Bare/Exchanges");
    return 0;
}
