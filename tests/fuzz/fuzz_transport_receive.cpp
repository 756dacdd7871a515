// Fuzz target: the receive loops of the TCP and serial transports, and the Modbus-RTU echo
// check of the sensor object's register writes, over real descriptors.
//
// A station thread plays the device. For TCP it holds the accepted end of a connection that
// KzTcpPeer::Connect made to a listener of this process on 127.0.0.1; for the serial paths it
// holds the master side of a pseudo-terminal whose slave the transport opens (the slave was
// set raw once, when the pair was made; the master is never reconfigured). The station reads
// the request, then sends the input's pieces, each after a fuzzed gap. On TCP it sends a piece
// only once the transport has taken the one before (the transport's socket, found by its
// address, reports every byte received and none queued), so every piece is exactly one
// segment of the transport's reads and the reply's end can be foreseen. On the serial line a
// piece waits until the line's input queue is empty (reads there may still join pieces; the
// checks below do not depend on it). Waits run on the transports' test scale: one "second"
// lasts 1-3 ms, so an input costs a few milliseconds.
//
// Input:
//   byte 0    bits 0-1 the path: 0 KzTcpPeer::Communicate, 1 KzRs232Peer::Communicate,
//             2 KzRs232Peer::ReadUntilIdle, 3 KzSensor's register writes (SetId, ...);
//             bits 2-3 one transport second: 1, 1, 2 or 3 ms; bits 4-5 the time-out in such
//             seconds (0-3; the register writes always wait for one second of silence);
//             bits 6-7 stale bytes put on the serial line before the exchange: none, one 0x5A,
//             a small frame, 16 bytes of 0x5A (the register writes: the right echo)
//   byte 1-2  the reply buffer's capacity (u16, little-endian); register writes: the address of
//             SetId, or the number of sensor types of SetSensorType
//   byte 3    serial: the transport's read chunk (0 the default 256, 255 65536); register
//             writes: bits 0-2 the operation, bits 4-5 the answer's head (below)
//   byte 4    serial and register writes: bits 0-2 the baud rate (table below); serial: bit 3
//             overlapped mode, bits 4-5 SetTimeouts (0 not called, else 0-2 seconds);
//             register writes: bits 4-6 the byte of the echo that is changed
//   byte 5    register writes: the value xor-ed into that byte
//   then      register writes only: the operation's arguments (4 bytes, or 2 per sensor type)
//   pieces    each a head byte: bit 7 the end marker, else bits 0-3 the gap before the piece
//             in eighths of a transport second, bits 4-5 the length's high bits; then the
//             length's low byte and that many bytes (fewer when the input ends first). The end
//             marker closes the TCP connection after its gap (bits 0-3), with a reset when bit
//             6 is set; on the serial line it only ends the pieces. At most 64 pieces; the gaps
//             of an input stop at 4 transport seconds in all (later ones are none).
// Register writes, the answer's head: 0 only the pieces; 1 the right echo, then the pieces;
// 2 the echo with one byte changed (one of bytes 0-5 with the CRC made right again, or one of
// the CRC's bytes); 3 the request itself, as a line that echoes what it is sent.
//
// Properties checked besides the sanitizers:
//   - TCP: the result is the one the pieces call for (0 with the reply ending at the last 0x5A
//     of the first segment that holds one, 3206 for a full buffer or a closed connection, 3207
//     when nothing more comes), or 3207 when a piece came late; the reply equals the bytes
//     sent and fits the capacity (at most 32767); the transport took exactly the bytes of its
//     segments, no more. A 3207 comes only once the time-out has passed, and only once the
//     time-out plus the line time of the bytes taken (9,600 baud, 10 bits a byte) has passed
//     since the call began, or a whole time-out since the write of the last segment taken
//     began: each wait lasts at most the time-out, and the read as a whole lasts the time-out
//     plus the line time of what it received, so a reply that keeps coming is read whole;
//   - serial, framed: 0 only with the reply ending at the first 0x5A sent, within the
//     capacity; 8024 while such a 0x5A was sent only once the time-out has passed; bytes
//     after the 0x5A are taken only from the read that brought it; stale bytes never reach
//     the reply;
//   - serial, until silence: the reply is the first bytes sent, within the capacity; every
//     byte taken is handed back (the rest stays unread); a reply short of the capacity, or
//     none, only after a whole silence, and only once a whole silence has passed since the
//     write of its last byte began (the silence starts again with every read that brings
//     data) or the documented end has passed (the silence plus the capacity's line time);
//   - register writes: the request frame (slave 0xFF, function 0x10, start, count, registers,
//     CRC-16/MODBUS); the bytes the transport hands to the echo check are bytes sent; success
//     exactly when they pass the echo rule (at least 8 bytes, function 0x10, the request's
//     start and count, the CRC of all but the last two bytes stored at bytes 6-7);
//   - no exchange outlasts its bound by more than 5 s (a hang): TCP the send wait plus the
//     time-out plus the bytes sent at 9,600 baud; framed serial the write plus the time-out;
//     until silence one silence after the last byte sent (and at most the documented bound);
//     register writes the write plus one silence after the last byte sent. A station thread
//     watches this while the call runs, so a hang ends at once;
//   - no descriptor leaks: every 64 inputs the descriptors of the process are counted.
//
// Time: the rules of the transports are checked by lower bounds alone (a result may not come
// before its rule allows), each measured from a moment that precedes what it bounds: the
// moment before the call, or the moment before the station's write began. A busy machine
// makes the transport later, never earlier, so these hold under any load, while a wrong rule
// (one deadline for a whole TCP read; a silence that does not start again when a byte
// arrives) ends the seeds tcp-steady-past-timeout and idle-trickle-past-silence early. The
// upper bound is only a hang check: its margin dwarfs the delays of a loaded machine, so it
// tells a call that never ends from a slow one, not a right rule from a wrong one. Waits for
// what must come true (bytes in flight arriving) last up to 10 s and end as soon as it holds.
//
// The seeds are written by transport_receive_seeds.py.
//
// With KZ_FUZZ_STATS set, the run ends with counts of the inputs and successes per path.

#include "KzLog.h"
#include "KzPeer.h"
#include "KzResult.h"
#include "KzRs232Peer.h"
#include "KzSensor.h"
#include "KzTcpPeer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

