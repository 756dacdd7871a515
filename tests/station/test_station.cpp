// The simulated station over TCP on 127.0.0.1, spoken to with hand-built bytes: the exact
// replies come from station_vectors.py (KzStationVectors.h), the keyed requests from the
// byte layout with the core's scrambler functions (KzStationTestPeer.h).

#include "KzHex.h"
#include "KzStation.h"
#include "KzStationTestPeer.h"
#include "KzStationVectorConfig.h"
#include "KzStationVectors.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

using namespace std::chrono_literals;
using kzstationtest::Bytes;
using kzstationtest::TcpClient;
using kzstationtest::VectorStationConfig;
namespace V = KzStationVectors;

namespace {

constexpr auto ReplyWait = 5000ms;  // a reply the station sends (the wait ends with it)
constexpr auto QuietWait = 100ms;   // how long "no reply" is watched for after the log shows
                                    // the request (the station logs before it sends)

std::string Hex(const Bytes& bytes)
{
    return KzHex::ToHex(bytes);
}

// Decodes the vectors' hex text into the bytes to send or compare.
Bytes FromHex(const char* hex)
{
    return KzHex::FromHex(hex);
}

// Owns one station and one client connection per test; each test calls StartStation itself, after
// changing the config where it needs to.
class StationTest : public ::testing::Test {
protected:
    // The client connects to the port TcpPort() reports after Start, so the config's port may be 0
    // for any free one.
    void StartStation(const KzStationConfig& config = VectorStationConfig())
    {
        station = std::make_unique<KzStation>(config);
        station->Start();
        client = std::make_unique<TcpClient>("127.0.0.1", station->TcpPort());
    }

    // Sends one request and returns what ReadReply collects within ReplyWait; an empty result
    // means no reply came.
    Bytes Exchange(const Bytes& request)
    {
        client->Send(request);
        return client->ReadReply(ReplyWait);
    }

    // After a fault: the same read on the same connection is answered normally.
    void ExpectNormalRead() { EXPECT_EQ(Hex(Exchange(FromHex(V::ReadRequest))), V::ReadReply); }

