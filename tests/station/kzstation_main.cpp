// kzstation: runs one simulated station until SIGINT or SIGTERM, for trying the application by
// hand and for screenshots.
//
//   kzstation --tcp-port 5005 --barcode KZSIM00000000042 --types 1,2,5
//   scripts/netns-run.sh kzstation --udp-port 5009 --udp-port 5007   (search by broadcast)
//   kzstation --password 123456 --chunk-delay-ms 30   (a keyed station, a slow firmware write)
//
// UDP is opened only inside a private network namespace (one other than KZ_HOST_NETNS, as
// scripts/netns-run.sh makes), or with --allow-udp-here, so that nothing listens for
// broadcasts on the machine's own interfaces by accident.

#include "KzNetns.h"
#include "KzStation.h"
#include "KzStationFiles.h"

#include <boost/program_options.hpp>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <pthread.h>

namespace po = boost::program_options;

namespace {

// Default of --udp-port, so a run without the option asks only for this port, and only where UDP
// is allowed at all.
constexpr uint16_t SearchPort = 5009;
// Exit status for bad options and for UDP refused outside a private namespace; a failed Start()
// exits with 1 instead.
constexpr int ExitUsage = 2;
// Upper bound for --chunk-delay-ms, checked after parsing; a larger value is a usage error.
constexpr int MaxChunkDelayMs = 2000;  // below the client's wait for one chunk's answer

// Splits a comma list into type codes, skipping empty items, so "1,,2," gives {1, 2}. std::stoul
// with base 0 reads "0x10" as 16 and "010" as 8. A value above 0xFFFF throws out_of_range, and
// text that is no number throws invalid_argument; main's catch turns either into a usage error.
std::vector<uint16_t> ParseTypes(const std::string& text)
{
    std::vector<uint16_t> types;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        if (item.empty())
            continue;
        const unsigned long type = std::stoul(item, nullptr, 0);
        if (type > 0xFFFF)
            throw std::out_of_range("type " + item);
        types.push_back(static_cast<uint16_t>(type));
    }
    return types;
}

}  // namespace

