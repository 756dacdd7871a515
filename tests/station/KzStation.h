#pragma once
// The simulated station: the one device-side implementation of the protocols, the real peer
// of every transport, command and page test. It runs on its own thread, listens on TCP (and,
// inside a private network namespace, on UDP), answers protocol-3 controller queries and
// searches and protocol-6 commands as a station would, keeps a log of every request and can
// misbehave on purpose.
//
// Use in a test
// -------------
//   KzStationConfig config;                       // TCP on 127.0.0.1, port 0 (any free port)
//   config.state.barcode = "KZSIM00000000042";    // identity, live values, password, ...
//   config.state.password = "123456";
//   KzStation station(config);
//   station.Start();                              // returns once listening; throws on failure
//   KzTcpPeer peer; peer.Connect("127.0.0.1", station.TcpPort(), 3);
//   ... run the operation under test ...
//   ASSERT_TRUE(station.WaitForRequests(2, std::chrono::seconds(1)));
//   auto log = station.Requests();                // controller query, then the command
//   EXPECT_EQ(log[1].encryptMode, 2);             // decoded header fields, group, code, data
//   EXPECT_EQ(station.State().modbusAddress, 7);  // what a set command changed
//
// Faults are set before the call (KzStationFault.h); the first matching fault with hits
// left applies to a request:
//   station.AddFault(KzStationFault::Refuse(20).On(0xA7, 2).Times(1));
//   station.AddFault(KzStationFault::Delay(std::chrono::milliseconds(1500)));
//   station.ClearFaults();
// State can change while the station runs: station.ModifyState([](KzStationState& s) {...}).
// A command the station does not know yet gets a handler: station.SetHandler(g, c, fn). Handlers
// run on the station's thread with its lock held: they use the context's state and must not
// call the station's own methods.
// Serial: config.serial = true; open station.SerialPath() as the port (a pseudo-terminal).
// UDP: config.udpPorts = {5009, 5007}; only inside a private network namespace (the socket
// binds 0.0.0.0 with SO_REUSEADDR, so several stations in one namespace all hear a search).
// A UDP datagram that begins with "AT+" (and, during a module firmware upgrade, every datagram
// that is no frame) goes to the station's Wi-Fi module, which answers in plain text
// (KzStationWifiModule.h); it is not logged as a request.
// The destructor stops the thread promptly (Stop() does the same; both are idempotent).
//
// Device behaviour (protocol-6 request, in this order; a request that fails a step before
// the key check is not answered, and its log record's problem says why):
//   frame ends -> header variant from the request's own flags and mode byte -> header check
//   byte -> application length within the body -> CRC -> a known mode (150, 2, 3) -> command
//   data length within the application data -> barcode (when the request carries one) equal
//   to the station's -> destination 0xFFFE or the station's address -> key check (refusals
//   20 no key but a password is set, 23 wrong key, 22 a key but no password set; the
//   state's status... fields hold them) -> handler of (group, code) (none: refusal 1).
// A fault's refusal takes the place of the key check and the handler; with any other fault
// the handler runs (a set command is carried out even when its answer is lost).
// Every answer uses the request's header variant (barcode, mode, key index), the request's
// destination and sequence number, and the station's protocol fields and barcode.
// Protocol-3 requests (no key, no addressing) are answered with protocol-6 reply frames
// (kind 7) or, when state.protocolKind is 5, with a kind-5 protocol-3 header.

#include "KzStationCommands.h"
#include "KzStationFault.h"
#include "KzStationFd.h"
#include "KzStationRequest.h"
#include "KzStationState.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct KzStationConfig {
    bool tcp = true;
    std::string tcpAddress = "127.0.0.1";
    uint16_t tcpPort = 0;  // 0: any free port, published by KzStation::TcpPort()
    // UDP ports bound on udpAddress (5009 for the search, 5007 for commands by broadcast).
    // Only ever inside a private network namespace.
    std::vector<uint16_t> udpPorts;
    std::string udpAddress = "0.0.0.0";
    // A serial side: a pseudo-terminal pair whose slave path KzStation::SerialPath() publishes
    // (KzStationPty.h); the station answers protocol-6 and protocol-3 requests on it.
    bool serial = false;
    KzStationState state;
};

class KzStation {
public:
    explicit KzStation(KzStationConfig config = KzStationConfig());
    ~KzStation();
    KzStation(const KzStation&) = delete;
    KzStation& operator=(const KzStation&) = delete;

    // Opens the sockets on the station's thread and returns once they listen; throws
    // std::runtime_error (the thread ended) when one cannot be opened. Start once.
    void Start();
    // Stops the thread and closes every socket; harmless when not running.
    void Stop();
    bool Running() const;

    // Valid after Start().
    uint16_t TcpPort() const;
    const std::string& TcpAddress() const;
    std::vector<uint16_t> UdpPorts() const;
    // The pseudo-terminal slave to open as the serial port; empty without config.serial.
    const std::string& SerialPath() const;

    // A copy of the state, and a change made under the station's lock.
    KzStationState State() const;
    void ModifyState(const std::function<void(KzStationState&)>& change);

    // Handler of (group, code); replaces the station's own. RemoveHandler: refusal 1 from then on.
    void SetHandler(uint8_t group, uint8_t code, KzStationHandler handler);
    void RemoveHandler(uint8_t group, uint8_t code);

    void AddFault(const KzStationFault& fault);
    void ClearFaults();

    // TCP connections accepted since the start (a client that connected but sent nothing
    // leaves no request in the log).
    size_t ConnectionCount() const;

    // Request log, in arrival order.
    std::vector<KzStationRequest> Requests() const;
    size_t RequestCount() const;
    // Waits until the log holds at least count records; false when the time-out passed first.
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const;
    void ClearRequests();

private:
    struct Output {
        std::vector<uint8_t> bytes;
        std::chrono::milliseconds delay{0};
    };
    struct Outcome {
        std::vector<Output> outputs;
        bool close = false;
    };
    void Run(std::promise<void> ready);
    Outcome Process(std::vector<uint8_t> frame, bool overlong, KzStationTransport transport,
                    const std::string& peerAddress, uint16_t peerPort, uint16_t localPort);
    KzStationAnswer Answer(KzStationRequest& request, const std::vector<uint8_t>& scrambledApp,
                           const KzStationFault* fault);
    std::vector<uint8_t> Encode(const KzStationRequest& request, KzStationAnswer answer,
                                const KzStationFault* fault) const;

    KzStationConfig m_config;

    mutable std::mutex m_mutex;  // guards everything below it
    mutable std::condition_variable m_logChanged;
    KzStationState m_state;
    KzStationHandlerTable m_handlers;
    std::vector<KzStationFault> m_faults;
    std::vector<KzStationRequest> m_log;
    uint64_t m_nextIndex = 0;

    // Set by the thread before it signals readiness; read-only afterwards.
    std::string m_tcpAddress;
    uint16_t m_tcpPort = 0;
    std::vector<uint16_t> m_udpPorts;
    std::string m_serialPath;
    std::atomic<size_t> m_connections{0};

    bool m_started = false;
    std::atomic<bool> m_stop{false};
    KzStationFd m_wake;  // an eventfd: Stop() writes it to end the thread's wait at once
    std::thread m_thread;
};