constexpr uint8_t FrameEnd = 0x5A;
constexpr size_t FrameLimit = KzPeer::MaxFrameBytes;
// What an exchange may outlast its bound by before it counts as a hang: large against the
// scheduling delays of a busy machine, so only a call that does not end trips it.
constexpr int64_t HangMarginUs = 5000000;
constexpr size_t MaxPieces = 64;
constexpr int FdCheckEvery = 64;
constexpr int SerialSendWaitSeconds = 2;  // what KzSensor gives SetTimeouts
// Unread bytes on the line that FIONREAD can still see (the line discipline holds 4095).
constexpr size_t CountableUnread = 3000;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz_transport_receive: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

void Require(bool condition, const char* what)
{
    if (!condition)
        Fail(what);
}

int64_t UsSince(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

Clock::time_point AfterUs(Clock::time_point from, int64_t us)
{
    return from + std::chrono::microseconds(us);
}

// Waits until holds() or the time is over; true when it held. The default is for what must
// come true: it costs nothing unless a fault keeps it false, and outlasts any delay of a busy
// machine (bytes in flight between the ends of a connection or a pseudo-terminal).
template <class Holds>
bool Eventually(Holds holds, std::chrono::milliseconds within = 10s)
{
    const auto end = Clock::now() + within;
    for (;;) {
        if (holds())
            return true;
        if (Clock::now() >= end)
            return false;
        std::this_thread::sleep_for(50us);
    }
}

bool IsPrefix(const Bytes& whole, const char* bytes, size_t length)
{
    return length <= whole.size() &&
           std::equal(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length),
                      reinterpret_cast<const uint8_t*>(bytes));
}

size_t Queued(int fd)
{
    int count = 0;
    if (::ioctl(fd, FIONREAD, &count) != 0 || count < 0)
        return 0;
    return static_cast<size_t>(count);
}

