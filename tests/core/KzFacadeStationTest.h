#pragma once
// The fixture of the facade tests against the simulated station on 127.0.0.1. The station
// starts from config on first use, so a test may change config first. Run is one operation
// the way the sensor model runs it: its own TCP connection, a facade, one method, the
// connection closed.
//
// Options is the test's own record of what an operation is given: it has secondMs (the TCP
// transport's second, which tests shorten) and Apply(Kz6Func&), which sets the facade's fields.

#include "Kz6Func.h"
#include "KzResult.h"
#include "KzStation.h"
#include "KzTcpPeer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

template <typename Options>
class KzFacadeStationTest : public testing::Test {
protected:
    KzStation& Station()
    {
        if (!station) {
            station = std::make_unique<KzStation>(config);
            station->Start();
        }
        return *station;
    }

    // The connection's result when it fails, else the method's.
    int Run(const std::function<int(Kz6Func&)>& method, const Options& options = Options())
    {
        KzTcpPeer peer;
        peer.SetSecondMsForTests(options.secondMs);
        const int connected = peer.Connect("127.0.0.1", Station().TcpPort(), 3);
        if (connected != KzResult::Ok)
            return connected;
        Kz6Func func(&peer);
        options.Apply(func);
        return method(func);
    }

    KzStationConfig config;
    std::unique_ptr<KzStation> station;
};