int main(int argc, char** argv)
{
    // Held as text and converted after notify, so that stoul's base 0 reads the hex default
    // "0x5262" and decimal input alike.
    std::string controllerType;
    std::string types;
    std::vector<uint16_t> udpPorts;
    KzStationConfig config;
    // Kept as int, not uint8_t, so that values outside 0-255 can be seen and refused before the
    // narrowing assignment below.
    int modbusAddress = 1;
    int chunkDelayMs = 0;

    po::options_description options("kzstation: a simulated sensor station");
    // Options bound with po::value(&x) are written only by po::notify. Barcode and
    // firmware-version default to the config's own initial values, so --help shows them.
    // --udp-port takes several values after one flag.
    options.add_options()("help,h", "show this help")(
        "tcp-address", po::value(&config.tcpAddress)->default_value("127.0.0.1"),
        "address the TCP listener binds")("tcp-port", po::value(&config.tcpPort)->default_value(0),
                                          "TCP port (0: any free port)")(
        "udp-port", po::value(&udpPorts)->multitoken()->default_value({SearchPort}, "5009"),
        "UDP port(s) on 0.0.0.0 (5009 search, 5007 commands by broadcast); "
        "only inside a private network namespace")(
        "allow-udp-here", "open UDP even in the machine's own network namespace")(
        "barcode", po::value(&config.state.barcode)->default_value(config.state.barcode),
        "barcode, at most 16 characters")("controller-type",
                                          po::value(&controllerType)->default_value("0x5262"),
                                          "controller type code")(
        "name", po::value<std::string>(), "name reported by the search (at most 64 bytes)")(
        "password", po::value(&config.state.password), "communication password (at most 32 bytes)")(
        "require-digest", "accept only digest-keyed (mode 3) requests when a password is set")(
        "types", po::value(&types)->default_value("1,2,3,4,5,6"), "sensor types of the live data")(
        "modbus-address", po::value(&modbusAddress)->default_value(1), "Modbus address 0-255")(
        "ip", po::value(&config.state.ipAddress),
        "IPv4 address reported by the search (default: the TCP address)")(
        "reported-port", po::value(&config.state.reportedPort),
        "TCP port reported by the search (default: the listener's)")(
        "firmware-version",
        po::value(&config.state.firmwareVersion)->default_value(config.state.firmwareVersion),
        "firmware version reported by the station (at most 8 bytes)")(
        "chunk-delay-ms", po::value(&chunkDelayMs)->default_value(0),
        "answer every chunk of a file write this many milliseconds late (0-2000), so that a "
        "firmware transfer can be watched");

    po::variables_map values;
    try {
        po::store(po::parse_command_line(argc, argv, options), values);
        // Writes the bound variables, so every read of controllerType, types and config.state
        // below must come after it.
        po::notify(values);
        // Checked after store and notify, so --help together with a malformed option ends in the
        // usage error, not the help.
        if (values.count("help") != 0) {
            std::cout << options << "\n";
            return 0;
        }
        // Text that is no number throws invalid_argument into the catch below.
        config.state.controllerType = static_cast<uint16_t>(std::stoul(controllerType, nullptr, 0));
        config.state.live = KzStationState::DefaultLive(ParseTypes(types));
        if (modbusAddress < 0 || modbusAddress > 255)
            throw std::out_of_range("modbus-address");
        if (chunkDelayMs < 0 || chunkDelayMs > MaxChunkDelayMs)
            throw std::out_of_range("chunk-delay-ms");
        config.state.modbusAddress = static_cast<uint8_t>(modbusAddress);
        if (values.count("name") != 0)
            config.state.name = values["name"].as<std::string>();
        config.state.requireDigest = values.count("require-digest") != 0;
        // The limits named in the help texts are enforced only here, after parsing; a longer value
        // exits with ExitUsage.
        if (config.state.barcode.size() > 16 || config.state.password.size() > 32)
            throw std::length_error("barcode longer than 16 or password longer than 32 bytes");
        if (config.state.firmwareVersion.size() > 8)
            throw std::length_error("firmware version longer than 8 bytes");
    } catch (const std::exception& error) {
        std::cerr << "kzstation: " << error.what() << "\n" << options << "\n";
        return ExitUsage;
    }

    // UDP only where it cannot reach the machine's own networks.
    const bool udpAsked = !values["udp-port"].defaulted();
    // Inside a private namespace or with --allow-udp-here the ports are taken as given, so the
    // default 5009 is opened too.
    if (kztest::InPrivateNetns() || values.count("allow-udp-here") != 0) {
        config.udpPorts = udpPorts;
    } else if (udpAsked) {
        std::cerr << "kzstation: refusing to open UDP outside a private network namespace; run it "
                     "through scripts/netns-run.sh, or pass --allow-udp-here\n";
        return ExitUsage;
    } else {
        std::cout << "udp off: not in a private network namespace" << std::endl;
    }

    // Block the stop signals in every thread; this one waits for them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Done before the station is built and started, so every thread it creates inherits the
    // blocked mask and SIGINT or SIGTERM stays pending for the sigwait below instead of ending the
    // process or reaching a worker.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    KzStation station(config);
    // Slows only the answers to file-group write-chunk requests; other requests are answered
    // without delay.
    if (chunkDelayMs > 0)
        station.AddFault(KzStationFault::Delay(std::chrono::milliseconds(chunkDelayMs))
                             .On(KzStationFiles::GroupFile, KzStationFiles::CodeWriteChunk));
    try {
        // Start throws when a listener cannot be opened, for example on a taken TCP port; that
        // exits with 1.
        station.Start();
    } catch (const std::exception& error) {
        std::cerr << "kzstation: " << error.what() << "\n";
        return 1;
    }
    // Prints the port actually bound, which differs from the option when --tcp-port 0 picked a
    // free one.
    if (config.tcp)
        std::cout << "listening tcp " << station.TcpAddress() << ":" << station.TcpPort() << "\n";
    for (const uint16_t port : station.UdpPorts())
        std::cout << "listening udp " << config.udpAddress << ":" << port << "\n";
    // Flushed so that a script reading the output sees the ports while the process sits in
    // sigwait.
    std::cout.flush();

    int received = 0;
    // Blocks until SIGINT or SIGTERM arrives; which of the two it was is not used.
    sigwait(&stopSignals, &received);
    station.Stop();
    std::cout << "stopped after " << station.RequestCount() << " requests" << std::endl;
    return 0;
}