// ---- The input ----

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t Word()
    {
        const uint16_t low = Byte();
        return static_cast<uint16_t>(low | (Byte() << 8));
    }
    uint32_t Long()
    {
        const uint32_t low = Word();
        return low | (uint32_t{Word()} << 16);
    }
    Bytes Take(size_t count)
    {
        count = std::min(count, m_size - std::min(m_at, m_size));
        Bytes bytes(m_data + m_at, m_data + m_at + count);
        m_at += count;
        return bytes;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Piece {
    int gapEighths = 0;  // the wait before the piece, in eighths of a transport second
    Bytes bytes;
};

struct Script {
    std::vector<Piece> pieces;
    bool end = false;    // the end marker
    bool reset = false;  // TCP: the connection ends with a reset
    int endGapEighths = 0;
};

Script ReadScript(Input& in)
{
    Script script;
    while (!in.Empty() && script.pieces.size() < MaxPieces) {
        const uint8_t head = in.Byte();
        if ((head & 0x80) != 0) {
            script.end = true;
            script.reset = (head & 0x40) != 0;
            script.endGapEighths = head & 0x0F;
            break;
        }
        Piece piece;
        piece.gapEighths = head & 0x0F;
        const size_t length = in.Byte() | (static_cast<size_t>((head >> 4) & 0x03) << 8);
        piece.bytes = in.Take(length);
        script.pieces.push_back(std::move(piece));
    }
    return script;
}

struct Settings {
    int path = 0;
    int secondMs = 1;
    int timeout = 0;  // transport seconds
    int stale = 0;
    unsigned int capacity = 0;
    uint16_t word = 0;  // bytes 1-2
    uint8_t byte3 = 0;
    uint8_t byte4 = 0;
    uint8_t byte5 = 0;
};

Settings ReadSettings(Input& in)
{
    static const int SecondMs[] = {1, 1, 2, 3};
    Settings s;
    const uint8_t head = in.Byte();
    s.path = head & 0x03;
    s.secondMs = SecondMs[(head >> 2) & 0x03];
    s.timeout = (head >> 4) & 0x03;
    s.stale = (head >> 6) & 0x03;
    s.word = in.Word();
    s.capacity = s.word;
    s.byte3 = in.Byte();
    s.byte4 = in.Byte();
    s.byte5 = in.Byte();
    return s;
}

constexpr int Bauds[] = {9600, 4800, 115200, 50, 1200, 57600, 921600, 19200};

int BaudOf(uint8_t index) { return Bauds[index & 0x07]; }

// The milliseconds bytes need on a line at the baud rate (10 bits a byte), rounded up.
int64_t LineMs(size_t bytes, int baud)
{
    return (static_cast<int64_t>(bytes) * 10 * 1000 + baud - 1) / baud;
}

// ---- Statistics ----

struct Stats {
    uint64_t inputs[4] = {};
    uint64_t ok[4] = {};
    int64_t us[4] = {};  // time spent per path
    uint64_t echoes = 0;  // register writes whose answer passed the echo check

    ~Stats()
    {
        if (std::getenv("KZ_FUZZ_STATS") == nullptr)
            return;
        static const char* const Names[] = {"tcp", "serial framed", "serial idle", "modbus"};
        for (int i = 0; i < 4; ++i)
            std::fprintf(stderr,
                         "fuzz_transport_receive: %s: %llu inputs, %llu successes, %.1f ms each\n",
                         Names[i], static_cast<unsigned long long>(inputs[i]),
                         static_cast<unsigned long long>(ok[i]),
                         inputs[i] == 0 ? 0.0
                                        : static_cast<double>(us[i]) / 1000.0 /
                                              static_cast<double>(inputs[i]));
        std::fprintf(stderr, "fuzz_transport_receive: modbus echoes accepted: %llu\n",
                     static_cast<unsigned long long>(echoes));
    }
};
Stats g_stats;

// ---- The station thread ----

// Runs the device side of one exchange on its own thread. Every wait of the station ends when
// the exchange is over, and aborts the run when the exchange outlasts its limit (a hang).
class Station {
public:
    // limit: the latest moment the exchange may still run, given what the station sent.
    explicit Station(std::function<Clock::time_point(const Station&)> limit)
        : m_limit(std::move(limit))
    {
    }
    ~Station() { Finish(); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    void Start(std::function<void(Station&)> body)
    {
        m_thread = std::thread([this, body = std::move(body)] {
            ::prctl(PR_SET_TIMERSLACK, 1UL);  // short sleeps stay short
            body(*this);
            // Stays until the exchange is over, watching its limit.
            WaitFor([] { return false; });
        });
    }

    // Called once the transport returned: the station stops.
    void Finish()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    // Waits until ready() holds (true) or the exchange is over (false).
    template <class Ready>
    bool WaitFor(Ready ready)
    {
        for (;;) {
            if (m_done)
                return false;
            if (ready())
                return true;
            if (Clock::now() > m_limit(*this))
                Fail("an exchange outlasts its bound (hang)");
            std::this_thread::sleep_for(20us);
        }
    }

    // Waits for the given time; false when the exchange ended first.
    bool Pause(std::chrono::microseconds span)
    {
        const auto end = Clock::now() + span;
        return WaitFor([end] { return Clock::now() >= end; });
    }

    // Reads from a non-blocking descriptor until want bytes of the request arrived.
    bool ReadRequest(int fd, size_t want)
    {
        return WaitFor([&] { return TakeRequest(fd, want); });
    }

    // After the exchange: the rest of a request the station had not read yet (an exchange
    // may end before the station got to it). A port closed with a purge may have dropped the
    // rest: the caller that allows it gives a short wait.
    void CompleteRequest(int fd, size_t want, std::chrono::milliseconds within = 10s)
    {
        Eventually([&] { return TakeRequest(fd, want); }, within);
    }

    // Writes all bytes to a non-blocking descriptor (MSG_NOSIGNAL for sockets), recording
    // them; false when the exchange ended first or the write failed.
    bool Send(int fd, const Bytes& bytes, bool socket)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const size_t left = bytes.size() - done;
            const auto from = Clock::now();  // no byte of the write arrives earlier
            const ssize_t wrote =
                socket ? ::send(fd, bytes.data() + done, left, MSG_NOSIGNAL | MSG_DONTWAIT)
                       : ::write(fd, bytes.data() + done, left);
            if (wrote > 0) {
                stream.insert(stream.end(), bytes.begin() + static_cast<std::ptrdiff_t>(done),
                              bytes.begin() + static_cast<std::ptrdiff_t>(done) +
                                  static_cast<std::ptrdiff_t>(wrote));
                done += static_cast<size_t>(wrote);
                lastWrite = Clock::now();
                writes.push_back({stream.size(), from, lastWrite});
                continue;
            }
            if (wrote < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            if (!WaitFor([fd] {
                    pollfd entry{fd, POLLOUT, 0};
                    return ::poll(&entry, 1, 0) > 0;
                }))
                return false;
        }
        return true;
    }

    // The bytes sent by the moment given.
    size_t SentBy(Clock::time_point moment) const
    {
        size_t sent = 0;
        for (const Write& write : writes)
            if (write.at <= moment)
                sent = write.end;
        return sent;
    }

    // The moment before the write that sent the stream's byte at the index began (no earlier
    // moment could see the byte arrive); otherwise, `otherwise`.
    Clock::time_point SendingFrom(size_t index, Clock::time_point otherwise) const
    {
        for (const Write& write : writes)
            if (index < write.end)
                return write.from;
        return otherwise;
    }

    struct Write {
        size_t end;               // the stream's length after the write
        Clock::time_point from;   // before the write call
        Clock::time_point at;     // after it returned
    };

    Clock::time_point start = Clock::now();  // before the call
    Clock::time_point lastWrite = start;
    Bytes request;  // what arrived as the request
    Bytes stream;   // the bytes sent after it
    std::vector<Write> writes;
    bool closed = false;  // TCP: the station closed or reset the connection

private:
    bool TakeRequest(int fd, size_t want)
    {
        if (request.size() < want) {
            uint8_t buffer[512];
            const ssize_t got =
                ::read(fd, buffer, std::min(sizeof buffer, want - request.size()));
            if (got > 0)
                request.insert(request.end(), buffer, buffer + got);
        }
        return request.size() >= want;
    }

    std::function<Clock::time_point(const Station&)> m_limit;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The gaps of one input, on the transport's scale, until they add up to GapBudgetSeconds;
// later gaps are none (so an input costs a few milliseconds).
class Gaps {
public:
    static constexpr int GapBudgetSeconds = 4;

    explicit Gaps(int secondMs) : m_secondMs(secondMs) {}

    std::chrono::microseconds Next(int eighths)
    {
        const int spent = std::min(eighths, GapBudgetSeconds * 8 - m_spent);
        m_spent += spent;
        return std::chrono::microseconds(int64_t{spent} * m_secondMs * 125);
    }

private:
    int m_secondMs;
    int m_spent = 0;
};

// Plays the pieces on a non-blocking descriptor, each after its gap; after a piece that has
// bytes, waits until taken() holds. False when the exchange ended first or a write failed.
template <class Taken>
bool PlayPieces(Station& st, int fd, bool socket, const std::vector<Piece>& pieces, Gaps& gaps,
                Taken taken)
{
    for (const Piece& piece : pieces) {
        if (!st.Pause(gaps.Next(piece.gapEighths)))
            return false;
        if (piece.bytes.empty())
            continue;
        if (!st.Send(fd, piece.bytes, socket) || !st.WaitFor(taken))
            return false;
    }
    return true;
}

// ---- TCP: connections to a listener of this process ----

uint64_t BytesReceived(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    return info.tcpi_bytes_received;
}

uint16_t PortOf(const sockaddr_in& address) { return ntohs(address.sin_port); }

// One connection: the transport, the station's end, and the transport's own descriptor,
// which is only observed (bytes received and queued), never read or written.
struct TcpLink {
    std::unique_ptr<KzTcpPeer> peer;
    int server = -1;
    int client = -1;
};

// Connections made and closed on worker threads: Connect and Close pause a few milliseconds
// each, which would otherwise dominate an input. A connection whose exchange left nothing
// behind is used again.
class TcpLinks {
public:
    static constexpr size_t Spare = 3;
    static constexpr int Workers = 3;

    TcpLinks()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        Require(m_listener >= 0, "no listening socket");
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Require(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::listen(m_listener, 8) == 0,
                "the listener cannot bind 127.0.0.1");
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = PortOf(address);
        for (int i = 0; i < Workers; ++i)
            m_workers.emplace_back([this] { Work(); });
    }

    ~TcpLinks()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        for (std::thread& worker : m_workers)
            worker.join();
        for (TcpLink& link : m_ready)
            Dispose(link);
        for (TcpLink& link : m_retired)
            Dispose(link);
        ::close(m_listener);
    }

    TcpLinks(const TcpLinks&) = delete;
    TcpLinks& operator=(const TcpLinks&) = delete;

    TcpLink Take()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty(); });
        TcpLink link = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return link;
    }

    void Give(TcpLink link, bool reusable)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (reusable && m_ready.size() + m_making < Spare)
                m_ready.push_front(std::move(link));
            else
                m_retired.push_back(std::move(link));
        }
        m_changed.notify_all();
    }

    // Waits until no connection is being made or closed and the spare ones are there.
    void Settle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] {
            return m_retired.empty() && m_disposing == 0 && m_making == 0 &&
                   m_ready.size() == Spare;
        });
    }

