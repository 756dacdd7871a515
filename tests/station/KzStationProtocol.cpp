/*
 * Takes station request frames apart and builds reply bodies for protocols 3 and 6. DecodeRequest
 * unframes the bytes, then passes the body to DecodeProtocol3 or DecodeProtocol6 according to
 * header byte 4. Each decoder fills the request's fields in order and stops at the first failed
 * check, leaving request.problem set and later fields untouched. CheckKey then judges a protocol-6
 * key proof, using the scrambled application data that DecodeRequest returned. A reply runs the
 * other way: ReplyApp builds the application data, ReplyBody6 or ReplyBody3 puts a header in
 * front, and Frame escapes the result, while LayoutFor gives decoding and building the same
 * protocol-6 positions.
 */
#include "KzStationProtocol.h"

#include "KzProtocolTables.h"
#include "Sha256.h"

#include <algorithm>

namespace KzStationProtocol {

namespace {

constexpr uint8_t EscapeLow = 0x5B;   // 5A -> 5B 02, 5B -> 5B 01
constexpr uint8_t EscapeHigh = 0xA6;  // A5 -> A6 02, A6 -> A6 01
// Second byte of an escape pair: 01 stands for the escape byte itself, and 02 for the frame byte
// it guards (0x5A after 0x5B, 0xA5 after 0xA6).
constexpr uint8_t EscapedSelf = 0x01;
constexpr uint8_t EscapedEnd = 0x02;

// Header positions shared by both protocols up to byte 9; the barcode at 10 exists only in a
// protocol-6 header whose flags have FlagBarcode set.
constexpr size_t OffsetDst = 0;
constexpr size_t OffsetFixedWord = 2;
constexpr size_t OffsetKind = 4;
constexpr size_t OffsetControllerByte = 5;
constexpr size_t OffsetControllerWord = 6;
constexpr size_t OffsetFlags = 9;
constexpr size_t OffsetBarcode = 10;
// Bits of the flags byte: bit 1 says a barcode follows, and bit 0 carries the controller flag.
constexpr uint8_t FlagBarcode = 0x02;
constexpr uint8_t FlagController = 0x01;

// Protocol-3 positions.
constexpr size_t P3Sequence = 8;
constexpr size_t P3Length = 10;
constexpr size_t P3Crc = 12;
// P3Xor is also the count of bytes the check covers (0 to 13), and the header ends right after it,
// so Protocol3HeaderLength is P3Xor + 1.
constexpr size_t P3Xor = 14;

// Little-endian read; the caller makes sure offset + 1 lies inside bytes. The bytes 34 12 give
// 0x1234.
uint16_t Get16(const std::vector<uint8_t>& bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Writes over two existing bytes, so the vector must already be long enough; the reply builders
// size the body first.
void Put16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes[offset] = static_cast<uint8_t>(value & 0xFF);
    bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void Append16(std::vector<uint8_t>& bytes, uint16_t value)
{
    bytes.push_back(static_cast<uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<uint8_t>(value >> 8));
}

// Stops at the first zero or after length bytes, so a barcode that fills all 16 bytes comes back
// whole, without a terminator.
std::string TextUpToZero(const uint8_t* bytes, size_t length)
{
    const uint8_t* end = std::find(bytes, bytes + length, 0);
    return std::string(bytes, end);
}

// Positions inside a protocol-6 header of the given variant.
struct Layout6 {
    size_t sequence;
    size_t mode;
    size_t keyIndex;
    size_t proof;
    // A length, not a position: 32 in ModeDigest and 6 in every other mode.
    size_t proofLength;
    size_t length;
    size_t crc;
    size_t flagByte;
    size_t xorByte;
    // Total header length, which is also the position where the application data starts.
    size_t header;
};

// Each field follows the one before it, starting after the optional barcode. Without a barcode in
// mode 150: sequence 10, mode 14, key index 15, proof 16, length 22, CRC 24, flag byte 26, XOR 27,
// header 28. A barcode adds 16 (44) and mode 3 adds 26 (54). The two bytes after the sequence hold
// the fixed word 255, and an unknown mode gets the 6-byte proof.
Layout6 LayoutFor(bool hasBarcode, uint8_t encryptMode)
{
    const size_t base = hasBarcode ? OffsetBarcode + BarcodeLength : OffsetBarcode;
    Layout6 layout{};
    layout.sequence = base;
    layout.mode = base + 4;
    layout.keyIndex = base + 5;
    layout.proof = base + 6;
    layout.proofLength = encryptMode == ModeDigest ? DigestLength : ShortProofLength;
    layout.length = layout.proof + layout.proofLength;
    layout.crc = layout.length + 2;
    layout.flagByte = layout.crc + 2;
    layout.xorByte = layout.flagByte + 1;
    layout.header = layout.xorByte + 1;
    return layout;
}

// The checks run in order: header length, the XOR over bytes 0 to 13, data length within the body,
// CRC over the data, then at least two data bytes for command and sub-command. request.data keeps
// all appLength bytes, command and sub-command included; body bytes past them are ignored.
void DecodeProtocol3(const std::vector<uint8_t>& body, KzStationRequest& request)
{
    request.protocol = 3;
    if (body.size() < Protocol3HeaderLength) {
        request.problem = "shorter than the protocol-3 header";
        return;
    }
    request.dstAddr = Get16(body, OffsetDst);
    request.kind = body[OffsetKind];
    request.controllerByte = body[OffsetControllerByte];
    request.controllerWord = Get16(body, OffsetControllerWord);
    request.sequence = Get16(body, P3Sequence);
    request.appLength = Get16(body, P3Length);
    request.crc = Get16(body, P3Crc);
    if (XorOf(body.data(), P3Xor) != body[P3Xor]) {
        request.problem = "header check byte";
        return;
    }
    // The sum is computed in size_t, so a length near 65535 cannot wrap.
    if (Protocol3HeaderLength + request.appLength > body.size()) {
        request.problem = "data length reaches past the body";
        return;
    }
    const uint8_t* data = body.data() + Protocol3HeaderLength;
    if (Crc16(data, request.appLength) != request.crc) {
        request.problem = "CRC";
        return;
    }
    if (request.appLength < 2) {
        request.problem = "no command in the data";
        return;
    }
    request.group = data[0];
    request.code = data[1];
    request.data.assign(data, data + request.appLength);
}

void DecodeProtocol6(const std::vector<uint8_t>& body, KzStationRequest& request,
                     std::vector<uint8_t>& scrambledApp)
{
    request.protocol = 6;
    // Byte 9, the flags, must exist before the barcode bit can tell where the rest of the header
    // lies.
    if (body.size() <= OffsetFlags) {
        request.problem = "shorter than the protocol-6 header";
        return;
    }
    request.dstAddr = Get16(body, OffsetDst);
    request.kind = body[OffsetKind];
    request.controllerByte = body[OffsetControllerByte];
    request.controllerWord = Get16(body, OffsetControllerWord);
    request.flags = body[OffsetFlags];
    request.controllerFlag = static_cast<uint8_t>(request.flags & FlagController);
    request.hasBarcode = (request.flags & FlagBarcode) != 0;

    // The mode byte decides the header length; it sits before the key proof in every variant.
    const Layout6 probe = LayoutFor(request.hasBarcode, ModePlain);
    // The mode byte's position does not depend on the mode, so a plain-mode layout finds it: byte
    // 14, or byte 30 with a barcode.
    if (body.size() <= probe.mode) {
        request.problem = "shorter than the protocol-6 header";
        return;
    }
    request.encryptMode = body[probe.mode];
    const Layout6 layout = LayoutFor(request.hasBarcode, request.encryptMode);
    // Only now is the full header length known: 28, 44, 54 or 70 bytes.
    if (body.size() < layout.header) {
        request.problem = "shorter than the protocol-6 header";
        return;
    }
    if (request.hasBarcode)
        request.barcode = TextUpToZero(body.data() + OffsetBarcode, BarcodeLength);
    request.sequence = Get16(body, layout.sequence);
    request.keyIndex = body[layout.keyIndex];
    request.keyProof.assign(body.begin() + static_cast<long>(layout.proof),
                            body.begin() + static_cast<long>(layout.proof + layout.proofLength));
    request.appLength = Get16(body, layout.length);
    request.crc = Get16(body, layout.crc);
    request.flagByte = body[layout.flagByte];

    // The check covers every header byte before it, the flag byte included.
    if (XorOf(body.data(), layout.xorByte) != body[layout.xorByte]) {
        request.problem = "header check byte";
        return;
    }
    if (layout.header + request.appLength > body.size()) {
        request.problem = "application length reaches past the body";
        return;
    }
    // scrambledApp is filled before the CRC check, so after a CRC failure or any later failure it
    // still holds the bytes as sent.
    scrambledApp.assign(body.begin() + static_cast<long>(layout.header),
                        body.begin() + static_cast<long>(layout.header + request.appLength));
    // The CRC covers the bytes as sent, so it passes or fails independently of any key.
    if (Crc16(scrambledApp.data(), scrambledApp.size()) != request.crc) {
        request.problem = "CRC";
        return;
    }
    // The mode is validated only after the CRC, so an unknown mode has already been parsed with
    // the 6-byte proof length.
    if (request.encryptMode != ModePlain && request.encryptMode != ModeShortKey &&
        request.encryptMode != ModeDigest) {
        request.problem = "unknown encryption mode";
        return;
    }
    std::vector<uint8_t> app = scrambledApp;
    // XOR with the keystream undoes the sender's scrambling.
    if (request.encryptMode != ModePlain)
        Scramble(request.keyIndex, app);
    if (app.size() < AppHeaderLength) {
        request.problem = "application data shorter than its header";
        return;
    }
    // app[0], the 01 marker, is not checked. Bytes 3-4 give n, and the command data follows at
    // byte 5; trailing bytes after those n are ignored.
    request.group = app[1];
    request.code = app[2];
    const uint16_t n = Get16(app, 3);
    if (AppHeaderLength + n > app.size()) {
        request.problem = "command data length reaches past the application data";
        return;
    }
    request.data.assign(app.begin() + static_cast<long>(AppHeaderLength),
                        app.begin() + static_cast<long>(AppHeaderLength + n));
}

}  // namespace

// Eight 0xA5, then the body with its four special bytes escaped, then 0x5A; the reserve covers a
// body that is escaped entirely. For a body 5A 11 the frame is A5 x8, 5B 02, 11, 5A.
std::vector<uint8_t> Frame(const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> frame(FrameStartLength, FrameStart);
    frame.reserve(FrameStartLength + 2 * body.size() + 1);
    for (const uint8_t byte : body) {
        switch (byte) {
            case FrameEnd:
                frame.push_back(EscapeLow);
                frame.push_back(EscapedEnd);
                break;
            case EscapeLow:
                frame.push_back(EscapeLow);
                frame.push_back(EscapedSelf);
                break;
            case FrameStart:
                frame.push_back(EscapeHigh);
                frame.push_back(EscapedEnd);
                break;
            case EscapeHigh:
                frame.push_back(EscapeHigh);
                frame.push_back(EscapedSelf);
                break;
            default:
                frame.push_back(byte);
        }
    }
    frame.push_back(FrameEnd);
    return frame;
}

// Accepts any number of leading 0xA5, at least one. An escape byte counts as a pair only when a 01
// or 02 follows it before the closing 0x5A; otherwise that byte, like any unescaped special byte,
// is kept as it is. The frame A5 5A gives an empty body and true.
bool Unframe(const std::vector<uint8_t>& frame, std::vector<uint8_t>& body, std::string& problem)
{
    body.clear();
    if (frame.empty() || frame.front() != FrameStart) {
        problem = "frame does not start with 0xA5";
        return false;
    }
    if (frame.back() != FrameEnd) {
        problem = "frame does not end with 0x5A";
        return false;
    }
    size_t begin = 0;
    while (begin < frame.size() && frame[begin] == FrameStart)
        ++begin;
    const size_t end = frame.size() - 1;  // the closing 0x5A; an escaped body holds no other
    for (size_t i = begin; i < end; ++i) {
        const uint8_t byte = frame[i];
        if ((byte == EscapeLow || byte == EscapeHigh) && i + 1 < end) {
            const uint8_t next = frame[i + 1];
            if (next == EscapedEnd || next == EscapedSelf) {
                if (byte == EscapeLow)
                    body.push_back(next == EscapedEnd ? FrameEnd : EscapeLow);
                else
                    body.push_back(next == EscapedEnd ? FrameStart : EscapeHigh);
                ++i;
                continue;
            }
        }
        body.push_back(byte);
    }
    return true;
}

// Reflected polynomial 0xA001, start value 0 and no final XOR. Empty data gives 0, and ASCII
// 123456789 gives the standard check value 0xBB3D.
uint16_t Crc16(const uint8_t* data, size_t length)
{
    uint16_t crc = 0;
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<uint16_t>(crc ^ data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

// Running XOR of the bytes; the result is 0 for length 0.
uint8_t XorOf(const uint8_t* data, size_t length)
{
    uint8_t sum = 0;
    for (size_t i = 0; i < length; ++i)
        sum = static_cast<uint8_t>(sum ^ data[i]);
    return sum;
}

// Byte i is XORed with stream[keyIndex + i % window], so the key bytes repeat every window bytes,
// starting again at keyIndex. Applying it twice restores the input.
void Scramble(uint8_t keyIndex, std::vector<uint8_t>& bytes)
{
    const auto& stream = KzProtocolTables::Keystream;
    const size_t window = KzProtocolTables::KeystreamWindow;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(bytes[i] ^ stream[keyIndex + i % window]);
}

// Copies at most 32 password bytes; the rest of the key stays zero.
Key KeyFromPassword(const std::string& password)
{
    Key key{};
    std::copy_n(password.begin(), std::min(password.size(), key.size()), key.begin());
    return key;
}

// Only the first six key bytes count: each is added to its mask byte modulo 256, and the sum is
// XORed with that same mask byte.
std::array<uint8_t, ShortProofLength> ShortKeyProof(const Key& key)
{
    const auto& mask = KzProtocolTables::KeyMask;
    std::array<uint8_t, ShortProofLength> proof{};
    for (size_t i = 0; i < proof.size(); ++i)
        proof[i] = static_cast<uint8_t>(static_cast<uint8_t>(mask[i] + key[i]) ^ mask[i]);
    return proof;
}

// Hashes the scrambled application data first, then all 32 key bytes, the zero padding included.
std::array<uint8_t, DigestLength> DigestProof(const std::vector<uint8_t>& scrambledApp,
                                              const Key& key)
{
    Sha256Context context;
    Sha256Init(context);
    Sha256Update(context, scrambledApp.data(), static_cast<uint32_t>(scrambledApp.size()));
    Sha256Update(context, key.data(), static_cast<uint32_t>(key.size()));
    std::array<uint8_t, DigestLength> digest{};
    Sha256Final(context, digest.data());
    return digest;
}

size_t HeaderLength6(bool hasBarcode, uint8_t encryptMode)
{
    return LayoutFor(hasBarcode, encryptMode).header;
}

// scrambledApp is cleared first, so it stays empty unless the protocol-6 decoder reached its
// application data. Five body bytes are needed to read the kind, and every kind other than 7 is
// decoded as protocol 3.
void DecodeRequest(const std::vector<uint8_t>& frame, KzStationRequest& request,
                   std::vector<uint8_t>& scrambledApp)
{
    scrambledApp.clear();
    std::vector<uint8_t> body;
    if (!Unframe(frame, body, request.problem))
        return;
    if (body.size() <= OffsetKind) {
        request.problem = "body too short to tell the protocol";
        return;
    }
    if (body[OffsetKind] == KindProtocol6)
        DecodeProtocol6(body, request, scrambledApp);
    else
        DecodeProtocol3(body, request);
}

// Meant for a request decoded without a problem. Plain mode never looks at the proof: it is
// Accepted only when the station has no password. Keyed modes need a password. requireDigest
// refuses mode 2 before comparing, and every other keyed mode is checked as a digest. The
// four-iterator std::equal also compares lengths, so a proof of the wrong length is WrongKey.
KeyVerdict CheckKey(const KzStationRequest& request, const std::vector<uint8_t>& scrambledApp,
                    const std::string& password, bool requireDigest)
{
    if (request.encryptMode == ModePlain)
        return password.empty() ? KeyVerdict::Accepted : KeyVerdict::NotKeyed;
    if (password.empty())
        return KeyVerdict::NoPassword;
    const Key key = KeyFromPassword(password);
    if (request.encryptMode == ModeShortKey) {
        if (requireDigest)
            return KeyVerdict::WrongKey;
        const auto proof = ShortKeyProof(key);
        return std::equal(proof.begin(), proof.end(), request.keyProof.begin(),
                          request.keyProof.end())
                   ? KeyVerdict::Accepted
                   : KeyVerdict::WrongKey;
    }
    const auto digest = DigestProof(scrambledApp, key);
    return std::equal(digest.begin(), digest.end(), request.keyProof.begin(),
                      request.keyProof.end())
               ? KeyVerdict::Accepted
               : KeyVerdict::WrongKey;
}

// Data past MaxReplyData (65526 bytes) is dropped, so 4 + m and the whole application data fit in
// 16 bits. Status 0 with data AA BB gives 01 g c 06 00 00 00 02 00 AA BB.
std::vector<uint8_t> ReplyApp(uint8_t group, uint8_t code, uint16_t status,
                              const std::vector<uint8_t>& data)
{
    const size_t m = std::min(data.size(), MaxReplyData);
    std::vector<uint8_t> app;
    app.reserve(ReplyAppHeaderLength + m);
    app.push_back(AppMarker);
    app.push_back(group);
    app.push_back(code);
    Append16(app, static_cast<uint16_t>(m + 4));  // what follows: status, m and the data
    Append16(app, status);
    Append16(app, static_cast<uint16_t>(m));
    app.insert(app.end(), data.begin(), data.begin() + static_cast<long>(m));
    return app;
}

// app is taken by value and scrambled first, because the length, CRC and digest describe the bytes
// as sent. The body starts zero-filled, so byte 8, unused barcode bytes and the plain-mode proof
// stay zero. A barcode longer than 16 bytes is cut.
std::vector<uint8_t> ReplyBody6(const ReplyHeader& header, std::vector<uint8_t> app,
                                const ReplyDamage& damage)
{
    const Layout6 layout = LayoutFor(header.hasBarcode, header.encryptMode);
    if (header.encryptMode != ModePlain)
        Scramble(header.keyIndex, app);

    std::vector<uint8_t> body(layout.header, 0);
    Put16(body, OffsetDst, header.dstAddr);
    Put16(body, OffsetFixedWord, FixedWord);
    body[OffsetKind] = header.kind;
    body[OffsetControllerByte] = header.controllerByte;
    Put16(body, OffsetControllerWord, header.controllerWord);
    body[OffsetFlags] = static_cast<uint8_t>((header.controllerFlag & FlagController) |
                                             (header.hasBarcode ? FlagBarcode : 0));
    if (header.hasBarcode)
        std::copy_n(header.barcode.begin(), std::min(header.barcode.size(), BarcodeLength),
                    body.begin() + static_cast<long>(OffsetBarcode));
    Put16(body, layout.sequence, header.sequence);
    Put16(body, layout.sequence + 2, FixedWord255);
    body[layout.mode] = header.encryptMode;
    body[layout.keyIndex] = header.keyIndex;
    if (header.encryptMode == ModeShortKey) {
        const auto proof = ShortKeyProof(header.key);
        std::copy(proof.begin(), proof.end(), body.begin() + static_cast<long>(layout.proof));
    } else if (header.encryptMode == ModeDigest) {
        const auto proof = DigestProof(app, header.key);
        std::copy(proof.begin(), proof.end(), body.begin() + static_cast<long>(layout.proof));
    }
    Put16(body, layout.length, static_cast<uint16_t>(app.size()));
    uint16_t crc = Crc16(app.data(), app.size());
    // The CRC is damaged before the check byte is computed, so the XOR still matches the damaged
    // header.
    if (damage.wrongCrc)
        crc = static_cast<uint16_t>(~crc);
    Put16(body, layout.crc, crc);
    // The reply's flag byte is always 0, whatever the request carried.
    body[layout.flagByte] = 0;
    uint8_t check = XorOf(body.data(), layout.xorByte);
    if (damage.wrongXor)
        check = static_cast<uint8_t>(~check);
    body[layout.xorByte] = check;
    body.insert(body.end(), app.begin(), app.end());
    return body;
}

// Builds the fifteen-byte protocol-3 header with kind 5 and destination AnyAddress. The
// application data is not scrambled, and no barcode, mode or key appears. Damage works as in
// ReplyBody6.
std::vector<uint8_t> ReplyBody3(uint8_t controllerByte, uint16_t controllerWord, uint16_t sequence,
                                const std::vector<uint8_t>& app, const ReplyDamage& damage)
{
    std::vector<uint8_t> body(Protocol3HeaderLength, 0);
    Put16(body, OffsetDst, AnyAddress);
    Put16(body, OffsetFixedWord, FixedWord);
    body[OffsetKind] = KindProtocol3Old;
    body[OffsetControllerByte] = controllerByte;
    Put16(body, OffsetControllerWord, controllerWord);
    Put16(body, P3Sequence, sequence);
    Put16(body, P3Length, static_cast<uint16_t>(app.size()));
    uint16_t crc = Crc16(app.data(), app.size());
    if (damage.wrongCrc)
        crc = static_cast<uint16_t>(~crc);
    Put16(body, P3Crc, crc);
    uint8_t check = XorOf(body.data(), P3Xor);
    if (damage.wrongXor)
        check = static_cast<uint8_t>(~check);
    body[P3Xor] = check;
    body.insert(body.end(), app.begin(), app.end());
    return body;
}

}  // namespace KzStationProtocol
