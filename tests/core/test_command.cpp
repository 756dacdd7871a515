// The command object, the controller query and the facade over an in-memory transport that
// records every request and answers with scripted frames. Command frames are compared with
// tests/vectors/packet_vectors.py (KzPacketVectors.h); replies in the request's header variant
// are built with the simulated station's protocol code, which shares nothing with the core.

#include "Kz3Packet.h"
#include "Kz3Query.h"
#include "Kz6Command.h"
#include "Kz6Func.h"
#include "Kz6Packet.h"
#include "KzHex.h"
#include "KzPacketVectors.h"
#include "KzPeer.h"
#include "KzResult.h"
#include "KzStationProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace V = KzPacketVectors;
namespace P = KzStationProtocol;
using Bytes = std::vector<uint8_t>;
using KzHex::FromHex;
using KzHex::ToHex;

namespace KzPacketVectors {
// Google Test calls this overload to print a parameter; printing only the row's name keeps a
// failing FacadeFrameTest case readable instead of dumping every field of the row.
void PrintTo(const FacadeRow& row, std::ostream* os) { *os << row.name; }
}  // namespace KzPacketVectors

namespace {

// A transport in memory: records each request and its time-out, answers from a script.
class FakePeer : public KzPeer {
public:
    // One scripted reply: a nonzero result is handed back as the transport's failure and its bytes
    // are ignored, while a zero result delivers the bytes.
    struct Answer {
        int result = 0;
        Bytes bytes;
    };

    // Tcp unless told otherwise; TimeoutsAreTheProtocolsUnlessSet builds a Udp peer through
    // AnsweringPeer.
    explicit FakePeer(int type = Tcp) : m_type(type) {}

    // Every call is recorded before it is answered, so a test can inspect what was sent even when
    // the answer is a failure. Answers are consumed in order, one per call: an empty script reads
    // as a silent station (TcpReceiveTimeout), a scripted failure is returned unchanged, and bytes
    // beyond the caller's capacity give TcpReceive with nothing copied. On success *replyLen
    // becomes the number of bytes delivered.
    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int timeout) override
    {
        requests.emplace_back(request, request + requestLen);
        timeouts.push_back(timeout);
        // Read before *replyLen is overwritten, so this is the capacity the caller offered; tests
        // compare it with ExchangeBufferSize and Kz3Query::ReplyBufferSize.
        capacities.push_back(*replyLen);
        if (answers.empty())
            return KzResult::TcpReceiveTimeout;
        const Answer answer = answers.front();
        answers.pop_front();
        if (answer.result != 0)
            return answer.result;
        // Nothing is copied and *replyLen keeps the capacity it came with.
        if (answer.bytes.size() > *replyLen)
            return KzResult::TcpReceive;
        std::memcpy(reply, answer.bytes.data(), answer.bytes.size());
        *replyLen = static_cast<unsigned int>(answer.bytes.size());
        return 0;
    }
    int GetPeerType() override { return m_type; }

    void Reply(Bytes bytes) { answers.push_back(Answer{0, std::move(bytes)}); }
    void Fail(int result) { answers.push_back(Answer{result, {}}); }

    // Public so a test can push an Answer directly, as the Facade test does with failures and
    // replies mixed, and read the logs afterwards; requests, timeouts and capacities grow
    // together, one entry per call.
    std::deque<Answer> answers;
    std::vector<Bytes> requests;
    std::vector<int> timeouts;
    std::vector<unsigned int> capacities;

private:
    int m_type;
};

// The station's reading of a request frame.
KzStationRequest Decode(const Bytes& frame)
{
    KzStationRequest request;
    std::vector<uint8_t> scrambled;
    // The third output is dropped; callers only read header fields such as protocol, group, code
    // and sequence.
    P::DecodeRequest(frame, request, scrambled);
    return request;
}

// The controller query's answer: a protocol-6 reply (kind 7) with these controller fields.
Bytes QueryReply(uint8_t controllerByte = 0x11, uint16_t controllerWord = 0x2233,
                 uint8_t controllerFlag = 1, uint8_t kind = 7)
{
    // Only the kind and the controller fields are set; the rest keep ReplyHeader's defaults. kind
    // 6 makes the query fail with LocalFailure in the Query and Facade tests.
    P::ReplyHeader header;
    header.kind = kind;
    header.controllerByte = controllerByte;
    header.controllerWord = controllerWord;
    header.controllerFlag = controllerFlag;
    // The application part carries 64 zero bytes, which is the length QueryAs6 reports.
    return P::Frame(P::ReplyBody6(header, P::ReplyApp(0xA2, 0x80, 0, Bytes(64)), {}));
}

