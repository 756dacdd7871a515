// SHA-256, SHA-1 and MD5 against published vectors (FIPS 180-4 examples, RFC 1321 suite) and
// against hashlib values from tests/vectors/gen_vectors.py (lengths around the block edges).

#include <gtest/gtest.h>

#include "KzHex.h"
#include "KzVectors.h"
#include "MD5.h"
#include "Sha256.h"
#include "sha1_md5.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace KzVectors {
// gtest looks up PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// DigestRow. Printing only the name makes a failing row show its name instead of a dump of its
// fields.
void PrintTo(const DigestRow& row, std::ostream* os) { *os << row.name; }
}  // namespace KzVectors

namespace {

std::string Lower(std::string s)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative char values,
    // which bytes above 0x7F would give.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string HexLower(const uint8_t* data, size_t size)
{
    // Lower-cases whatever KzHex::ToHex returns, so the lower-case published digests can be
    // compared as plain strings whatever case ToHex uses.
    return Lower(KzHex::ToHex(data, size));
}

std::vector<uint8_t> Bytes(const std::string& text)
{
    // Copies the characters one for one, with no terminator, so "abc" gives the three bytes 61 62
    // 63.
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Digest of msg fed to SHA-256 in pieces that end at the given cut points.
std::string Sha256Pieces(const std::vector<uint8_t>& msg, std::vector<size_t> cuts)
{
    Sha256Context ctx;
    Sha256Init(ctx);
    size_t from = 0;
    // The message end is appended as a last cut, so the bytes after the caller's last cut are
    // always fed. An empty cut list gives one update of the whole message.
    cuts.push_back(msg.size());
    for (size_t cut : cuts) {
        // Clamping lets callers pass cuts beyond a short message. A cut that equals the previous
        // one is not skipped and sends a zero-length update. For a 70-byte message with cuts {65,
        // 66, 129} the pieces are 0-65, 65-66 and 66-70, and the appended end 70 then adds an
        // empty update.
        cut = std::min(cut, msg.size());
        if (cut < from)
            continue;
        // Sha256Update takes a 32-bit length. The largest message here, the million 'a' vector,
        // fits easily.
        Sha256Update(ctx, msg.data() + from, static_cast<uint32_t>(cut - from));
        from = cut;
    }
    uint8_t out[32];
    Sha256Final(ctx, out);
    return HexLower(out, 32);
}

std::string Sha1Hex(const std::vector<uint8_t>& msg)
{
    uint32_t words[5];
    // Sha1 fills the caller's five words and returns a pointer. The EXPECT checks that it hands
    // back that same buffer.
    const uint32_t* result = Sha1(msg.data(), static_cast<uint32_t>(msg.size()), words);
    EXPECT_EQ(result, words);
    // The hex is taken from the words' bytes as they lie in memory. Matching the published digest
    // therefore requires Sha1 to store each word with its bytes already in digest order.
    return HexLower(reinterpret_cast<const uint8_t*>(words), 20);
}

// Uses the same cut scheme as Sha256Pieces. With digestBetween set, digest() is called after every
// piece, which checks that taking a digest leaves the running message open for further updates.
std::string Md5Pieces(const std::vector<uint8_t>& msg, std::vector<size_t> cuts, bool digestBetween)
{
    MD5 md5;
    size_t from = 0;
    cuts.push_back(msg.size());
    for (size_t cut : cuts) {
        cut = std::min(cut, msg.size());
        if (cut < from)
            continue;
        md5.update(msg.data() + from, cut - from);
        from = cut;
        if (digestBetween)
            md5.digest();
    }
    return md5.toString();
}

// ---- Published vectors ----

struct Published {
    const char* name;
    // message is a std::string, not a C string, so the one-million-byte vector can be built in
    // place with std::string(1000000, 'a').
    std::string message;
    const char* sha256;
    const char* sha1;
};

void PrintTo(const Published& p, std::ostream* os) { *os << p.name; }

class PublishedShaTest : public testing::TestWithParam<Published> {};

TEST_P(PublishedShaTest, Sha256AndSha1)
{
    const Published& p = GetParam();
    const std::vector<uint8_t> msg = Bytes(p.message);
    // The empty cut list hashes the whole message in one update. Split updates are covered by the
    // block-edge vectors further down.
    EXPECT_EQ(Sha256Pieces(msg, {}), p.sha256);
    EXPECT_EQ(Sha1Hex(msg), p.sha1);
}

// The name generator returns each row's name. gtest accepts only letters, digits and underscores
// in test names, which is why rows are called "million_a" and "bits448".
INSTANTIATE_TEST_SUITE_P(
    Fips180, PublishedShaTest,
    testing::Values(
        Published{"empty", "",
                  "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
                  "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        Published{"abc", "abc",
                  "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                  "a9993e364706816aba3e25717850c26c9cd0d89d"},
        Published{"bits448", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                  "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
                  "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        Published{"million_a", std::string(1000000, 'a'),
                  "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
                  "34aa973cd4c4daa4f61eeb2bdbad27316534016f"}),
    [](const testing::TestParamInfo<Published>& p) { return std::string(p.param.name); });

struct Md5Published {
    const char* name;
    // message is a C string measured with strlen, so these rows cannot hold zero bytes.
    const char* message;
    const char* md5;
};

void PrintTo(const Md5Published& p, std::ostream* os) { *os << p.name; }

class PublishedMd5Test : public testing::TestWithParam<Md5Published> {};

TEST_P(PublishedMd5Test, Rfc1321Suite)
{
    const Md5Published& p = GetParam();
    // The constructor form hashes the whole message at once. No update() call is made.
    MD5 md5(p.message, std::strlen(p.message));
    EXPECT_EQ(md5.toString(), p.md5);
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, PublishedMd5Test,
    testing::Values(
        Md5Published{"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        Md5Published{"a", "a", "0cc175b9c0f1b6a831c399e269772661"},
        Md5Published{"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        Md5Published{"message_digest", "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Md5Published{"alphabet", "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Md5Published{"alnum", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                     "d174ab98d277d9f5a5611c2c9f419d9f"},
        Md5Published{"digits80",
                     "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                     "57edf4a22be3c955ac49da2e2107b67a"}),
    [](const testing::TestParamInfo<Md5Published>& p) { return std::string(p.param.name); });

// ---- Lengths around the block edges, one update and split updates ----

class DigestVectorTest : public testing::TestWithParam<KzVectors::DigestRow> {};

TEST_P(DigestVectorTest, OneUpdateAndSplitUpdatesAgree)
{
    const auto& row = GetParam();
    // The vector rows hold their messages as hex, so they can contain any byte, zero included.
    const std::vector<uint8_t> msg = KzHex::FromHex(row.message);

    EXPECT_EQ(Sha256Pieces(msg, {}), row.sha256);
    EXPECT_EQ(Sha1Hex(msg), row.sha1);
    EXPECT_EQ(Md5Pieces(msg, {}, false), row.md5);

    // The first cut goes after 1 byte, then just before, at and just after the 64-byte block edge.
    // These are the points where buffered input and compressed blocks meet.
    for (size_t first : {size_t{1}, size_t{63}, size_t{64}, size_t{65}}) {
        // A cut at or past the end would give a single piece, which is already checked above. Such
        // cuts are skipped; for example, a 64-byte message skips 64 and 65.
        if (first >= msg.size())
            continue;
        SCOPED_TRACE(first);
        EXPECT_EQ(Sha256Pieces(msg, {first}), row.sha256);
        // This adds a one-byte piece and then a 63-byte piece, so the updates also straddle the
        // next block edge. With first = 63 the pieces are 0-63, 63-64, 64-127 and the rest.
        EXPECT_EQ(Sha256Pieces(msg, {first, first + 1, first + 64}), row.sha256);
        EXPECT_EQ(Md5Pieces(msg, {first}, false), row.md5);
        // Here digest() runs after each piece. The final value must still be the digest of the
        // whole message.
        EXPECT_EQ(Md5Pieces(msg, {first, first + 64}, true), row.md5);
    }
}

INSTANTIATE_TEST_SUITE_P(Vectors, DigestVectorTest, testing::ValuesIn(KzVectors::Digests),
                         [](const testing::TestParamInfo<KzVectors::DigestRow>& p) {
                             return std::string(p.param.name);
                         });

// ---- MD5 running state ----

TEST(Md5, DigestBetweenUpdatesContinuesTheSameMessage)
{
    MD5 once("abc", 3);
    MD5 split;
    split.update("a", 1);
    // toString() after "a" gives the digest of "a", yet the next update continues the same
    // message. Reading a digest therefore does not close or reset the running state.
    const std::string afterA = split.toString();
    EXPECT_EQ(afterA, "0cc175b9c0f1b6a831c399e269772661");
    split.update("bc", 2);
    EXPECT_EQ(split.toString(), once.toString());
    EXPECT_EQ(once.toString(), "900150983cd24fb0d6963f7d28e17f72");

    // After reset() the object hashes the empty message again, so both toString() and the raw 16
    // bytes from digest() give the empty-message digest.
    split.reset();
    EXPECT_EQ(split.toString(), "d41d8cd98f00b204e9800998ecf8427e");
    const uint8_t* d = split.digest();
    EXPECT_EQ(HexLower(d, 16), "d41d8cd98f00b204e9800998ecf8427e");
}

TEST(Sha1, NullResultIsAProgrammingError)
{
    const char data[] = "abc";
    // In debug builds the call must die with output matching "result != NULL". In builds where
    // EXPECT_DEBUG_DEATH only runs the statement, Sha1 must return nullptr instead.
    EXPECT_DEBUG_DEATH(EXPECT_EQ(Sha1(data, 3, nullptr), nullptr), "result != NULL");
}

}  // namespace
