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

#include "Kz6Func.h"
#include "KzBenchSupport.h"
#include "KzHex.h"
#include "KzPacketVectors.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzTcpPeer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using kzbench::BareClient;
using kzbench::Bytes;

KzStation* g_station = nullptr;
Bytes g_query;
Bytes g_command;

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

    const auto us = benchmark::kMicrosecond;
    kzbench::Register("Facade/Operation", FacadeOperation, us);
    kzbench::Register("Bare/Operation", BareOperation, us);
    kzbench::Register("Bare/OperationPaused", BareOperationPaused, us);
    kzbench::Register("Facade/Exchanges", FacadeExchanges, us);
    kzbench::Register("Bare/Exchanges", BareExchanges, us);
    return kzbench::RunWithRatios(argc, argv, us,
                                  {{"Facade/Operation", "Bare/Operation"},
                                   {"Facade/Operation", "Bare/OperationPaused"},
                                   {"Facade/Exchanges", "Bare/Exchanges"}});
}