Bytes KindFiveQueryReply(uint8_t controllerByte, uint16_t controllerWord)
{
    // Built with the protocol-3 body: it carries the controller byte and word but no flag, so
    // PrepareCommand leaves controllerFlag at 0 and QueryAs6 refuses the reply with LocalFailure.
    return P::Frame(P::ReplyBody3(controllerByte, controllerWord, 2,
                                  P::ReplyApp(0xA2, 0x80, 0, Bytes(64)), {}));
}

// An answer to a protocol-6 request in its header variant, as a station sends it.
Bytes AnswerTo(const Bytes& requestFrame, uint8_t group, uint8_t code, uint16_t status = 0,
               const Bytes& data = {})
{
    // The reply takes its header variant from the request: with a password the request carries
    // encryptMode 2 or 3 (see the Configure tests), and the reply repeats that mode along with
    // keyIndex, sequence, destination and barcode.
    const KzStationRequest request = Decode(requestFrame);
    P::ReplyHeader header;
    header.dstAddr = request.dstAddr;
    header.hasBarcode = request.hasBarcode;
    header.barcode = request.barcode;
    header.sequence = request.sequence;
    header.encryptMode = request.encryptMode;
    header.keyIndex = request.keyIndex;
    return P::Frame(P::ReplyBody6(header, P::ReplyApp(group, code, status, data), {}));
}

// A peer that answers protocol-6 requests by the given function (protocol-3: QueryReply()).
class AnsweringPeer : public FakePeer {
public:
    using Responder = std::function<Bytes(const Bytes& request)>;
    AnsweringPeer(int type, Responder responder) : FakePeer(type), m_responder(std::move(responder)) {}

    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int timeout) override
    {
        // Each call enqueues exactly one answer and then runs FakePeer's path, so recording and
        // the capacity check behave as in FakePeer. The answer goes to the back of the queue, so
        // answers a test queued earlier are consumed first. Protocol-3 requests, which Kz6Func
        // sends as its controller query, get QueryReply() with its defaults.
        const Bytes frame(request, request + requestLen);
        const KzStationRequest decoded = Decode(frame);
        answers.push_back(Answer{0, decoded.protocol == 6 ? m_responder(frame) : QueryReply()});
        return FakePeer::Communicate(request, requestLen, reply, replyLen, timeout);
    }

private:
    Responder m_responder;
};

Bytes Acknowledge(const Bytes& request)
{
    // Group 0xA0, code 0, status 0 and no data: the reply with which FacadeFrameTest's write
    // methods return Ok.
    return AnswerTo(request, 0xA0, 0);
}

constexpr uint16_t Previous(uint16_t sequence)
{
    // Steps back by two and wraps: Previous(10) is 8, Previous(2) is 32766.
    return sequence == 2 ? 32766 : static_cast<uint16_t>(sequence - 2);
}

void Next6Is(uint16_t wanted)
{
    // Draws from the shared sequence counter in Kz6Packet until the value drawn is
    // Previous(wanted), so the next draw yields wanted when the counter steps as Previous does.
    // wanted must be a value the counter produces, or the loop never ends.
    while (Kz6Packet::TakeSequence() != Previous(wanted)) {
    }
}

// Configures a command as a query on TCP would.
void ConfigureAsOnTcp(Kz6Command& command, const std::wstring& password = L"", bool digest = false)
{
    // Values matching what PrepareCommand stores from a QueryReply() answer: controller byte 0x11,
    // word 0x2233, flag 1, no barcode, destination 0xFFFE. The ASSERT_EQ inside a void helper
    // returns only from the helper; the calling test goes on after a failure.
    ASSERT_EQ(command.Configure(0x11, 0x2233, 1, 0, 0xFFFE, L"KZSIM00000000042", password,
                                digest ? 1 : 0),
              KzResult::Ok);
}

}  // namespace

// ---- Configure ----

