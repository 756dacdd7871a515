#pragma once
// Shared by the benchmarks: the bare client that does the facade's work with nothing of the
// core, and a run that prints facade / bare ratios after Google Benchmark's own table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kzbench {

using Bytes = std::vector<uint8_t>;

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

// A benchmark timed in real time and shown in unit.
inline void Register(const char* name, void (*function)(benchmark::State&),
                     benchmark::TimeUnit unit)
{
    benchmark::RegisterBenchmark(name, function)->UseRealTime()->Unit(unit);
}

struct RatioPair {
    const char* facade;
    const char* bare;
};

// Runs the registered benchmarks with the command line's options, then prints facade / bare
// for each pair (times in unit, microseconds or milliseconds); main's exit code.
inline int RunWithRatios(int argc, char** argv, benchmark::TimeUnit unit,
                         std::initializer_list<RatioPair> pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const char* unitName = unit == benchmark::kMillisecond ? "ms" : "us";
    const int digits = unit == benchmark::kMillisecond ? 2 : 1;
    for (const RatioPair& pair : pairs) {
        const auto f = reporter.times.find(pair.facade);
        const auto b = reporter.times.find(pair.bare);
        if (f == reporter.times.end() || b == reporter.times.end() || b->second <= 0)
            continue;
        std::printf("%-18s / %-20s = %.2f  (%.*f %s / %.*f %s)\n", pair.facade, pair.bare,
                    f->second / b->second, digits, f->second, unitName, digits, b->second,
                    unitName);
    }
    return 0;
}

}  // namespace kzbench
