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
#include "KzBenchSupport.h"
#include "KzHex.h"
#include "KzPacketVectors.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzTcpPeer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using kzbench::BareClient;
using kzbench::Bytes;

constexpr size_t FirmwareBytes = 200 * 1024;
constexpr uint32_t ChunkBytes = 0x300;

KzStation* g_station = nullptr;
Bytes g_image;
std::vector<Bytes> g_frames;  // the query, the begin record, the chunks, the activation

// The bare client's whole transfer: every frame, each reply read.
void Transfer(BareClient& client)
{
    for (const Bytes& frame : g_frames)
        benchmark::DoNotOptimize(client.Exchange(frame));
}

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
        Transfer(client);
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
            Transfer(client);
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
        Transfer(client);
        ClearLog(state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_image.size()));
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
    kzbench::Register("Facade/Operation", FacadeOperation, ms);
    kzbench::Register("Bare/Operation", BareOperation, ms);
    kzbench::Register("Bare/OperationPaused", BareOperationPaused, ms);
    kzbench::Register("Facade/Transfer", FacadeTransfer, ms);
    kzbench::Register("Bare/Transfer", BareTransfer, ms);
    const int run = kzbench::RunWithRatios(argc, argv, ms,
                                           {{"Facade/Operation", "Bare/Operation"},
                                            {"Facade/Operation", "Bare/OperationPaused"},
                                            {"Facade/Transfer", "Bare/Transfer"}});
    if (run != 0)
        return run;

    // The last write arrived whole.
    const KzStationState state = station.State();
    const auto it = state.files.find("F001");
    if (it == state.files.end() || it->second != g_image) {
        std::fprintf(stderr, "the station does not hold the firmware image\n");
        return 1;
    }
    return 0;
}