private:
    void Work()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (!m_retired.empty()) {
                TcpLink link = std::move(m_retired.front());
                m_retired.pop_front();
                ++m_disposing;
                lock.unlock();
                Dispose(link);
                lock.lock();
                --m_disposing;
                m_changed.notify_all();
                continue;
            }
            if (m_stop)
                return;
            if (m_ready.size() + m_making < Spare) {
                ++m_making;
                lock.unlock();
                TcpLink link = Make();
                lock.lock();
                --m_making;
                m_ready.push_back(std::move(link));
                m_changed.notify_all();
                continue;
            }
            m_changed.wait(lock);
        }
    }

    // One connection at a time, so the connection accepted is the one just made.
    TcpLink Make()
    {
        std::lock_guard<std::mutex> making(m_makeMutex);
        TcpLink link;
        link.peer = std::make_unique<KzTcpPeer>();
        Require(link.peer->Connect("127.0.0.1", m_port, 2) == KzResult::Ok,
                "the TCP transport cannot connect to the listener");
        pollfd entry{m_listener, POLLIN, 0};
        Require(::poll(&entry, 1, 2000) == 1, "no connection to accept");
        sockaddr_in remote{};
        socklen_t length = sizeof remote;
        link.server = ::accept4(m_listener, reinterpret_cast<sockaddr*>(&remote), &length,
                                SOCK_CLOEXEC | SOCK_NONBLOCK);
        Require(link.server >= 0, "accept failed");
        const int one = 1;
        ::setsockopt(link.server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        link.client = FindClient(PortOf(remote));
        Require(link.client >= 0, "the transport's socket is not found");
        return link;
    }

    // The descriptor bound to 127.0.0.1:port and connected to the listener.
    int FindClient(uint16_t port) const
    {
        DIR* dir = ::opendir("/proc/self/fd");
        if (dir == nullptr)
            return -1;
        int found = -1;
        while (const dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0' || fd == ::dirfd(dir))
                continue;
            sockaddr_in local{};
            sockaddr_in remote{};
            socklen_t localLength = sizeof local;
            socklen_t remoteLength = sizeof remote;
            const int descriptor = static_cast<int>(fd);
            if (::getsockname(descriptor, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
                ::getpeername(descriptor, reinterpret_cast<sockaddr*>(&remote), &remoteLength) != 0)
                continue;
            if (local.sin_family == AF_INET && PortOf(local) == port && PortOf(remote) == m_port &&
                local.sin_addr.s_addr == htonl(INADDR_LOOPBACK)) {
                found = descriptor;
                break;
            }
        }
        ::closedir(dir);
        return found;
    }

    static void Dispose(TcpLink& link)
    {
        if (link.server >= 0)
            ::close(link.server);
        link.server = -1;
        link.peer.reset();  // closes the transport's socket
    }

    int m_listener = -1;
    uint16_t m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<TcpLink> m_ready;
    std::deque<TcpLink> m_retired;
    size_t m_making = 0;
    size_t m_disposing = 0;
    bool m_stop = false;
    std::mutex m_makeMutex;
    std::vector<std::thread> m_workers;
};

// ---- The pseudo-terminal ----

class Pty {
public:
    Pty()
    {
        termios raw{};
        ::cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL | CREAD;
        raw.c_cc[VMIN] = 0;
        raw.c_cc[VTIME] = 0;
        ::cfsetispeed(&raw, B9600);
        ::cfsetospeed(&raw, B9600);
        char name[128] = {};
        // The slave is raw from the start, so the settings a transport finds and puts back
        // are raw too; the master is never configured.
        Require(::openpty(&m_master, &m_slave, name, &raw, nullptr) == 0, "openpty failed");
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        const std::string narrow = name;
        m_path.assign(narrow.begin(), narrow.end());
    }
    ~Pty()
    {
        ::close(m_master);
        ::close(m_slave);  // held all along, so the master never sees a hang-up
    }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int Master() const { return m_master; }
    const std::wstring& Path() const { return m_path; }

    // Drops what an earlier input left on the line, both ways.
    void Clear()
    {
        ::tcflush(m_slave, TCIOFLUSH);
        uint8_t buffer[512];
        while (::read(m_master, buffer, sizeof buffer) > 0) {
        }
    }

    // Bytes the line holds for the transport and it has not read.
    size_t Unread() const { return Queued(m_slave); }

    // Puts bytes on the line before an exchange and waits until the transport could read them.
    void PutStale(const Bytes& bytes)
    {
        if (bytes.empty())
            return;
        const ssize_t wrote = ::write(m_master, bytes.data(), bytes.size());
        Require(wrote == static_cast<ssize_t>(bytes.size()), "the stale bytes are not written");
        Eventually([&] { return Unread() >= bytes.size(); });
    }

private:
    int m_master = -1;
    int m_slave = -1;
    std::wstring m_path;
};

// The shared descriptors, made at the first input. The log is used once before, so that its
// state outlives the connections closed when the process ends.
struct Shared {
    Shared() : links((Log(std::string()), std::make_unique<TcpLinks>())) {}
    std::unique_ptr<TcpLinks> links;
    Pty pty;
};

Shared& TheShared()
{
    static Shared shared;
    return shared;
}

// The open descriptors of the kinds the transports open (sockets and terminals) and what
// they name. Others come and go with the fuzzing engine (the symbolizer's pipes).
std::vector<std::string> OpenDescriptors()
{
    DIR* dir = ::opendir("/proc/self/fd");
    Require(dir != nullptr, "/proc/self/fd cannot be read");
    std::vector<std::string> open;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        char target[256] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        const std::string name(target, length > 0 ? static_cast<size_t>(length) : 0);
        if (name.rfind("socket:", 0) == 0 || name.rfind("/dev/pt", 0) == 0 ||
            name.rfind("/dev/tty", 0) == 0)
            open.push_back(std::string(entry->d_name) + " " + name);
    }
    ::closedir(dir);
    return open;
}