TEST(Configure, EmptyPasswordSendsInTheClearWithAZeroKey)
{
    Kz6Command command(nullptr, 5);
    // The key starts filled with 0x77, so the all-zero result shows Configure clears all 32 bytes
    // rather than leaving old ones.
    command.key.fill(0x77);
    ASSERT_EQ(command.Configure(1, 2, 1, 0, 0xFFFE, L"", L"", 1), KzResult::Ok);
    // An empty password gives mode 150 even though the digest flag is 1.
    EXPECT_EQ(command.encryptMode, 150);
    EXPECT_EQ(ToHex(command.key.data(), 32), std::string(64, '0'));
}

TEST(Configure, PasswordChoosesShortKeyOrDigest)
{
    Kz6Command command(nullptr, 5);
    ASSERT_EQ(command.Configure(1, 2, 1, 0, 0xFFFE, L"", L"123456", 0), KzResult::Ok);
    EXPECT_EQ(command.encryptMode, 2);
    // "123456" is stored as its bytes 0x31 to 0x36 followed by 26 zero bytes, filling the 32-byte
    // key.
    EXPECT_EQ(ToHex(command.key.data(), 32), "313233343536" + std::string(52, '0'));
    ASSERT_EQ(command.Configure(1, 2, 1, 0, 0xFFFE, L"", L"123456", 1), KzResult::Ok);
    // The same password with the digest flag set selects mode 3.
    EXPECT_EQ(command.encryptMode, 3);
    // The key holds the UTF-8 form: two Chinese characters take six bytes.
    ASSERT_EQ(command.Configure(1, 2, 1, 0, 0xFFFE, L"", L"\u5BC6\u7801", 1), KzResult::Ok);
    EXPECT_EQ(ToHex(command.key.data(), 8), "E5AF86E7A0810000");
}

TEST(Configure, StoresTheProtocolFieldsAndAPaddedBarcode)
{
    Kz6Command command(nullptr, 5);
    // Filled with 0x77 first, so the zeros after "KZ1" prove the 16-byte barcode is padded.
    command.barcode.fill(0x77);
    ASSERT_EQ(command.Configure(0x11, 0x2233, 1, 1, 7, L"KZ1", L"", 0), KzResult::Ok);
    EXPECT_EQ(command.controllerByte, 0x11);
    EXPECT_EQ(command.controllerWord, 0x2233);
    EXPECT_EQ(command.controllerFlag, 1);
    EXPECT_EQ(command.useBarcode, 1);
    EXPECT_EQ(command.dstAddr, 7);
    EXPECT_EQ(ToHex(command.barcode.data(), 16), "4B5A31" + std::string(26, '0'));
    // Nineteen characters are cut to the first sixteen and the call still returns Ok.
    ASSERT_EQ(command.Configure(0, 0, 0, 0, 0, L"ABCDEFGHIJKLMNOPQRS", L"", 0), KzResult::Ok);
    EXPECT_EQ(std::string(command.barcode.begin(), command.barcode.end()), "ABCDEFGHIJKLMNOP");
}

// A password longer than the 32-byte key is refused; the command keeps its fields.
TEST(Configure, RefusesAPasswordLongerThanTheKey)
{
    Kz6Command command(nullptr, 5);
    // Exactly 32 bytes is accepted and reaches the last key byte.
    ASSERT_EQ(command.Configure(1, 2, 1, 0, 0xFFFE, L"", std::wstring(32, L'x'), 0), KzResult::Ok);
    EXPECT_EQ(command.key[31], 'x');
    // The refused calls pass other controller, flag, barcode-use and destination values, so the
    // checks below show none of them was stored.
    EXPECT_EQ(command.Configure(9, 9, 0, 1, 9, L"", std::wstring(33, L'y'), 0),
              KzResult::LocalFailure);
    // Eleven three-byte characters: 33 UTF-8 bytes.
    EXPECT_EQ(command.Configure(9, 9, 0, 1, 9, L"", std::wstring(11, L'\u5BC6'), 0),
              KzResult::LocalFailure);
    // All four values are those of the accepted 32-byte call.
    EXPECT_EQ(command.controllerByte, 1);
    EXPECT_EQ(command.dstAddr, 0xFFFE);
    EXPECT_EQ(command.key[0], 'x');
    EXPECT_EQ(command.encryptMode, 2);
}

