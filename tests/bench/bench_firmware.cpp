// The firmware write through the facade over loopback TCP against the simulated station,
// beside a bare socket client that puts the same bytes on the wire stop-and-wait: connect, the
// protocol-3 controller query, the (161,11) begin record, the file in (161,12) chunks of 0x300
// bytes, the (162,3) activation, each reply read until its 0x5A, close. The bare client's
// frames are built once before the run (Kz6Packet, outside the timing), so it costs only the
// socket work; the facade packs, checks and unpacks every frame and reports the progress.
//
//   Facade/Operation        KzTcpPeer::Connect, Kz6Func::WriteConfigFile("F001"), deleted
//   Bare/Operation          socket, connect, the same exchanges, close
//   Bare/OperationPaused    the same with the TCP transport's pauses (5 ms, 10 ms)
//   Facade/Transfer         Kz6Func::WriteConfigFile on a connection made beforehand
//   Bare/Transfer           the exchanges on a connection made beforehand
//
// After the run it prints facade / bare for the pairs: the whole operation (with and without
// the transport's prescribed pauses counted on the bare side) and the transfer alone. The
// loopback times vary with the machine's load: run with --benchmark_repetitions=5 for means.

#include "Kz6Func.h"
#include "Kz6Packet.h"
#include "KzHex.h"
#include "KzPacketVectors.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzTcpPeer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t FirmwareBytes = 200 * 1024;
constexpr uint32_t ChunkBytes = 0x300;

KzStation* g_station = nullptr;
Bytes g_image;
std::vector<Bytes> g_frames;  // the query, the begin record, the chunks, the activation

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

    void Transfer()
    {
        for (const Bytes& frame : g_frames)
            benchmark::DoNotOptimize(Exchange(frame));
    }

private:
    int m_fd = -1;
    std::array<uint8_t, 65536> m_buffer{};
};

Bytes Frame(uint8_t group, uint8_t code, const Bytes& data)
{
    // The station's protocol fields (controller byte 1, word 0xFFFE, flag 1), mode 150.
    Kz6Packet packet(1, 0xFFFE, 1, 0xFFFE);
    packet.SetEncrypt(Kz6Packet::ModeNone, nullptr);
    Bytes out(65536);
    uint32_t length = static_cast<uint32_t>(out.size());
    packet.Pack(group, code, data.data(), static_cast<uint32_t>(data.size()), out.data(), &length);
    if (length == 0)
        throw std::runtime_error("cannot pack a frame");
    out.resize(length);
    return out;
}

void PutU32(Bytes& bytes, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
}

// The frames the facade sends for the image, as the bare client sends them.
std::vector<Bytes> BuildFrames()
{
    std::vector<Bytes> frames;
    frames.push_back(KzHex::FromHex(KzPacketVectors::Pack3[0].frame));  // (0xA2, 0)
    const Bytes name = {'F', '0', '0', '1'};
    Bytes begin = name;
    begin.push_back(4);
    PutU32(begin, static_cast<uint32_t>(g_image.size()));
    begin.push_back(1);
    begin.insert(begin.end(), g_image.end() - 4, g_image.end());
    frames.push_back(Frame(0xA1, 11, begin));
    for (size_t offset = 0; offset < g_image.size(); offset += ChunkBytes) {
        const size_t count = std::min<size_t>(ChunkBytes, g_image.size() - offset);
        Bytes chunk = name;
        chunk.push_back(offset + count == g_image.size() ? 1 : 0);
        PutU32(chunk, static_cast<uint32_t>(offset));
        chunk.insert(chunk.end(), g_image.begin() + static_cast<long>(offset),
                     g_image.begin() + static_cast<long>(offset + count));
        frames.push_back(Frame(0xA1, 12, chunk));
    }
    frames.push_back(Frame(0xA2, 3, name));
    return frames;
}

std::atomic<float> g_percent{0.0f};
std::atomic<float> g_speed{0.0f};