Bytes StaleBytes(int kind)
{
    switch (kind) {
    case 1:
        return {FrameEnd};
    case 2:
        return {0xA5, 0x01, 0x02, FrameEnd};
    case 3:
        return Bytes(16, FrameEnd);
    default:
        return {};
    }
}

// ---- Path 0: the TCP transport ----

struct TcpForecast {
    int result = KzResult::TcpReceiveTimeout;
    size_t length = 0;    // the reply's length on success
    size_t consumed = 0;  // the bytes the transport takes from the connection
};

// What the transport must do with the pieces as its segments, if no time-out intervenes.
TcpForecast ForecastTcp(const Script& script, size_t capacity)
{
    TcpForecast forecast;
    size_t received = 0;
    for (const Piece& piece : script.pieces) {
        if (piece.bytes.empty())
            continue;
        if (received >= capacity) {
            forecast.result = KzResult::TcpReceive;
            forecast.consumed = received;
            return forecast;
        }
        const size_t segment = std::min(piece.bytes.size(), capacity - received);
        for (size_t k = segment; k > 0; --k) {
            if (piece.bytes[k - 1] == FrameEnd) {
                forecast.result = KzResult::Ok;
                forecast.length = received + k;
                forecast.consumed = received + segment;
                return forecast;
            }
        }
        received += segment;
        if (segment < piece.bytes.size()) {  // the rest waits in the connection: no room
            forecast.result = KzResult::TcpReceive;
            forecast.consumed = received;
            return forecast;
        }
    }
    forecast.consumed = received;
    if (received >= capacity || script.end)
        forecast.result = KzResult::TcpReceive;
    return forecast;
}