// ---- Exchange ----

TEST(Exchange, WithoutTransportNothingIsSent)
{
    Kz6Command command(nullptr, 5);
    uint16_t length = 0;
    Bytes reply(16);
    // The command is never configured; the null transport alone decides the result of both calls.
    EXPECT_EQ(command.Exchange(0xA7, 2, nullptr, 0, reply.data(), 16, &length),
              KzResult::NoTransport);
    EXPECT_EQ(command.ExchangeDiscardReply(0xA7, 1, nullptr, 0), KzResult::NoTransport);
}

TEST(Exchange, ARequestThatCannotBePackedIsNotSent)
{
    FakePeer peer;
    Kz6Command command(&peer, 5);
    ConfigureAsOnTcp(command, L"123456");
    const Bytes big(40000, 0x11);  // scrambled application data beyond 32767 bytes
    EXPECT_EQ(command.ExchangeDiscardReply(0xA7, 1, big.data(), static_cast<uint32_t>(big.size())),
              KzResult::LocalFailure);
    // The frame is refused while it is packed, so the transport never sees a request.
    EXPECT_TRUE(peer.requests.empty());
}

TEST(Exchange, PassesTheTimeoutAndTheBufferCapacityToTheTransport)
{
    FakePeer peer;
    // The command is not configured, yet the transport is still called with the constructor's
    // time-out of 9 and the full ExchangeBufferSize as capacity, since ExchangeDiscardReply takes
    // no caller buffer.
    peer.Fail(KzResult::TcpReceiveTimeout);
    Kz6Command command(&peer, 9);
    EXPECT_EQ(command.ExchangeDiscardReply(0xA7, 1, nullptr, 0), KzResult::TcpReceiveTimeout);
    ASSERT_EQ(peer.timeouts.size(), 1u);
    EXPECT_EQ(peer.timeouts[0], 9);
    EXPECT_EQ(peer.capacities[0], Kz6Command::ExchangeBufferSize);
}

TEST(Exchange, ReturnsTheTransportsCodeUnchanged)
{
    // 10054 is not a named result, which shows any transport code passes through, not only known
    // ones; length stays 0 on each failure.
    for (const int code : {KzResult::TcpSendWait, KzResult::TcpReceive, KzResult::SerialTimeout,
                           KzResult::NoBroadcastReply, 10054}) {
        FakePeer peer;
        peer.Fail(code);
        Kz6Command command(&peer, 5);
    ConfigureAsOnTcp(command);
        uint16_t length = 0;
        Bytes reply(64);
        EXPECT_EQ(command.Exchange(0xA7, 2, nullptr, 0, reply.data(), 64, &length), code);
        EXPECT_EQ(length, 0);
    }
}

TEST(Exchange, AReplyLongerThanAFrameMayBeIsRefused)
{
    FakePeer peer;
    // FakePeer answers TcpReceive when bytes exceed the capacity, so getting ReplyTooLarge here
    // shows the 40000 bytes fit ExchangeBufferSize and the command refuses them itself.
    Bytes tooLong(40000, 0x00);
    tooLong.front() = 0xA5;
    tooLong.back() = 0x5A;
    peer.Reply(tooLong);
    Kz6Command command(&peer, 5);
    ConfigureAsOnTcp(command);
    uint16_t length = 0;
    Bytes reply(64);
    EXPECT_EQ(command.Exchange(0xA7, 2, nullptr, 0, reply.data(), 64, &length),
              KzResult::ReplyTooLarge);
}