int FacadeWrite(KzTcpPeer& peer)
{
    Kz6Func func(&peer);
    func.percent = &g_percent;
    func.speed = &g_speed;
    return func.WriteConfigFile(L"F001", 4, g_image.data(), static_cast<uint32_t>(g_image.size()),
                                ChunkBytes);
}

// The station's request log would grow with every iteration: emptied outside the timing.
void ClearLog(benchmark::State& state)
{
    state.PauseTiming();
    g_station->ClearRequests();
    state.ResumeTiming();
}

void FacadeOperation(benchmark::State& state)
{
    for (auto _ : state) {
        KzTcpPeer peer;
        if (peer.Connect("127.0.0.1", g_station->TcpPort(), 3) != KzResult::Ok ||
            FacadeWrite(peer) != KzResult::FirmwareActivated) {
            state.SkipWithError("facade write failed");
            break;
        }
        ClearLog(state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_image.size()));
}

void BareOperation(benchmark::State& state)
{
    for (auto _ : state) {
        BareClient client(g_station->TcpPort());
        client.Transfer();
        ClearLog(state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_image.size()));
}

void BareOperationPaused(benchmark::State& state)
{
    for (auto _ : state) {
        {
            BareClient client(g_station->TcpPort());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            client.Transfer();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ClearLog(state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_image.size()));
}

void FacadeTransfer(benchmark::State& state)
{
    KzTcpPeer peer;
    if (peer.Connect("127.0.0.1", g_station->TcpPort(), 3) != KzResult::Ok) {
        state.SkipWithError("cannot connect");
        return;
    }
    for (auto _ : state) {
        if (FacadeWrite(peer) != KzResult::FirmwareActivated) {
            state.SkipWithError("facade write failed");
            break;
        }
        ClearLog(state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_image.size()));
}

void BareTransfer(benchmark::State& state)
{
    BareClient client(g_station->TcpPort());
    for (auto _ : state) {
        client.Transfer();
        ClearLog(state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_image.size()));
}

// Keeps the real time of every benchmark for the ratios: the mean of the repetitions when
// there are several (--benchmark_repetitions, advisable on a busy machine), else the one run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean")
                means[name] = run.GetAdjustedRealTime();
            else if (run.run_type == Run::RT_Iteration)
                times[name] = run.GetAdjustedRealTime();
        }
        for (const auto& [name, mean] : means)
            times[name] = mean;
    }
    std::map<std::string, double> times;

private:
    std::map<std::string, double> means;
};

void PrintRatio(const RatioReporter& reporter, const std::string& facade, const std::string& bare)
{
    const auto f = reporter.times.find(facade);
    const auto b = reporter.times.find(bare);
    if (f == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
        return;
    std::printf("%-16s / %-20s = %.2f  (%.2f ms / %.2f ms)\n", facade.c_str(), bare.c_str(),
                f->second / b->second, f->second, b->second);
}

}  // namespace

int main(int argc, char** argv)
{
    g_image.resize(FirmwareBytes);
    uint32_t x = 0x2468ACE1;
    for (uint8_t& b : g_image) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 24);
    }
    g_frames = BuildFrames();

    KzStation station;
    station.Start();
    g_station = &station;

    const auto ms = benchmark::kMillisecond;
    benchmark::RegisterBenchmark("Facade/Operation", FacadeOperation)->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("Bare/Operation", BareOperation)->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("Bare/OperationPaused", BareOperationPaused)->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("Facade/Transfer", FacadeTransfer)->UseRealTime()->Unit(ms);
    benchmark::RegisterBenchmark("Bare/Transfer", BareTransfer)->UseRealTime()->Unit(ms);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio(reporter, "Facade/Operation", "Bare/Operation");
    PrintRatio(reporter, "Facade/Operation", "Bare/OperationPaused");
    PrintRatio(reporter, "Facade/Transfer", "Bare/Transfer");

    // The last write arrived whole.
    const KzStationState state = station.State();
    const auto it = state.files.find("F001");
    if (it == state.files.end() || it->second != g_image) {
        std::fprintf(stderr, "the station does not hold the firmware image\n");
        return 1;
    }
    return 0;
}