void RunTcp(const Settings& s, const Script& script)
{
    static const Bytes Request = {0xA5, 0xA5, 0xFE, 0x01, 0x02, 0x03, 0x0D, 0x0A, 0x5A};
    TcpLinks& links = *TheShared().links;
    TcpLink link = links.Take();
    link.peer->SetSecondMsForTests(s.secondMs);
    const uint64_t base = BytesReceived(link.client);
    const int timeoutMs = s.timeout * s.secondMs;
    const int sendWaitMs = KzTcpPeer::DefaultSendWaitMs / 1000 * s.secondMs;
    // The bound: the send wait, the time-out, and the bytes sent so far at 9,600 baud.
    auto limitAfter = [=](Clock::time_point start, size_t sent) {
        const int64_t lineUs = static_cast<int64_t>(sent) * 10 * 1000000 / 9600;
        return AfterUs(start, int64_t{sendWaitMs + timeoutMs} * 1000 + lineUs + HangMarginUs);
    };

    Station station([&](const Station& st) { return limitAfter(st.start, st.stream.size()); });
    station.Start([&](Station& st) {
        if (!st.ReadRequest(link.server, Request.size()))
            return;
        Gaps gaps(s.secondMs);
        // The next piece only once the transport took this one.
        const auto taken = [&] {
            return BytesReceived(link.client) >= base + st.stream.size() &&
                   Queued(link.client) == 0;
        };
        if (!PlayPieces(st, link.server, true, script.pieces, gaps, taken))
            return;
        if (script.end && st.Pause(gaps.Next(script.endGapEighths))) {
            if (script.reset) {
                const linger hard{1, 0};
                ::setsockopt(link.server, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                ::close(link.server);
                link.server = -1;
            } else {
                ::shutdown(link.server, SHUT_WR);
            }
            st.closed = true;
        }
    });

    std::unique_ptr<char[]> reply(new char[s.capacity]);  // exactly the capacity
    unsigned int replyLen = s.capacity;
    const auto before = Clock::now();
    const int result = link.peer->Communicate(reinterpret_cast<const char*>(Request.data()),
                                              static_cast<int>(Request.size()), reply.get(),
                                              &replyLen, s.timeout);
    const auto after = Clock::now();
    station.Finish();
    station.CompleteRequest(link.server, Request.size());

    Require(station.request == Request, "TCP: the request arrived changed");
    Require(after <= limitAfter(station.start, station.stream.size()),
            "TCP: the exchange outlasts its bound (hang)");
    const size_t capacity = std::min<size_t>(s.capacity, FrameLimit);
    const TcpForecast forecast = ForecastTcp(script, capacity);

    // What the transport took from the connection: every byte sent has arrived by now.
    Require(Eventually([&] { return BytesReceived(link.client) >= base + station.stream.size(); }),
            "TCP: bytes sent do not arrive");
    const size_t unread = Queued(link.client);
    Require(unread <= station.stream.size(), "TCP: more queued than sent");
    const size_t consumed = station.stream.size() - unread;
    Require(consumed <= capacity, "TCP: the transport read past the capacity");

    switch (result) {
    case KzResult::Ok:
        g_stats.ok[0]++;
        Require(forecast.result == KzResult::Ok, "TCP: success where the segments call for none");
        Require(replyLen == forecast.length,
                "TCP: the reply does not end at the last 0x5A of its segment");
        Require(IsPrefix(station.stream, reply.get(), replyLen),
                "TCP: the reply differs from the bytes sent");
        Require(consumed == forecast.consumed, "TCP: the transport took bytes past its segment");
        break;
    case KzResult::TcpReceive:
        Require(forecast.result == KzResult::TcpReceive,
                "TCP: 3206 without a full buffer or a closed connection");
        Require(consumed == forecast.consumed, "TCP: a full buffer took the wrong bytes");
        break;
    case KzResult::TcpReceiveTimeout: {
        // 3207 comes either when the exchange's time is over (the time-out plus the line time
        // of the bytes received), or after a whole wait of the time-out with nothing new; that
        // wait began after the last segment taken was read, so after its write began. Both
        // are lower bounds: a slow machine only makes them later.
        const auto timeout = std::chrono::milliseconds(timeoutMs);
        const auto lineTime =
            std::chrono::microseconds(static_cast<int64_t>(consumed) * 10 * 1000000 / 9600);
        const bool exchangeOver = after - before >= timeout + lineTime;
        const bool waitedSilent =
            consumed > 0 && after - station.SendingFrom(consumed - 1, before) >= timeout;
        Require(after - before >= timeout, "TCP: 3207 before the time-out passed");
        Require(exchangeOver || waitedSilent,
                "TCP: 3207 while the reply kept coming, before the time-out plus its line time");
        Require(consumed <= forecast.consumed, "TCP: the transport took bytes past its segments");
        break;
    }
    default:
        Fail("TCP: a result the exchange cannot give");
    }

    const bool clean = !station.closed && link.server >= 0 && unread == 0 &&
                       Queued(link.server) == 0 && station.request.size() == Request.size();
    links.Give(std::move(link), clean);
}

// ---- Paths 1 and 2: the serial transport ----

void RunSerial(const Settings& s, const Script& script, bool idle)
{
    static const Bytes Request = {0xA5, 0x0A, 0x0D, 0x11, 0x13, 0x7F, 0x03, 0x5A};
    Pty& pty = TheShared().pty;
    pty.Clear();

    static const uint32_t Chunks[] = {256, 65536};
    const uint32_t chunk = s.byte3 == 0 ? Chunks[0] : s.byte3 == 255 ? Chunks[1] : s.byte3;
    const bool overlapped = (s.byte4 & 0x08) != 0;
    const int baud = BaudOf(s.byte4);
    const int writeSeconds = ((s.byte4 >> 4) & 0x03) - 1;  // -1: SetTimeouts not called
    KzRs232Peer peer(chunk, overlapped ? 0 : KzRs232Peer::Synchronous);
    Require(peer.Open(pty.Path().c_str()), "serial: the pseudo-terminal does not open");
    Require(peer.SetBaud(static_cast<uint32_t>(baud)), "serial: the baud rate is refused");
    if (writeSeconds >= 0)
        Require(peer.SetTimeouts(static_cast<uint32_t>(writeSeconds)),
                "serial: SetTimeouts refused on an open port");
    peer.SetSecondMsForTests(s.secondMs);
    pty.PutStale(StaleBytes(s.stale));

    const int timeoutMs = s.timeout * s.secondMs;
    const int64_t writeMs = int64_t{writeSeconds >= 0 ? writeSeconds : s.timeout} * s.secondMs +
                            (overlapped ? 100 : 2) * static_cast<int64_t>(Request.size());
    const size_t capacity = std::min<size_t>(s.capacity, FrameLimit);
    // Framed: the write and the time-out. Until silence: one silence after the last byte
    // sent, and never more than the write, the silence and the capacity's line time.
    auto limitOf = [&](const Station& st) {
        if (!idle)
            return AfterUs(st.start, (writeMs + timeoutMs) * 1000 + HangMarginUs);
        const auto documented = AfterUs(
            st.start, (writeMs + timeoutMs + LineMs(capacity, baud)) * 1000 + HangMarginUs);
        const auto lastByte = std::max(AfterUs(st.start, writeMs * 1000), st.lastWrite);
        return std::min(documented, AfterUs(lastByte, int64_t{timeoutMs} * 1000 + HangMarginUs));
    };

    Station station(limitOf);
    station.Start([&](Station& st) {
        if (!st.ReadRequest(pty.Master(), Request.size()))
            return;
        Gaps gaps(s.secondMs);
        // A chance for the transport to read each piece on its own.
        const auto taken = [&] {
            return Clock::now() - st.lastWrite >= 100us && pty.Unread() == 0;
        };
        PlayPieces(st, pty.Master(), false, script.pieces, gaps, taken);
    });

    std::unique_ptr<char[]> reply(new char[s.capacity]);
    unsigned int replyLen = s.capacity;
    const auto request = reinterpret_cast<const char*>(Request.data());
    const auto before = Clock::now();
    const int result =
        idle ? peer.ReadUntilIdle(request, static_cast<int>(Request.size()), reply.get(),
                                  &replyLen, s.timeout)
             : peer.Communicate(request, static_cast<int>(Request.size()), reply.get(), &replyLen,
                                s.timeout);
    const auto after = Clock::now();
    station.Finish();
    station.CompleteRequest(pty.Master(), Request.size());

    const bool requestWhole = station.request.size() == Request.size();
    Require(!requestWhole || station.request == Request, "serial: the request arrived changed");
    Require(after <= limitOf(station), "serial: the exchange outlasts its bound (hang)");
    const int64_t elapsedUs = UsSince(before, after);
    const Bytes& stream = station.stream;
    // The first 0x5A sent at all, and whether it was surely sent before the call returned
    // (its write had returned by then).
    const auto firstEnd =
        static_cast<size_t>(std::find(stream.begin(), stream.end(), FrameEnd) - stream.begin());
    const bool endSentInTime = firstEnd < station.SentBy(after);

    if (result != KzResult::Ok && result != (idle ? KzResult::LocalFailure : KzResult::SerialTimeout))
        Require(!requestWhole && (overlapped || idle),
                "serial: a write error although the request went out");

    if (!idle) {
        if (result == KzResult::Ok) {
            g_stats.ok[1]++;
            Require(firstEnd < capacity, "serial: success without a 0x5A within the capacity");
            Require(replyLen == firstEnd + 1, "serial: the reply does not end at the first 0x5A");
            Require(IsPrefix(stream, reply.get(), replyLen),
                    "serial: the reply differs from the bytes sent");
        } else if (result == KzResult::SerialTimeout && endSentInTime && firstEnd < capacity) {
            Require(elapsedUs >= (timeoutMs - 1) * 1000,
                    "serial: 8024 before the time-out although the 0x5A came");
        }
        // The transport takes at most the read that brought the 0x5A beyond it, and never
        // more than the capacity.
        const size_t most = result == KzResult::Ok ? replyLen + chunk - 1 : capacity;
        if (stream.size() <= most + CountableUnread)
            Require(Eventually([&] {
                        const size_t unread = pty.Unread();
                        return unread <= stream.size() && stream.size() - unread <= most;
                    }),
                    "serial: the transport took bytes it may not read");
    } else {
        const size_t returned = result == KzResult::Ok ? replyLen : 0;
        if (result == KzResult::Ok) {
            g_stats.ok[2]++;
            Require(replyLen >= 1 && replyLen <= capacity,
                    "serial idle: the reply's length is outside the capacity");
            Require(IsPrefix(stream, reply.get(), replyLen),
                    "serial idle: the reply differs from the bytes sent");
        } else if (result == KzResult::LocalFailure) {
            Require(replyLen == 0, "serial idle: no reply, but a length");
        }
        // A read short of the capacity ends only after a whole silence: one since the write
        // began that sent the last byte taken (the silence starts again with every read that
        // brings data, and no read brings a byte before its write began), or else at the
        // documented end, the silence plus the capacity's line time after the request. Both
        // are lower bounds: a slow machine only makes them later.
        if ((result == KzResult::LocalFailure || result == KzResult::Ok) && returned < capacity) {
            const auto silence = std::chrono::milliseconds(timeoutMs);
            const auto lastByteFrom =
                returned > 0 ? station.SendingFrom(returned - 1, before) : before;
            Require(after - before >= silence, "serial idle: the read ended before the silence");
            Require(after - lastByteFrom >= silence ||
                        after - before >= silence + std::chrono::milliseconds(
                                                        LineMs(capacity, baud)),
                    "serial idle: a short reply ended within a silence of its last byte");
        }
        // Every byte taken is handed back; the rest stays unread.
        if (stream.size() <= returned + CountableUnread)
            Require(Eventually([&] {
                        const size_t unread = pty.Unread();
                        return unread <= stream.size() && stream.size() - unread <= returned;
                    }),
                    "serial idle: bytes were taken but not handed back");
    }
}

// ---- Path 3: the register writes of the sensor object ----

uint16_t ModbusCrc(const uint8_t* data, size_t size)
{
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc = static_cast<uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void PutCrc(Bytes& frame)
{
    const uint16_t crc = ModbusCrc(frame.data(), frame.size());
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
}

// The echo rule: at least 8 bytes, function 0x10, the request's start register and count,
// and at bytes 6-7 the CRC of all bytes but the last two. Any slave may answer.
bool PassesEcho(const Bytes& request, const Bytes& answer)
{
    if (answer.size() < 8)
        return false;
    const uint16_t crc = ModbusCrc(answer.data(), answer.size() - 2);
    return answer[1] == 0x10 && std::equal(answer.begin() + 2, answer.begin() + 6,
                                           request.begin() + 2) &&
           crc == static_cast<uint16_t>(answer[6] | (answer[7] << 8));
}

// What the transport handed to the echo check.
struct IdleRecord {
    int calls = 0;
    int result = 0;
    Bytes bytes;
    int64_t elapsedUs = 0;
};

class RecordingPeer : public KzRs232Peer {
public:
    explicit RecordingPeer(IdleRecord& record) : m_record(record) {}

    int ReadUntilIdle(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                      int timeout) override
    {
        const unsigned int capacity = *replyLen;
        const auto before = Clock::now();
        const int result = KzRs232Peer::ReadUntilIdle(request, requestLen, reply, replyLen, timeout);
        m_record.elapsedUs = UsSince(before, Clock::now());
        m_record.calls++;
        m_record.result = result;
        if (result == KzResult::Ok) {
            Require(*replyLen <= std::min<size_t>(capacity, FrameLimit),
                    "modbus: the answer's length is outside the capacity");
            m_record.bytes.assign(reply, reply + *replyLen);
        }
        return result;
    }

private:
    IdleRecord& m_record;
};

// The sensor object with its serial transport on the pseudo-terminal: the transport is made as
// KzSensor makes it for a serial port (open, baud rate, 2-second write time-outs, test scale).
class PtySensor : public KzSensor {
public:
    PtySensor(std::wstring path, IdleRecord& record) : m_path(std::move(path)), m_record(record) {}

    KzPeer* CreatePeer() override
    {
        auto peer = std::make_unique<RecordingPeer>(m_record);
        if (!peer->Open(m_path.c_str()) ||
            !peer->SetBaud(static_cast<uint32_t>(m_serialProperty->baudrate)) ||
            !peer->SetTimeouts(SerialSendWaitSeconds))
            return nullptr;
        peer->SetSecondMsForTests(m_testTiming.secondMs);
        return peer.release();
    }

private:
    std::wstring m_path;
    IdleRecord& m_record;
};

struct Operation {
    std::function<int(KzSensor&)> run;
    uint16_t start = 0;
    std::vector<uint16_t> registers;  // empty with checkValues false: only the count is known
    size_t count = 0;
    bool checkValues = true;
};

Operation ReadOperation(const Settings& s, Input& in)
{
    Operation op;
    switch ((s.byte3 & 0x07) % 5) {
    case 0: {
        const int address = static_cast<int16_t>(s.word);
        const auto baud = static_cast<int>(in.Long());
        const auto wide = static_cast<uint32_t>(baud);
        op.run = [=](KzSensor& sensor) { return sensor.SetId(address, baud); };
        op.start = 2;
        op.registers = {static_cast<uint16_t>(address & 0xFFFF), static_cast<uint16_t>(wide >> 16),
                        static_cast<uint16_t>(wide & 0xFFFF)};
        break;
    }
    case 1: {
        const auto protocol = static_cast<int>(in.Long());
        op.run = [=](KzSensor& sensor) { return sensor.SetProtocol(protocol); };
        op.start = 3;
        op.registers = {static_cast<uint16_t>(protocol & 0xFFFF)};
        break;
    }
    case 2: {
        const size_t count = s.word & 0x00FF;  // up to 255: more than 127 is refused unsent
        std::vector<uint16_t> types;
        for (size_t i = 0; i < count; ++i)
            types.push_back(in.Word());
        op.run = [types](KzSensor& sensor) { return sensor.SetSensorType(types); };
        op.start = 1;
        op.registers = types;
        break;
    }
    case 3:
        op.run = [](KzSensor& sensor) { return sensor.IMediate(); };
        op.start = 0;
        break;
    default: {
        const uint32_t bits = in.Long();
        float transmittance = 0;
        std::memcpy(&transmittance, &bits, sizeof transmittance);
        op.run = [=](KzSensor& sensor) { return sensor.SetLightTransmittance(transmittance); };
        op.start = 4;
        op.count = 1;
        op.checkValues = false;
        return op;
    }
    }
    op.count = op.registers.size();
    return op;
}

void RunModbus(const Settings& s, Input& in)
{
    const Operation op = ReadOperation(s, in);
    const Script script = ReadScript(in);
    Pty& pty = TheShared().pty;
    pty.Clear();

    IdleRecord record;
    PtySensor sensor(pty.Path(), record);
    sensor.m_testTiming.secondMs = s.secondMs;
    const int baud = BaudOf(s.byte4);
    sensor.m_serialProperty->baudrate = baud;

    const bool sent = op.count <= 127;
    const size_t requestLength = 9 + 2 * op.count;
    // The echo the answer may start with, from the request the operation must send.
    Bytes echo = {0xFF, 0x10, static_cast<uint8_t>(op.start >> 8),
                  static_cast<uint8_t>(op.start & 0xFF), static_cast<uint8_t>(op.count >> 8),
                  static_cast<uint8_t>(op.count & 0xFF)};
    PutCrc(echo);
    // The answer's head: the echo, or the echo with one byte changed (bytes 0-5 with the CRC
    // made right again, so only the fields tell it apart; bytes 6-7 break the CRC).
    const int head = (s.byte3 >> 4) & 0x03;
    Bytes first = head == 1 ? echo : Bytes();
    if (head == 2) {
        const size_t changed = (s.byte4 >> 4) & 0x07;
        first.assign(echo.begin(), echo.begin() + 6);
        if (changed < 6)
            first[changed] = static_cast<uint8_t>(first[changed] ^ s.byte5);
        PutCrc(first);
        if (changed >= 6)
            first[changed] = static_cast<uint8_t>(first[changed] ^ s.byte5);
    }
    if (s.stale == 3)
        pty.PutStale(echo);
    else
        pty.PutStale(StaleBytes(s.stale));

    const int silenceMs = s.secondMs;
    const int64_t writeMs = int64_t{SerialSendWaitSeconds} * s.secondMs +
                            2 * static_cast<int64_t>(requestLength);
    auto limitOf = [&](const Station& st) {
        const auto lastByte = std::max(AfterUs(st.start, writeMs * 1000), st.lastWrite);
        return AfterUs(lastByte, int64_t{silenceMs} * 1000 + HangMarginUs);
    };

    Station station(limitOf);
    station.Start([&](Station& st) {
        if (!sent || !st.ReadRequest(pty.Master(), requestLength))
            return;
        // Head 3: a line that echoes what it is sent, the request itself.
        const Bytes& answerHead = head == 3 ? st.request : first;
        if (!answerHead.empty() && !st.Send(pty.Master(), answerHead, false))
            return;
        Gaps gaps(s.secondMs);
        PlayPieces(st, pty.Master(), false, script.pieces, gaps, [] { return true; });
    });

    const int result = op.run(sensor);
    const auto after = Clock::now();
    station.Finish();
    Require(after <= limitOf(station), "modbus: the write outlasts its bound (hang)");
    Require(result != KzResult::NoTransport, "modbus: the pseudo-terminal does not open");

    if (!sent) {
        Require(result == KzResult::LocalFailure && record.calls == 0 && station.request.empty(),
                "modbus: more than 127 registers must be refused unsent");
        return;
    }

    // The request: FF 10 <start> <count> <2n> <registers> <CRC>, byte for byte. When the
    // read ended before the pseudo-terminal passed the whole request on (a loaded machine),
    // closing the port dropped its tail; the station, which never saw it whole, did not answer.
    Bytes expected = {0xFF, 0x10, static_cast<uint8_t>(op.start >> 8),
                      static_cast<uint8_t>(op.start & 0xFF), static_cast<uint8_t>(op.count >> 8),
                      static_cast<uint8_t>(op.count & 0xFF),
                      static_cast<uint8_t>((2 * op.count) & 0xFF)};
    station.CompleteRequest(pty.Master(), requestLength, 500ms);
    const Bytes& request = station.request;
    Require(record.calls == 1, "modbus: the transport is not asked exactly once");
    const bool whole = request.size() == requestLength;
    if (op.checkValues) {
        for (const uint16_t value : op.registers) {
            expected.push_back(static_cast<uint8_t>(value >> 8));
            expected.push_back(static_cast<uint8_t>(value & 0xFF));
        }
        PutCrc(expected);
    } else if (whole) {
        Require(ModbusCrc(request.data(), request.size() - 2) ==
                    static_cast<uint16_t>(request[request.size() - 2] | (request.back() << 8)),
                "modbus: the request's CRC is wrong");
    }
    const size_t compared = std::min(request.size(), expected.size());
    Require(request.size() <= requestLength &&
                std::equal(request.begin(), request.begin() + static_cast<std::ptrdiff_t>(compared),
                           expected.begin()),
            "modbus: the request frame is wrong");
    if (!whole) {
        Require(record.result != KzResult::Ok && result != KzResult::Ok,
                "modbus: an answer to a request that was not sent whole");
        return;
    }

    if (record.result != KzResult::Ok) {
        Require(result != KzResult::Ok, "modbus: success without an answer");
        Require(record.result != KzResult::LocalFailure ||
                    record.elapsedUs >= (silenceMs - 1) * 1000,
                "modbus: the answer's read ended before the silence");
        return;
    }
    Require(!record.bytes.empty() && record.bytes.size() <= station.stream.size() &&
                std::equal(record.bytes.begin(), record.bytes.end(), station.stream.begin()),
            "modbus: the answer checked is not the bytes sent");
    const bool echoed = PassesEcho(request, record.bytes);
    if (echoed)
        g_stats.echoes++;
    Require((result == KzResult::Ok) == echoed,
            echoed ? "modbus: a right echo is refused" : "modbus: success without the echo");
    Require(result == KzResult::Ok || result == KzResult::LocalFailure,
            "modbus: a wrong echo gives another code than -1");
    if (result == KzResult::Ok)
        g_stats.ok[3]++;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int inputs = 0;
    static std::vector<std::string> descriptors;
    if (size < 1)
        return 0;
    TheShared();

    Input in(data, size);
    const Settings settings = ReadSettings(in);
    g_stats.inputs[settings.path]++;
    const auto began = Clock::now();
    switch (settings.path) {
    case 0:
        RunTcp(settings, ReadScript(in));
        break;
    case 1:
    case 2:
        RunSerial(settings, ReadScript(in), settings.path == 2);
        break;
    default:
        RunModbus(settings, in);
        break;
    }
    g_stats.us[settings.path] += UsSince(began, Clock::now());

    // No descriptor outlives its input: counted with the spare connections complete.
    if (++inputs % FdCheckEvery == 0) {
        TheShared().links->Settle();
        const std::vector<std::string> now = OpenDescriptors();
        if (descriptors.empty()) {
            descriptors = now;
        } else if (now.size() > descriptors.size()) {
            std::fprintf(stderr, "open at first:");
            for (const std::string& text : descriptors)
                std::fprintf(stderr, " [%s]", text.c_str());
            std::fprintf(stderr, "\nopen now:");
            for (const std::string& text : now)
                std::fprintf(stderr, " [%s]", text.c_str());
            std::fprintf(stderr, "\n");
            Fail("descriptors leak across inputs");
        }
    }
    return 0;
}