TEST(Exchange, DeliversTheReplyDataWithinTheCapacity)
{
    const Bytes data = {0x03, 0x01, 0x02, 0x00, 0x2A, 0x00, 0x00, 0x00};
    // Run once in the clear and once with a password and digest, so the reply's data must be taken
    // out correctly in both header variants.
    for (const bool keyed : {false, true}) {
        AnsweringPeer peer(KzPeer::Tcp, [&data](const Bytes& request) {
            return AnswerTo(request, 0xA7, 0x82, 0, data);
        });
        Kz6Command command(&peer, 5);
    ConfigureAsOnTcp(command, keyed ? L"123456" : L"", keyed);
        // Four guard bytes of 0xCC follow the 8 data bytes; the capacity passed is exactly 8, so a
        // full fit must leave the guards untouched.
        Bytes reply(data.size() + 4, 0xCC);
        uint16_t length = 0;
        EXPECT_EQ(command.Exchange(0xA7, 2, nullptr, 0, reply.data(),
                                   static_cast<uint32_t>(data.size()), &length),
                  KzResult::Ok);
        ASSERT_EQ(length, data.size());
        EXPECT_EQ(ToHex(reply), ToHex(data) + "CCCCCCCC");
        length = 0;
        // A capacity one byte short (7) refuses the reply and leaves length at the 0 it was reset
        // to.
        EXPECT_EQ(command.Exchange(0xA7, 2, nullptr, 0, reply.data(),
                                   static_cast<uint32_t>(data.size() - 1), &length),
                  KzResult::ReplyTooLarge);
        EXPECT_EQ(length, 0);
    }
}

TEST(ExchangeDiscardReply, ReturnsTheDevicesRefusalLikeExchange)
{
    // Any nonzero status in the reply is returned as the result of both methods.
    for (const int status : {20, 22, 23}) {
        AnsweringPeer peer(KzPeer::Tcp, [status](const Bytes& request) {
            return AnswerTo(request, 0xA0, 1, static_cast<uint16_t>(status));
        });
        Kz6Command command(&peer, 5);
    ConfigureAsOnTcp(command);
        EXPECT_EQ(command.ExchangeDiscardReply(0xA7, 1, nullptr, 0), status);
        uint16_t length = 0;
        Bytes reply(16);
        EXPECT_EQ(command.Exchange(0xA7, 1, nullptr, 0, reply.data(), 16, &length), status);
    }
}

// The scratch buffer holds 1024 bytes: a larger reply is refused, a reply that fits is not.
TEST(ExchangeDiscardReply, BoundsTheReplyByItsScratchBuffer)
{
    size_t size = 1024;
    AnsweringPeer peer(KzPeer::Tcp, [&size](const Bytes& request) {
        return AnswerTo(request, 0xA7, 0x81, 0, Bytes(size, 0x42));
    });
    Kz6Command command(&peer, 5);
    ConfigureAsOnTcp(command);
    EXPECT_EQ(command.ExchangeDiscardReply(0xA7, 1, nullptr, 0), KzResult::Ok);
    // The responder captures size by reference, so the next reply carries 1025 bytes of data.
    size = 1025;
    EXPECT_EQ(command.ExchangeDiscardReply(0xA7, 1, nullptr, 0), KzResult::ReplyTooLarge);
}

// ---- Kz3Query ----

TEST(Query, DeliversTheControllerFields)
{
    FakePeer peer;
    peer.Reply(QueryReply(0x21, 0x4321, 1));
    Kz3Query query(&peer);
    // The default time-out is 3, and it reaches the transport unchanged.
    EXPECT_EQ(query.timeout, 3);
    uint8_t kind = 0, controllerByte = 0, controllerFlag = 0;
    uint16_t controllerWord = 0;
    ASSERT_EQ(query.Query(&kind, &controllerByte, &controllerWord, &controllerFlag), KzResult::Ok);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(controllerByte, 0x21);
    EXPECT_EQ(controllerWord, 0x4321);
    EXPECT_EQ(controllerFlag, 1);
    ASSERT_EQ(peer.requests.size(), 1u);
    EXPECT_EQ(peer.timeouts[0], 3);
    EXPECT_EQ(peer.capacities[0], Kz3Query::ReplyBufferSize);
    const KzStationRequest request = Decode(peer.requests[0]);
    // The query goes out as protocol 3, group 0xA2, code 0.
    EXPECT_EQ(request.protocol, 3);
    EXPECT_EQ(request.group, 0xA2);
    EXPECT_EQ(request.code, 0);
}

