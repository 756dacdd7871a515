#pragma once
// Test-side helpers for the datagram transports, only ever inside the private namespace of
// scripts/netns-run.sh: a second network (v1 = 10.78.0.1/24 beside v0 = 10.77.0.1/24), so that
// there are two adapters to choose from, and a small UDP responder on its own thread that
// records every request with its sender and answers it with scripted datagrams.

#include "KzAdapters.h"
#include "KzClock.h"
#include "KzSocket.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kztest {

using Bytes = std::vector<uint8_t>;

constexpr const char* SecondInterface = "v1";
constexpr const char* SecondAddress = "10.78.0.1";
constexpr const char* SecondBroadcast = "10.78.0.255";

// Adds v1 (10.78.0.1/24, broadcast 10.78.0.255, peer v1p) once and waits until it is an
// adapter. Call only inside the private namespace (after KZ_REQUIRE_PRIVATE_NETNS()).
inline bool EnsureSecondNetwork()
{
    static bool ready = false;
    if (ready)
        return true;
    const auto present = [] {
        const auto adapters = kzplatform::ListAdapters();
        return adapters.Ok() &&
               std::any_of(adapters.value.begin(), adapters.value.end(),
                           [](const kzplatform::Adapter& a) { return a.name == SecondInterface; });
    };
    if (!present()) {
        const int rc = std::system(
            "ip link add v1 type veth peer name v1p && ip link set v1p up && "
            "ip addr add 10.78.0.1/24 brd + dev v1 && ip link set v1 up");
        if (rc != 0)
            return false;
    }
    const kzplatform::Deadline deadline = kzplatform::Deadline::AfterMs(3000);
    while (!present()) {
        if (deadline.Expired())
            return false;
        kzplatform::SleepMs(20);
    }
    ready = true;
    return true;
}

// One datagram the responder sends for each request it answers: delayMs after the request,
// from a socket bound to from ("" any address), to the address to ("" the request's sender)
// at the request's sender port.
struct UdpAnswer {
    int delayMs = 0;
    Bytes bytes;
    std::string from;
    std::string to;
};

struct UdpRequest {
    Bytes bytes;
    kzplatform::Endpoint sender;
};

class UdpResponder {
public:
    // Listens on listenAddress:port ("" any; a broadcast address hears only broadcasts to
    // it) and answers at most maxAnswered requests (-1: all).
    UdpResponder(const std::string& listenAddress, uint16_t port, std::vector<UdpAnswer> answers,
                 int maxAnswered = -1)
        : m_answers(std::move(answers)), m_maxAnswered(maxAnswered)
    {
        m_listener = std::move(kzplatform::Socket::Udp().value);
        m_listener.SetReuseAddress(true);
        m_listener.SetBroadcast(true);
        m_bound = m_listener.Bind(listenAddress, port) == 0;
        for (const UdpAnswer& answer : m_answers) {
            if (m_senders.count(answer.from) != 0)
                continue;
            kzplatform::Socket sender = std::move(kzplatform::Socket::Udp().value);
            sender.SetBroadcast(true);
            sender.Bind(answer.from, 0);
            m_senders.emplace(answer.from, std::move(sender));
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~UdpResponder()
    {
        m_stop = true;
        m_thread.join();
    }
    UdpResponder(const UdpResponder&) = delete;
    UdpResponder& operator=(const UdpResponder&) = delete;

    bool Bound() const { return m_bound; }

    std::vector<UdpRequest> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    bool WaitForRequests(size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
    }

private:
    struct Pending {
        kzplatform::SteadyClock::time_point due;
        size_t answer;
        kzplatform::Endpoint to;
    };

    void Run()
    {
        std::vector<Pending> pending;
        std::vector<uint8_t> buffer(65536);
        int answered = 0;
        while (!m_stop) {
            const auto now = kzplatform::SteadyNow();
            for (auto it = pending.begin(); it != pending.end();) {
                if (it->due > now) {
                    ++it;
                    continue;
                }
                const UdpAnswer& answer = m_answers[it->answer];
                m_senders.at(answer.from)
                    .SendTo(answer.bytes.data(), answer.bytes.size(), it->to.address, it->to.port);
                it = pending.erase(it);
            }
            const auto ready = m_listener.WaitReadable(5);
            if (!ready.Ok() || !ready.value)
                continue;
            const auto got = m_listener.ReceiveFrom(buffer.data(), buffer.size());
            if (!got.Ok())
                continue;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_requests.push_back(UdpRequest{
                    Bytes(buffer.begin(), buffer.begin() + got.value.length), got.value.sender});
            }
            m_changed.notify_all();
            if (m_maxAnswered >= 0 && answered >= m_maxAnswered)
                continue;
            ++answered;
            const auto arrived = kzplatform::SteadyNow();
            for (size_t i = 0; i < m_answers.size(); ++i) {
                kzplatform::Endpoint to = got.value.sender;
                if (!m_answers[i].to.empty())
                    to.address = m_answers[i].to;
                pending.push_back(
                    Pending{arrived + std::chrono::milliseconds(m_answers[i].delayMs), i, to});
            }
        }
    }

    std::vector<UdpAnswer> m_answers;
    int m_maxAnswered;
    kzplatform::Socket m_listener;
    std::map<std::string, kzplatform::Socket> m_senders;  // from address -> socket
    bool m_bound = false;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<UdpRequest> m_requests;
    std::thread m_thread;
};

}  // namespace kztest