    // Declared before client, so the client is destroyed first and its connection closes while the
    // station still exists.
    std::unique_ptr<KzStation> station;
    std::unique_ptr<TcpClient> client;
};

// ---- Exact replies ----

struct BytesCase {
    const char* name;
    const char* request;
    const char* reply;
    // Optional; runs after the station has started and before the request, to change its state or
    // add a fault.
    std::function<void(KzStation&)> setup;
};

// Lets gtest print only the case name, since the std::function member cannot be printed.
void PrintTo(const BytesCase& c, std::ostream* out)
{
    *out << c.name;
}

class StationBytes : public StationTest, public ::testing::WithParamInterface<BytesCase> {};

// Each case is followed by a normal read on the same connection, showing that a setup such as a
// one-time refusal leaves no lasting effect.
TEST_P(StationBytes, AnswersWithTheExactReply)
{
    StartStation();
    if (GetParam().setup)
        GetParam().setup(*station);
    EXPECT_EQ(Hex(Exchange(FromHex(GetParam().request))), GetParam().reply);
    ExpectNormalRead();
}

// The last argument names each test after its case; gtest requires the names to be unique and made
// of letters, digits and underscores. The protocolKind cases pick the query reply variant; the
// refusal is limited to the read (group 0xA7, code 2) and to one use.
INSTANTIATE_TEST_SUITE_P(
    Replies, StationBytes,
    ::testing::Values(
        BytesCase{"controller_query_kind7", V::QueryRequest, V::QueryReplyKind7, nullptr},
        BytesCase{
            "controller_query_kind5", V::QueryRequest, V::QueryReplyKind5,
            [](KzStation& s) { s.ModifyState([](KzStationState& st) { st.protocolKind = 5; }); }},
        BytesCase{
            "controller_query_other_kind", V::QueryRequest, V::QueryReplyKind6,
            [](KzStation& s) { s.ModifyState([](KzStationState& st) { st.protocolKind = 6; }); }},
        BytesCase{"read_mode150", V::ReadRequest, V::ReadReply, nullptr},
        BytesCase{"read_barcode_variant", V::ReadRequestBarcode, V::ReadReplyBarcode, nullptr},
        BytesCase{
            "read_refused_once", V::ReadRequest, V::RefuseReply99,
            [](KzStation& s) { s.AddFault(KzStationFault::Refuse(99).On(0xA7, 2).Times(1)); }}),
    [](const ::testing::TestParamInfo<BytesCase>& row) { return std::string(row.param.name); });

TEST_F(StationBytes, LogsTheDecodedRequests)
{
    StartStation();
    Exchange(FromHex(V::QueryRequest));
    Exchange(FromHex(V::ReadRequestBarcode));
    // Waits until both requests are in the log before taking a copy of it.
    ASSERT_TRUE(station->WaitForRequests(2, ReplyWait));
    const auto log = station->Requests();
    ASSERT_EQ(log.size(), 2u);

    // The first entry is the protocol-3 controller query, the second the protocol-6 read with
    // barcode, whose fields come from its decoded header.
    EXPECT_EQ(log[0].protocol, 3);
    EXPECT_EQ(log[0].sequence, 2);
    EXPECT_EQ(log[0].group, 0xA2);
    EXPECT_EQ(log[0].code, 0);
    EXPECT_EQ(log[0].transport, KzStationTransport::Tcp);
    EXPECT_EQ(log[0].peerAddress, "127.0.0.1");
    EXPECT_EQ(log[0].answer, KzStationAnswer::Kind::Reply);

    EXPECT_EQ(log[1].protocol, 6);
    EXPECT_TRUE(log[1].problem.empty()) << log[1].problem;
    EXPECT_EQ(log[1].sequence, 6);
    EXPECT_TRUE(log[1].hasBarcode);
    EXPECT_EQ(log[1].barcode, V::StationBarcode);
    EXPECT_EQ(log[1].encryptMode, 150);
    EXPECT_EQ(Hex(log[1].keyProof), "000000000000");
    EXPECT_EQ(log[1].controllerByte, V::StationControllerByte);
    EXPECT_EQ(log[1].controllerWord, V::StationControllerWord);
    EXPECT_EQ(log[1].controllerFlag, 1);
    EXPECT_EQ(log[1].dstAddr, 0xFFFE);
    EXPECT_EQ(log[1].group, 0xA7);
    EXPECT_EQ(log[1].code, 2);
    EXPECT_TRUE(log[1].data.empty());
    EXPECT_TRUE(log[1].keyAccepted);
    // The log keeps the request frame exactly as it arrived.
    EXPECT_EQ(Hex(log[1].frame), V::ReadRequestBarcode);
}

// ---- Keys: modes 150, 2 and 3 against the station's password ----

struct KeyCase {
    const char* name;
    const char* devicePassword;
    bool requireDigest;
    uint8_t mode;
    const char* key;
    // The status that the refusal reply (group 0xA0, code 1) must carry.
    uint16_t refusal;  // 0: answered with the live data
};

void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class StationKeys : public StationTest, public ::testing::WithParamInterface<KeyCase> {};

// Builds a protocol-6 read with the case's mode and key; key index 37 and sequence 12 are values
// the reply must echo back.
TEST_P(StationKeys, ChecksTheKeyAndAnswersInTheRequestsMode)
{
    const KeyCase& c = GetParam();
    KzStationConfig config = VectorStationConfig();
    config.state.password = c.devicePassword;
    config.state.requireDigest = c.requireDigest;
    StartStation(config);

    kzstationtest::Request6 request;
    request.mode = c.mode;
    request.password = c.key;
    request.keyIndex = 37;
    request.sequence = 12;
    const Bytes frame = Exchange(kzstationtest::BuildRequest(request));
    const auto reply = kzstationtest::ReadReply6(frame, false, c.mode);

    ASSERT_TRUE(reply.framed) << Hex(frame);
    EXPECT_TRUE(reply.xorOk);
    EXPECT_TRUE(reply.crcOk);
    // The sequence is little-endian in header bytes 10 and 11: 12 arrives as 12 and 0.
    EXPECT_EQ(reply.header[14], c.mode);  // the request's variant, mode and key index
    EXPECT_EQ(reply.header[15], 37);
    EXPECT_EQ(reply.header[10] | (reply.header[11] << 8), 12);  // the request's sequence
    if (c.refusal == 0) {
        EXPECT_EQ(Hex(reply.app), V::ReadReplyApp);
        const auto key = kzstationtest::KeyOf(c.devicePassword);
        // Mode 3 replies carry a 32-byte digest in header bytes 16-47, computed from the scrambled
        // application bytes and the 32-byte key; mode 2 replies carry a six-byte proof in bytes
        // 16-21, made from the key's first six bytes.
        if (c.mode == 3) {
            std::array<uint8_t, 32> digest{};
            Sha256Pair(reply.scrambledApp.data(), static_cast<int16_t>(reply.scrambledApp.size()),
                       key.data(), 32, digest.data());
            EXPECT_EQ(Hex(Bytes(reply.header.begin() + 16, reply.header.begin() + 48)),
                      Hex(Bytes(digest.begin(), digest.end())));
        } else if (c.mode == 2) {
            std::array<uint8_t, 6> proof{};
            ScrambleAddXor(key.data(), 6, proof.data());
            EXPECT_EQ(Hex(Bytes(reply.header.begin() + 16, reply.header.begin() + 22)),
                      Hex(Bytes(proof.begin(), proof.end())));
        }
    } else {
        EXPECT_EQ(reply.group, 0xA0);
        EXPECT_EQ(reply.code, 1);
        EXPECT_EQ(reply.status, c.refusal);
    }
    // The log shows what the station decided: the mode, a proof of 32 bytes for mode 3 and 6 bytes
    // otherwise, and whether the key was accepted.
    ASSERT_TRUE(station->WaitForRequests(1, ReplyWait));
    const KzStationRequest logged = station->Requests()[0];
    EXPECT_EQ(logged.encryptMode, c.mode);
    EXPECT_EQ(logged.keyProof.size(), c.mode == 3 ? 32u : 6u);
    EXPECT_EQ(logged.keyAccepted, c.refusal == 0);
    EXPECT_TRUE(logged.data.empty());  // unscrambled command data
    EXPECT_EQ(logged.group, 0xA7);
}

// By these cases, status 23 answers a wrong key or a mode-2 key where digests are required, 20 a
// plain request to a station with a password, and 22 a keyed request to one without.
// short_key_proves_six_bytes is accepted because only six key bytes reach the mode-2 proof.
INSTANTIATE_TEST_SUITE_P(
    Modes, StationKeys,
    ::testing::Values(KeyCase{"plain_without_password", "", false, 150, "", 0},
                      KeyCase{"short_key_right", "123456", false, 2, "123456", 0},
                      KeyCase{"short_key_proves_six_bytes", "12345678", false, 2, "123456XY", 0},
                      KeyCase{"digest_right", "a-long-communication-key-24", false, 3,
                              "a-long-communication-key-24", 0},
                      KeyCase{"digest_wrong", "a-long-communication-key-24", false, 3,
                              "a-long-communication-key-25", 23},
                      KeyCase{"short_key_wrong", "123456", false, 2, "654321", 23},
                      KeyCase{"short_key_when_digest_required", "123456", true, 2, "123456", 23},
                      KeyCase{"plain_when_password_set", "123456", false, 150, "", 20},
                      KeyCase{"short_key_without_device_password", "", false, 2, "123456", 22},
                      KeyCase{"digest_without_device_password", "", false, 3, "123456", 22}),
    [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

// ---- Requests a station does not take: logged, not answered ----

struct IgnoredCase {
    const char* name;
    // Built when the test runs rather than at instantiation, so each case starts from fresh bytes.
    std::function<Bytes()> request;
    const char* problem;
};

void PrintTo(const IgnoredCase& c, std::ostream* out)
{
    *out << c.name;
}

class StationIgnores : public StationTest, public ::testing::WithParamInterface<IgnoredCase> {};

TEST_P(StationIgnores, LogsTheProblemAndStaysSilent)
{
    StartStation();
    // Send, not Exchange, because no reply is expected; the log entry is waited for instead.
    client->Send(GetParam().request());
    ASSERT_TRUE(station->WaitForRequests(1, ReplyWait));
    EXPECT_EQ(station->Requests()[0].problem, GetParam().problem);
    EXPECT_EQ(station->Requests()[0].answer, KzStationAnswer::Kind::Nothing);
    EXPECT_TRUE(client->ReadReply(QuietWait).empty());
    ExpectNormalRead();
}

// Unwraps the frame's body, changes it and frames it again, so the damage sits inside the body and
// the station reports the body check that fails rather than a framing error.
Bytes WithBody(const Bytes& frame, const std::function<void(Bytes&)>& change)
{
    Bytes body = kzstationtest::BodyOf(frame);
    change(body);
    return kzstationtest::FrameOf(body);
}

// Each case spoils one thing: a flipped bit in body byte 27 or 32, a body one byte shorter than
// its length field claims, another barcode or destination, a changed byte 17 in the protocol-3
// query, or bytes without the 0xA5 start.
INSTANTIATE_TEST_SUITE_P(
    Requests, StationIgnores,
    ::testing::Values(
        IgnoredCase{
            "header_check_byte",
            [] { return WithBody(FromHex(V::ReadRequest), [](Bytes& b) { b[27] ^= 0x01; }); },
            "header check byte"},
        IgnoredCase{
            "crc",
            [] { return WithBody(FromHex(V::ReadRequest), [](Bytes& b) { b[28 + 4] ^= 0x01; }); },
            "CRC"},
        IgnoredCase{
            "length_past_body",
            [] { return WithBody(FromHex(V::ReadRequest), [](Bytes& b) { b.pop_back(); }); },
            "application length reaches past the body"},
        IgnoredCase{"other_barcode",
                    [] {
                        // Only the barcode differs from the default request.
                        kzstationtest::Request6 r;
                        r.barcode = "KZSIM00000000099";
                        return kzstationtest::BuildRequest(r);
                    },
                    "addressed to another barcode"},
        IgnoredCase{"other_destination",
                    [] {
                        kzstationtest::Request6 r;
                        // Only the destination address differs from the default request.
                        r.dstAddr = 7;
                        return kzstationtest::BuildRequest(r);
                    },
                    "addressed to another destination"},
        IgnoredCase{"protocol3_crc",
                    [] { return WithBody(FromHex(V::QueryRequest), [](Bytes& b) { b[17] = 1; }); },
                    "CRC"},
        IgnoredCase{"no_frame_start",
                    [] {
                        // Ends in 0x5A but never began with 0xA5.
                        return Bytes{0x00, 0x01, 0x5A};
                    },
                    "frame does not start with 0xA5"}),
    [](const ::testing::TestParamInfo<IgnoredCase>& row) { return std::string(row.param.name); });

// ---- Fault switches, each on one read, then a normal read ----

// What the client read after its request: the bytes, each read's size and when it returned
// (from just before the request was sent), whether the station closed the connection.
struct Received {
    Bytes bytes;
    std::vector<size_t> segments;
    std::vector<std::chrono::microseconds> arrivals;
    bool closed = false;
};

// The fault as the case gives it; the test narrows it to the read and to one use.
struct FaultCase {
    const char* name;
    KzStationFault fault;
    std::function<void(const Received& received)> check;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}

class StationFaults : public StationTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StationFaults, MisbehaveOnceThenAnswerNormally)
{
    StartStation();
    // A copy, so On and Times below act on it and not on the case's own value.
    KzStationFault fault = GetParam().fault;
    // Limited to the read and to one use, so the normal read afterwards must be answered as usual.
    station->AddFault(fault.On(0xA7, 2).Times(1));
    // Taken before Send, so every arrival is counted from just before the request left.
    const auto start = std::chrono::steady_clock::now();
    client->Send(FromHex(V::ReadRequest));
    // A silent station is watched once the log shows the request; a frame cut before its
    // 0x5A is read until its bytes are in; any other reply until its 0x5A.
    std::vector<TcpClient::Segment> pieces;
    Received received;
    // A silent station gives nothing to wait for, so the log entry marks when the watching starts.
    if (fault.silence) {
        ASSERT_TRUE(station->WaitForRequests(1, ReplyWait));
        received.bytes = client->Read(QuietWait, 0, &pieces, &received.closed);
    } else {
        // A cut frame has no closing 0x5A, so a byte count is given instead: with TruncateFrame(1)
        // and a reply of n bytes, n - 1 bytes are read.
        const size_t count =
            fault.truncateFrame > 0 ? FromHex(V::ReadReply).size() - fault.truncateFrame : 0;
        received.bytes = client->Read(ReplyWait, count, &pieces, &received.closed);
    }
    for (const TcpClient::Segment& piece : pieces) {
        received.segments.push_back(piece.size);
        received.arrivals.push_back(
            std::chrono::duration_cast<std::chrono::microseconds>(piece.at - start));
    }
    GetParam().check(received);
    ASSERT_TRUE(station->WaitForRequests(1, ReplyWait));
    // The log marks the request whose answer the fault changed.
    EXPECT_TRUE(station->Requests()[0].faulted);
    // After Close the old connection is gone, so the normal read needs a new client.
    if (fault.close)
        client = std::make_unique<TcpClient>("127.0.0.1", station->TcpPort());
    ExpectNormalRead();
}

// The expected read reply, decoded once for the size checks below.
const Bytes ReadReplyBytes = FromHex(V::ReadReply);

// Reads a reply in mode 150, the mode of the plain read request.
kzstationtest::Reply6 Plain(const Bytes& received)
{
    return kzstationtest::ReadReply6(received, false, 150);
}

// The times below are lower bounds only: a busy machine delivers late, never early. The split
// is seen as two reads when the client reads the first half before the second comes, so the
// gap between them is wide.
constexpr auto DelayTime = 300ms;
// Wide enough that the client reads the first half before the second is sent.
constexpr auto SplitGap = 600ms;
// With a reply of n bytes, the last byte leaves no sooner than n - 1 gaps after the request.
constexpr auto TrickleGap = 10ms;

// Microseconds as a number, which a failed check prints readably.
long long Us(std::chrono::microseconds time)
{
    return time.count();
}

// Each check looks at what reached the client. The timing cases check lower bounds only; the
// checksum cases check that one of the two checks fails while the other holds.
INSTANTIATE_TEST_SUITE_P(
    Switches, StationFaults,
    ::testing::Values(
        FaultCase{"silence", KzStationFault::Silence(),
                  [](const Received& r) {
                      EXPECT_TRUE(r.bytes.empty());
                      EXPECT_FALSE(r.closed);
                  }},
        FaultCase{"delay", KzStationFault::Delay(DelayTime),
                  [](const Received& r) {
                      EXPECT_EQ(Hex(r.bytes), V::ReadReply);
                      ASSERT_FALSE(r.arrivals.empty());
                      EXPECT_GE(Us(r.arrivals.front()), Us(DelayTime));
                  }},
        FaultCase{"split", KzStationFault::Split(SplitGap),
                  [](const Received& r) {
                      EXPECT_EQ(Hex(r.bytes), V::ReadReply);
                      ASSERT_EQ(r.segments.size(), 2u);
                      // Half by integer division: for an odd size the first part is the smaller
                      // one.
                      EXPECT_EQ(r.segments[0], ReadReplyBytes.size() / 2);
                      EXPECT_GE(Us(r.arrivals[1]), Us(SplitGap));
                  }},
        // Byte k leaves the station no sooner than k gaps after the request came: no read
        // returns more bytes than the time since the request allows.
        FaultCase{"trickle", KzStationFault::Trickle(TrickleGap),
                  [](const Received& r) {
                      EXPECT_EQ(Hex(r.bytes), V::ReadReply);
                      EXPECT_GT(r.segments.size(), 1u);
                      size_t bytes = 0;
                      for (size_t i = 0; i < r.segments.size(); ++i) {
                          bytes += r.segments[i];
                          // After read i the client holds `bytes` bytes. The last of them, byte
                          // bytes - 1 counted from 0, left no sooner than bytes - 1 gaps after the
                          // request: 3 bytes by the first read need at least 20 ms.
                          EXPECT_GE(Us(r.arrivals[i]), Us(TrickleGap * static_cast<int>(bytes - 1)))
                              << bytes << " bytes by read " << i;
                      }
                  }},
        FaultCase{"wrong_xor", KzStationFault::WrongXor(),
                  [](const Received& r) {
                      const auto reply = Plain(r.bytes);
                      EXPECT_FALSE(reply.xorOk);
                      EXPECT_TRUE(reply.crcOk);
                  }},
        FaultCase{"wrong_crc", KzStationFault::WrongCrc(),
                  [](const Received& r) {
                      const auto reply = Plain(r.bytes);
                      EXPECT_TRUE(reply.xorOk);
                      EXPECT_FALSE(reply.crcOk);
                  }},
        FaultCase{"wrong_group", KzStationFault::WrongGroup(),
                  [](const Received& r) {
                      const auto reply = Plain(r.bytes);
                      EXPECT_TRUE(reply.xorOk && reply.crcOk);
                      // The reply comes under another group and code than the read's own, with
                      // both checks valid.
                      EXPECT_EQ(reply.group, 0xA8);
                      EXPECT_EQ(reply.code, 0x82);
                  }},
        FaultCase{"acknowledge_only", KzStationFault::AcknowledgeOnly(),
                  [](const Received& r) {
                      // The same application bytes that the sensor commands in StationSets
                      // acknowledge with.
                      EXPECT_EQ(Hex(Plain(r.bytes).app), "01A000040000000000");
                  }},
        FaultCase{"truncate_body", KzStationFault::TruncateBody(5),
                  [](const Received& r) {
                      // Five body bytes are missing while the frame still ends with 0x5A.
                      EXPECT_EQ(kzstationtest::BodyOf(r.bytes).size(),
                                kzstationtest::BodyOf(ReadReplyBytes).size() - 5);
                      EXPECT_EQ(r.bytes.back(), 0x5A);
                  }},
        FaultCase{"truncate_frame", KzStationFault::TruncateFrame(1),
                  [](const Received& r) {
                      // TruncateFrame(1) drops the reply's last byte, its closing 0x5A.
                      EXPECT_EQ(Hex(r.bytes),
                                Hex(Bytes(ReadReplyBytes.begin(), ReadReplyBytes.end() - 1)));
                  }},
        FaultCase{"oversize_frame", KzStationFault::Oversize(40000),
                  [](const Received& r) {
                      // The frame grows past 32767 bytes, yet both checks hold and its data still
                      // begins with the read's own data.
                      EXPECT_GT(r.bytes.size(), 32767u);
                      const auto reply = Plain(r.bytes);
                      EXPECT_TRUE(reply.xorOk && reply.crcOk);
                      EXPECT_EQ(reply.data.size(), 40000u);
                      EXPECT_EQ(Hex(Bytes(reply.data.begin(), reply.data.begin() + 27)),
                                "0302020005008D020000EB00000030020000"
                                "12131415161718191A");
                  }},
        FaultCase{"oversize_data", KzStationFault::Oversize(1100),
                  [](const Received& r) {
                      // The smaller oversize stays below 32767 bytes.
                      EXPECT_LT(r.bytes.size(), 32767u);
                      EXPECT_EQ(Plain(r.bytes).data.size(), 1100u);
                  }},
        FaultCase{"close", KzStationFault::Close(),
                  [](const Received& r) {
                      // The station closed the connection without sending a byte.
                      EXPECT_TRUE(r.bytes.empty());
                      EXPECT_TRUE(r.closed);
                  }}),
    [](const ::testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

TEST_F(StationFaults, ProtocolThreeIsSparedUnlessAsked)
{
    StartStation();
    // Without OnProtocol3 the refusal leaves the protocol-3 query alone, as the next line shows.
    station->AddFault(KzStationFault::Refuse(99));  // protocol 6 only, every request
    EXPECT_EQ(Hex(Exchange(FromHex(V::QueryRequest))), V::QueryReplyKind7);
    EXPECT_EQ(Hex(Exchange(FromHex(V::ReadRequest))), V::RefuseReply99);
    station->ClearFaults();
    // Only when asked for protocol 3 does a fault reach the query. Three requests are logged by
    // then: the query, the read and this query.
    station->AddFault(KzStationFault::Silence().OnProtocol3().Times(1));
    client->Send(FromHex(V::QueryRequest));
    ASSERT_TRUE(station->WaitForRequests(3, ReplyWait));
    EXPECT_TRUE(client->ReadReply(QuietWait).empty());
    ExpectNormalRead();
}

// ---- Sensor commands change the state ----

struct SetCase {
    const char* name;
    uint8_t code;
    const char* data;
    const char* replyApp;
    std::function<void(const KzStationState&)> check;
};

void PrintTo(const SetCase& c, std::ostream* out)
{
    *out << c.name;
}

class StationSets : public StationTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(StationSets, AcknowledgesAndStores)
{
    StartStation();
    kzstationtest::Request6 request;
    // The default request with only the code and data changed; the reply's application bytes and
    // the stored state are checked.
    request.code = GetParam().code;
    request.data = FromHex(GetParam().data);
    const auto reply = Plain(Exchange(kzstationtest::BuildRequest(request)));
    EXPECT_EQ(Hex(reply.app), GetParam().replyApp);
    GetParam().check(station->State());
}

// Data is little-endian: sensor_para's 01 and 80 25 00 00 give address 1 and 0x2580 = 9600 baud,
// and sensor_timing's 01 and 34 12 give enabled and 0x1234. A body one byte short, or an unknown
// code, gets a different acknowledgement; the short one leaves the address as it was.
INSTANTIATE_TEST_SUITE_P(
    Group167, StationSets,
    ::testing::Values(SetCase{"sensor_para", 1, "0180250000", "01A000040000000000",
                              [](const KzStationState& s) {
                                  EXPECT_EQ(s.modbusAddress, 1);
                                  EXPECT_EQ(s.baudRate, 9600u);
                              }},
                      SetCase{"sensor_para_short", 1, "01802500", "01A001040002000000",
                              [](const KzStationState& s) {
                                  EXPECT_EQ(s.modbusAddress, V::StationModbusAddress);
                              }},
                      SetCase{"sensor_timing", 3, "013412", "01A000040000000000",
                              [](const KzStationState& s) {
                                  EXPECT_TRUE(s.timingEnabled);
                                  EXPECT_EQ(s.timingValue, 0x1234);
                              }},
                      SetCase{"sensor_protocol", 6, "0200", "01A000040000000000",
                              [](const KzStationState& s) { EXPECT_EQ(s.sensorProtocol, 2); }},
                      SetCase{"unknown_code", 9, "", "01A001040001000000",
                              [](const KzStationState&) {}}),
    [](const ::testing::TestParamInfo<SetCase>& row) { return std::string(row.param.name); });

TEST_F(StationSets, AddedHandlerAnswers)
{
    StartStation();
    // Adds an answer for group 0xA2, code 4; the two bytes it returns end the reply's application
    // bytes.
    station->SetHandler(0xA2, 4, [](KzStationContext&) {
        return KzStationAnswer::Reply({0x46, 0x30});
    });
    kzstationtest::Request6 request;
    request.group = 0xA2;
    request.code = 4;
    EXPECT_EQ(Hex(Plain(Exchange(kzstationtest::BuildRequest(request))).app),
              "01A284060000000200"
              "4630");
}

// ---- Search record variants (the search answered over TCP here; UDP in test_station_udp) ----

struct SearchCase {
    const char* name;
    uint8_t selector;
    bool secondBlock;
    uint16_t extension;
    int sent;  // -1: E
    size_t dataLength;
    size_t barcodeAt;
};

void PrintTo(const SearchCase& c, std::ostream* out)
{
    *out << c.name;
}

class StationSearch : public StationTest, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(StationSearch, ShapesTheRecord)
{
    const SearchCase& c = GetParam();
    KzStationConfig config = VectorStationConfig();
    config.state.search.blockSelector = c.selector;
    config.state.search.secondBlock = c.secondBlock;
    config.state.search.extensionLength = c.extension;
    // With -1 the config keeps its own extensionBytesSent.
    if (c.sent >= 0)
        config.state.search.extensionBytesSent = static_cast<uint16_t>(c.sent);
    StartStation(config);
    const auto reply = Plain(Exchange(FromHex(V::SearchRequest)));
    EXPECT_EQ(reply.code, 0x83);
    ASSERT_EQ(reply.data.size(), c.dataLength);
    EXPECT_EQ(std::string(reply.data.begin() + static_cast<long>(c.barcodeAt),
                          reply.data.begin() + static_cast<long>(c.barcodeAt + 16)),
              V::StationBarcode);
    // The extension length sits little-endian 89 bytes past the barcode: at bytes 140 and 141 for
    // a barcode at 51.
    const size_t e = c.barcodeAt + 89;
    EXPECT_EQ(reply.data[e] | (reply.data[e + 1] << 8), c.extension);
    // Data byte 22 carries the block selector.
    EXPECT_EQ(reply.data[22], c.selector);
}

// Data length is barcodeAt + 91 + the extension bytes actually sent: extension_past_data announces
// 144 but sends 70, so 51 + 91 + 70 = 212 bytes.
INSTANTIATE_TEST_SUITE_P(
    Variants, StationSearch,
    ::testing::Values(SearchCase{"no_blocks_full_extension", 5, false, 144, -1, 51 + 91 + 144, 51},
                      SearchCase{"blocks_without_second", 3, false, 144, -1, 312 + 91 + 144, 312},
                      SearchCase{"blocks_with_second", 7, true, 144, -1, 440 + 91 + 144, 440},
                      SearchCase{"extension_63", 5, false, 63, -1, 51 + 91 + 63, 51},
                      SearchCase{"extension_68", 5, false, 68, -1, 51 + 91 + 68, 51},
                      SearchCase{"extension_past_data", 5, false, 144, 70, 51 + 91 + 70, 51}),
    [](const ::testing::TestParamInfo<SearchCase>& row) { return std::string(row.param.name); });

TEST_F(StationSearch, NoNameIsSentAsFF)
{
    KzStationConfig config = VectorStationConfig();
    config.state.name.reset();
    StartStation(config);
    const auto reply = Plain(Exchange(FromHex(V::SearchRequest)));
    // The name field is 64 bytes at data offset 142; without a name every byte is 0xFF, which is
    // 128 hex digits F.
    ASSERT_GE(reply.data.size(), 142u + 64u);
    EXPECT_EQ(Hex(Bytes(reply.data.begin() + 142, reply.data.begin() + 142 + 64)),
              std::string(128, 'F'));
}

// ---- Stopping ----

TEST(StationLifecycle, StopsPromptlyWithPendingWork)
{
    KzStation station(VectorStationConfig());
    station.Start();
    TcpClient idle("127.0.0.1", station.TcpPort());
    TcpClient waiting("127.0.0.1", station.TcpPort());
    // Protocol-6 answers are held ten seconds, so the read below is left waiting.
    station.AddFault(KzStationFault::Delay(10s));
    waiting.Send(FromHex(V::ReadRequest));
    // Leaves a second connection with a partial frame pending.
    idle.Send(Bytes{0xA5, 0xA5, 0xA5});  // a frame that never ends
    ASSERT_TRUE(station.WaitForRequests(1, ReplyWait));
    // An answer on a third connection: the station has taken in what came before it and goes
    // back to its wait, which nothing but Stop() ends before the pending answer is due.
    TcpClient probe("127.0.0.1", station.TcpPort());
    probe.Send(FromHex(V::QueryRequest));
    // The query is protocol 3, which the delay spares, so it comes back at once.
    ASSERT_FALSE(probe.ReadReply(ReplyWait).empty());

    // A stop that waited for the pending answer would last ten seconds.
    const auto start = std::chrono::steady_clock::now();
    station.Stop();
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    // Well under the ten seconds the pending answer would take.
    EXPECT_LT(Us(took), Us(3s));
    EXPECT_FALSE(station.Running());
    bool closed = false;
    // The waiting client gets no reply, only the closed connection.
    EXPECT_TRUE(waiting.ReadReply(ReplyWait, nullptr, &closed).empty());
    EXPECT_TRUE(closed);
    station.Stop();  // harmless twice
}

TEST(StationLifecycle, StartFailureIsReported)
{
    KzStation first(VectorStationConfig());
    first.Start();
    KzStationConfig config = VectorStationConfig();
    // The port the first station already listens on.
    config.tcpPort = first.TcpPort();
    config.tcpAddress = "127.0.0.1";
    KzStation second(config);
    // SO_REUSEADDR does not let a second listener take a port that one listens on.
    EXPECT_THROW(second.Start(), std::runtime_error);
    // A failed Start leaves the station not running.
    EXPECT_FALSE(second.Running());
}

}  // namespace