TEST(Query, FailuresLeaveTheFieldsAsTheyWere)
{
    struct Case {
        const char* name;
        Bytes reply;
        int transport;
        int expected;
    };
    // The transport's code passes through; a kind-6 reply and bytes that form no frame both give
    // LocalFailure.
    const std::vector<Case> cases = {
        {"transport", {}, KzResult::TcpReceive, KzResult::TcpReceive},
        {"kind 6", QueryReply(1, 2, 1, 6), 0, KzResult::LocalFailure},
        {"no frame", {0x01, 0x02}, 0, KzResult::LocalFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePeer peer;
        if (c.transport != 0)
            peer.Fail(c.transport);
        else
            peer.Reply(c.reply);
        uint8_t kind = 9, controllerByte = 9, controllerFlag = 9;
        uint16_t controllerWord = 9;
        EXPECT_EQ(Kz3Query(&peer).Query(&kind, &controllerByte, &controllerWord, &controllerFlag),
                  c.expected);
        // All four outputs start at 9, so a sum of 36 (4 × 9) shows none was written.
        EXPECT_EQ(kind + controllerByte + controllerWord + controllerFlag, 36);
    }
    uint8_t kind = 0;
    // Passing null for controllerWord shows the missing transport is reported before any output is
    // touched.
    EXPECT_EQ(Kz3Query(nullptr).Query(&kind, &kind, nullptr, &kind), KzResult::NoTransport);
}

TEST(Query, QueryAs6ReadsTheReplyData)
{
    FakePeer peer;
    peer.Reply(QueryReply());
    // The same peer serves three fresh queries; each consumes the next scripted answer.
    Bytes data(128, 0xCC);
    uint16_t length = 0;
    EXPECT_EQ(Kz3Query(&peer).QueryAs6(data.data(), 128, &length), KzResult::Ok);
    // 64 is the size of QueryReply's application data.
    EXPECT_EQ(length, 64);
    peer.Fail(KzResult::TcpReceiveTimeout);
    EXPECT_EQ(Kz3Query(&peer).QueryAs6(data.data(), 128, &length), KzResult::TcpReceiveTimeout);
    peer.Reply(KindFiveQueryReply(1, 2));
    // A reply with the protocol-3 body is refused.
    EXPECT_EQ(Kz3Query(&peer).QueryAs6(data.data(), 128, &length), KzResult::LocalFailure);
}

// ---- Kz6Func: the frame each method sends ----

class FacadeFrameTest : public testing::TestWithParam<V::FacadeRow> {};

TEST_P(FacadeFrameTest, OneQueryThenTheCommand)
{
    const V::FacadeRow& row = GetParam();
    const std::string method = row.method;
    // ReadSensorData needs a data reply (group 0xA7, code 0x82, two bytes) to report length 2; the
    // other methods only need an acknowledgement.
    AnsweringPeer peer(row.peerType, [&method](const Bytes& request) {
        return method == "ReadSensorData" ? AnswerTo(request, 0xA7, 0x82, 0, Bytes{1, 0})
                                          : Acknowledge(request);
    });
    Kz6Func func(&peer);
    func.password = row.password;
    func.useDigest = row.useDigest;
    func.barcode = row.barcode;
    func.screenNo = row.screenNo;

    // The row's frame holds a fixed sequence number; setting the counter first makes the command
    // frame byte-equal to it.
    Next6Is(row.seq);
    // -99 stays if the row names a method not handled here, so the Ok check fails.
    int result = -99;
    if (method == "SetSensorPara")
        result = func.SetSensorPara(static_cast<uint8_t>(row.a), row.b);
    else if (method == "SetSensorTiming")
        result = func.SetSensorTiming(row.a != 0, row.b);
    else if (method == "SetSensorProtocol")
        result = func.SetSensorProtocol(static_cast<uint16_t>(row.a));
    else if (method == "ReadSensorData") {
        Bytes reply(64);
        uint16_t length = 0;
        result = func.ReadSensorData(reply.data(), 64, &length);
        EXPECT_EQ(length, 2);
    }
    EXPECT_EQ(result, KzResult::Ok) << KzResult::ResultText(result);
    // Exactly two requests: the protocol-3 controller query with time-out 3, then the command with
    // time-out 5.
    ASSERT_EQ(peer.requests.size(), 2u);
    EXPECT_EQ(Decode(peer.requests[0]).protocol, 3);
    EXPECT_EQ(peer.timeouts[0], 3) << "query time-out";
    EXPECT_EQ(ToHex(peer.requests[1]), row.frame);
    EXPECT_EQ(peer.timeouts[1], 5) << "command time-out";
}

INSTANTIATE_TEST_SUITE_P(Methods, FacadeFrameTest, testing::ValuesIn(V::Facade),
                         [](const testing::TestParamInfo<V::FacadeRow>& row) {
                             // Test names come from the row's name field.
                             return std::string(row.param.name);
                         });

TEST(Facade, AFailingQueryIsReturnedAndNothingElseIsSent)
{
    struct Case {
        const char* name;
        FakePeer::Answer answer;
        int expected;
    };
    const std::vector<Case> cases = {
        {"receive failure", {KzResult::TcpReceive, {}}, KzResult::TcpReceive},
        {"no answer", {KzResult::TcpReceiveTimeout, {}}, KzResult::TcpReceiveTimeout},
        {"kind 6", {0, QueryReply(1, 2, 1, 6)}, KzResult::LocalFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePeer peer;
        // Pushed directly so one case can be a failure code and another a kind-6 reply. Each
        // facade call sends its own query, so the answer is queued again before the second call.
        peer.answers.push_back(c.answer);
        Kz6Func func(&peer);
        EXPECT_EQ(func.SetSensorPara(1, 9600), c.expected);
        Bytes reply(16);
        uint16_t length = 0;
        peer.answers.push_back(c.answer);
        EXPECT_EQ(func.ReadSensorData(reply.data(), 16, &length), c.expected);
        // Two requests after two calls: each failed query stopped its method before any command.
        EXPECT_EQ(peer.requests.size(), 2u) << "only the two queries";
    }
    EXPECT_EQ(Kz6Func(nullptr).SetSensorProtocol(1), KzResult::NoTransport);
}

TEST(Facade, APasswordLongerThanTheKeyIsRefusedAfterTheQuery)
{
    FakePeer peer;
    peer.Reply(QueryReply());
    Kz6Func func(&peer);
    // 33 bytes, one more than the key holds.
    func.password = std::wstring(33, L'p');
    EXPECT_EQ(func.SetSensorTiming(true, 1), KzResult::LocalFailure);
    // The query goes out first; the password is refused while configuring the command, so the
    // command itself is never sent.
    EXPECT_EQ(peer.requests.size(), 1u) << "the command is not sent";
}

// A kind-5 controller gives no flag: the command keeps the start value 0.
TEST(Facade, AKindFiveControllerLeavesTheFlagAtZero)
{
    FakePeer peer;
    peer.Reply(KindFiveQueryReply(0x31, 0x0405));
    Kz6Func func(&peer);
    Kz6Command command(&peer, 5);
    // PrepareCommand runs the controller query over the facade's peer and configures the command
    // from the reply.
    ASSERT_EQ(func.PrepareCommand(command), KzResult::Ok);
    EXPECT_EQ(command.controllerByte, 0x31);
    EXPECT_EQ(command.controllerWord, 0x0405);
    EXPECT_EQ(command.controllerFlag, 0);
    // With no facade settings changed, the command uses no barcode and destination 0xFFFE.
    EXPECT_EQ(command.useBarcode, 0);
    EXPECT_EQ(command.dstAddr, 0xFFFE);
}

TEST(Facade, TimeoutsAreTheProtocolsUnlessSet)
{
    AnsweringPeer peer(KzPeer::Udp, Acknowledge);
    Kz6Func func(&peer);
    // Defaults: timeout and commandTimeout 5, queryTimeout 3.
    EXPECT_EQ(func.timeout, 5u);
    EXPECT_EQ(func.commandTimeout, 5u);
    EXPECT_EQ(func.queryTimeout, 3);
    func.commandTimeout = 1;
    func.queryTimeout = 2;
    ASSERT_EQ(func.SetSensorProtocol(3), KzResult::Ok);
    // The query uses queryTimeout (2) and the command commandTimeout (1), in that order.
    EXPECT_EQ(peer.timeouts, (std::vector<int>{2, 1}));
}

TEST(Facade, TheSearchNeedsABroadcastTransportAndAList)
{
    Kz6Func func(nullptr);
    std::vector<KZ6_SEARCHDEVICE> list;
    // A null transport gives NoTransport and the list stays empty.
    EXPECT_EQ(func.SearchWifiController(nullptr, &list, 100), KzResult::NoTransport);
    EXPECT_TRUE(list.empty());
}
