// Fuzz target: one whole Kz6Func operation against an in-memory transport whose reply is the
// fuzz input. The first byte chooses the method (live-data read or one of the three set
// commands), whether the communication password is set (mode 2 or, with the digest flag,
// mode 3), whether the controller query gets a well-formed answer first (otherwise the input
// answers the query too) and the capacity of the caller's buffer. The transport behaves like
// the TCP one: it hands back at most the capacity it is given and at most 32767 bytes.

#include "Kz6Func.h"
#include "KzFuzzCheck.h"
#include "KzPeer.h"
#include "KzResult.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using kzfuzz::Check;

namespace {

// A protocol-6 reply to the controller query (kind 7, controllerByte 0x11, controllerWord
// 0x2233, controllerFlag 1) without data, as tests/vectors/packet_vectors.py builds it.
const uint8_t QueryAnswer[] = {
    0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xA5, 0xFE, 0xFF, 0x00, 0x80, 0x07, 0x11, 0x33,
    0x22, 0x00, 0x01, 0x02, 0x00, 0xFF, 0x00, 0x96, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x09, 0x00, 0x06, 0x7D, 0x00, 0x9E, 0x01, 0xA2, 0x80, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x5A};

class FuzzPeer : public KzPeer {
public:
    FuzzPeer(const uint8_t* data, size_t size, bool answerQuery)
        : m_data(data), m_size(size), m_answerQuery(answerQuery)
    {
    }

    int Communicate(const char* /*request*/, int /*requestLen*/, char* reply,
                    unsigned int* replyLen, int /*timeout*/) override
    {
        const bool query = m_calls++ == 0;
        const uint8_t* bytes = m_data;
        size_t size = m_size;
        if (query && m_answerQuery) {
            bytes = QueryAnswer;
            size = sizeof QueryAnswer;
        }
        if (size == 0)
            return KzResult::TcpReceiveTimeout;
        if (size > *replyLen || size > MaxFrameBytes)
            return KzResult::TcpReceive;
        std::memcpy(reply, bytes, size);
        *replyLen = static_cast<unsigned int>(size);
        return KzResult::Ok;
    }
    int GetPeerType() override { return Tcp; }

private:
    const uint8_t* m_data;
    size_t m_size;
    bool m_answerQuery;
    int m_calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    FuzzPeer peer(data + 1, size - 1, (selector & 0x10) != 0);
    Kz6Func func(&peer);
    if ((selector & 0x04) != 0)
        func.password = L"123456";
    func.useDigest = (selector & 0x08) != 0;

    static const uint32_t Capacities[] = {0, 9, 1024, 65536};
    const uint32_t capacity = Capacities[(selector >> 5) & 0x03];
    std::unique_ptr<uint8_t[]> reply(capacity > 0 ? new uint8_t[capacity] : nullptr);
    uint16_t replyLength = 0xBEEF;
    int result = 0;
    switch (selector & 0x03) {
    case 0:
        result = func.ReadSensorData(reply.get(), capacity, &replyLength);
        if (replyLength != 0xBEEF) {
            Check(result == KzResult::Ok);
            Check(replyLength <= capacity);
        }
        break;
    case 1:
        result = func.SetSensorPara(1, 9600);
        break;
    case 2:
        result = func.SetSensorTiming(true, 0x12345);
        break;
    default:
        result = func.SetSensorProtocol(2);
        break;
    }
    Check(result != KzResult::NoTransport);
    return 0;
}
