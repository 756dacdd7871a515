#pragma once
// Test-side helpers of the station's own tests: a raw TCP client that reads a reply the way
// the client transport does (until a segment holds 0x5A), and a protocol-6 request builder
// and reply reader written from the byte layout with the core's frame and scrambler
// functions, independent of the station's code.

#include "KzFrame.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kzstationtest {

using Bytes = std::vector<uint8_t>;

// ---- A raw TCP client ----
class TcpClient {
public:
    TcpClient(const std::string& address, uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
        if (m_fd < 0 || ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            throw std::runtime_error("cannot connect to the station");
    }
    ~TcpClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    void Send(const Bytes& bytes)
    {
        if (::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("send failed");
    }

    // What a read brought and when it returned.
    struct Segment {
        size_t size = 0;
        std::chrono::steady_clock::time_point at;
    };

    // What arrives until a received segment holds 0x5A, the peer closes or timeout passes;
    // segments receives the size of each piece read.
    Bytes ReadReply(std::chrono::milliseconds timeout, std::vector<size_t>* segments = nullptr,
                    bool* closed = nullptr)
    {
        std::vector<Segment> pieces;
        const Bytes reply = Read(timeout, 0, &pieces, closed);
        if (segments != nullptr)
            for (const Segment& piece : pieces)
                segments->push_back(piece.size);
        return reply;
    }

    // What arrives until a received segment holds 0x5A or at least count bytes are in, the peer
    // closes or timeout passes (count 0: no count); pieces receives each read's size and time.
    Bytes Read(std::chrono::milliseconds timeout, size_t count, std::vector<Segment>* pieces,
               bool* closed = nullptr)
    {
        Bytes reply;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        if (closed != nullptr)
            *closed = false;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return reply;
            pollfd fd{m_fd, POLLIN, 0};
            if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0)
                return reply;
            std::array<uint8_t, 65536> chunk{};
            const ssize_t n = ::recv(m_fd, chunk.data(), chunk.size(), 0);
            if (n <= 0) {
                if (closed != nullptr)
                    *closed = true;
                return reply;
            }
            reply.insert(reply.end(), chunk.begin(), chunk.begin() + n);
            if (pieces != nullptr)
                pieces->push_back(
                    Segment{static_cast<size_t>(n), std::chrono::steady_clock::now()});
            if (std::find(chunk.begin(), chunk.begin() + n, 0x5A) != chunk.begin() + n)
                return reply;
            if (count > 0 && reply.size() >= count)
                return reply;
        }
    }

private:
    int m_fd = -1;
};

// ---- Protocol-6 requests and replies, from the byte layout ----

struct Request6 {
    uint8_t group = 0xA7;
    uint8_t code = 2;
    Bytes data;
    uint16_t sequence = 10;
    uint16_t dstAddr = 0xFFFE;
    uint8_t controllerByte = 0x11;
    uint16_t controllerWord = 0x2233;
    uint8_t controllerFlag = 1;
    std::string barcode;  // empty: no barcode
    uint8_t mode = 150;
    uint8_t keyIndex = 0;
    std::string password;  // the key
};

inline void Put16(Bytes& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

inline std::array<uint8_t, 32> KeyOf(const std::string& password)
{
    std::array<uint8_t, 32> key{};
    std::copy_n(password.begin(), std::min<size_t>(password.size(), 32), key.begin());
    return key;
}

inline Bytes FrameOf(const Bytes& body)
{
    Bytes frame(body.size() * 2 + 9);
    uint32_t length = 0;
    FrameBytes(body.data(), static_cast<uint32_t>(body.size()), frame.data(), length);
    frame.resize(length);
    return frame;
}

inline Bytes BodyOf(const Bytes& frame)
{
    Bytes body(frame.size());
    uint32_t length = 0;
    UnframeBytes(frame.data(), static_cast<uint32_t>(frame.size()), body.data(), length);
    body.resize(length);
    return body;
}

inline size_t HeaderLength(bool barcode, uint8_t mode)
{
    return (mode == 3 ? 54u : 28u) + (barcode ? 16u : 0u);
}

// The request as a frame. Keys are applied as the protocol says: mode 2 masks the first six
// key bytes, mode 3 digests the scrambled application data with the 32-byte key.
inline Bytes BuildRequest(const Request6& request)
{
    Bytes app{0x01, request.group, request.code};
    Put16(app, static_cast<uint16_t>(request.data.size()));
    app.insert(app.end(), request.data.begin(), request.data.end());
    const auto key = KeyOf(request.password);
    if (request.mode != 150)
        ScrambleBytes(request.keyIndex, app.data(), static_cast<int16_t>(app.size()), app.data());

    Bytes head;
    Put16(head, request.dstAddr);
    Put16(head, 0x8000);
    head.push_back(7);
    head.push_back(request.controllerByte);
    Put16(head, request.controllerWord);
    head.push_back(0);
    head.push_back(
        static_cast<uint8_t>(request.controllerFlag + (request.barcode.empty() ? 0 : 2)));
    if (!request.barcode.empty()) {
        Bytes code(16, 0);
        std::copy_n(request.barcode.begin(), std::min<size_t>(16, request.barcode.size()),
                    code.begin());
        head.insert(head.end(), code.begin(), code.end());
    }
    Put16(head, request.sequence);
    Put16(head, 255);
    head.push_back(request.mode);
    head.push_back(request.keyIndex);
    if (request.mode == 3) {
        std::array<uint8_t, 32> digest{};
        Sha256Pair(app.data(), static_cast<int16_t>(app.size()), key.data(), 32, digest.data());
        head.insert(head.end(), digest.begin(), digest.end());
    } else if (request.mode == 2) {
        std::array<uint8_t, 6> proof{};
        ScrambleAddXor(key.data(), 6, proof.data());
        head.insert(head.end(), proof.begin(), proof.end());
    } else {
        head.insert(head.end(), 6, 0);
    }
    Put16(head, static_cast<uint16_t>(app.size()));
    Put16(head, Crc16(app.data(), static_cast<uint32_t>(app.size())));
    head.push_back(0);
    head.push_back(XorSum(head.data(), static_cast<uint32_t>(head.size())));
    head.insert(head.end(), app.begin(), app.end());
    return FrameOf(head);
}

// A reply read with the header variant of its request.
struct Reply6 {
    bool framed = false;  // starts with 0xA5, ends with 0x5A
    bool xorOk = false;
    bool crcOk = false;
    Bytes header;
    Bytes scrambledApp;
    Bytes app;  // unscrambled
    uint8_t group = 0;
    uint8_t code = 0;
    uint16_t status = 0;
    Bytes data;
};

inline Reply6 ReadReply6(const Bytes& frame, bool barcode, uint8_t mode)
{
    Reply6 reply;
    reply.framed = !frame.empty() && frame.front() == 0xA5 && frame.back() == 0x5A;
    const Bytes body = BodyOf(frame);
    const size_t headerLength = HeaderLength(barcode, mode);
    if (body.size() < headerLength)
        return reply;
    reply.header.assign(body.begin(), body.begin() + static_cast<long>(headerLength));
    reply.xorOk =
        XorSum(body.data(), static_cast<uint32_t>(headerLength - 1)) == body[headerLength - 1];
    const size_t lengthAt = headerLength - 6;
    const size_t appLength = static_cast<size_t>(body[lengthAt] | (body[lengthAt + 1] << 8));
    const uint16_t crc = static_cast<uint16_t>(body[lengthAt + 2] | (body[lengthAt + 3] << 8));
    if (body.size() < headerLength + appLength)
        return reply;
    reply.scrambledApp.assign(body.begin() + static_cast<long>(headerLength),
                              body.begin() + static_cast<long>(headerLength + appLength));
    reply.crcOk = Crc16(reply.scrambledApp.data(), static_cast<uint32_t>(appLength)) == crc;
    reply.app = reply.scrambledApp;
    if (mode != 150)
        ScrambleBytes(reply.header[barcode ? 31 : 15], reply.app.data(),
                      static_cast<int16_t>(reply.app.size()), reply.app.data());
    if (reply.app.size() >= 9) {
        reply.group = reply.app[1];
        reply.code = reply.app[2];
        reply.status = static_cast<uint16_t>(reply.app[5] | (reply.app[6] << 8));
        const size_t m = static_cast<size_t>(reply.app[7] | (reply.app[8] << 8));
        if (reply.app.size() >= 9 + m)
            reply.data.assign(reply.app.begin() + 9, reply.app.begin() + static_cast<long>(9 + m));
    }
    return reply;
}

}  // namespace kzstationtest
