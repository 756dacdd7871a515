// Fuzz target: the readers of device data, fed well-formed reply frames around fuzzed data.
//
// An in-memory transport plays the station: it decodes every request the client sends with
// the simulated station's own protocol code (tests/station/KzStationProtocol), answers the
// controller query itself, and answers every other request with a reply frame that echoes the
// request's variant (destination, barcode, encryption mode, key index, sequence), group and
// code, with valid escapes, check byte and CRC, and whose data come from the input. So every
// input reaches the reader's own parsing instead of stopping at the frame checks.
//
// Input: reader, options, parameter, then one segment per reply:
//   byte 0    which reader runs (modulo the table below)
//   byte 1    bits 0-1 the communication password (none, 6 bytes, 6 bytes with the digest,
//             32 bytes with the digest), bit 2 a serial transport in place of TCP
//   byte 2    the reader's own parameter (buffer capacities, names, flags)
//   segments  shape (1 byte), length (u16, little-endian), that many data bytes (fewer when
//             the input ends first); once the segments run out the transport times out.
// Shape, low 3 bits: 0-3 the echo (group, code + 0x80, status 0, the data); 4 the notice "."
// with the data; 5 the notice "!" (bit 3 clear) or "%" (bit 3 set); 6 an acknowledgement;
// 7 a refusal whose status is the shape's upper 5 bits.
//
// Properties checked besides the sanitizers: every request the client sends decodes and
// carries the right key; no reader reports a frame, check-byte or CRC fault for these frames;
// lengths handed back never exceed the buffers they describe. The text conversions' documented
// std::runtime_error (a device text that is not UTF-8) is let pass.
//
// With KZ_FUZZ_STATS set, the run ends with a count of the inputs that got at least one
// reply frame through the checks.

#include "Kz6Command.h"
#include "Kz6Func.h"
#include "KzFuzzCheck.h"
#include "KzPeer.h"
#include "KzResult.h"
#include "KzStationProtocol.h"
#include "KzStationRequest.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace P = KzStationProtocol;
using kzfuzz::Check;

namespace {

// ---- The input ----

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }

    struct Segment {
        uint8_t shape = 0;
        std::vector<uint8_t> data;
    };

    // The next reply segment; false when the input holds none.
    bool Next(Segment& segment)
    {
        if (m_at >= m_size)
            return false;
        segment.shape = Byte();
        const size_t low = Byte();
        const size_t high = Byte();
        const size_t length = std::min(low | (high << 8), m_size - m_at);
        segment.data.assign(m_data + m_at, m_data + m_at + length);
        m_at += length;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// ---- The station in memory ----

constexpr uint8_t StationControllerByte = 0x11;
constexpr uint16_t StationControllerWord = 0x2233;
constexpr uint8_t StationControllerFlag = 1;
constexpr uint8_t CommandQuery = 0xA2;
constexpr uint8_t SubCommandQuery = 0;
constexpr uint8_t NoticeDot = 0x2E;
constexpr uint8_t NoticeBang = 0x21;
constexpr uint8_t NoticePercent = 0x25;

struct Stats {
    uint64_t inputs = 0;
    uint64_t answered = 0;  // inputs with at least one reply frame delivered
    uint64_t frames = 0;    // reply frames made from the input and delivered

    ~Stats()
    {
        if (std::getenv("KZ_FUZZ_STATS") != nullptr)
            std::fprintf(stderr,
                         "fuzz_device_replies: %llu inputs, %llu with a reply frame past the "
                         "frame checks, %llu frames\n",
                         static_cast<unsigned long long>(inputs),
                         static_cast<unsigned long long>(answered),
                         static_cast<unsigned long long>(frames));
    }
};
Stats g_stats;

class StationPeer : public KzPeer {
public:
    StationPeer(FuzzInput& input, std::string password, bool serial)
        : m_input(input), m_password(std::move(password)), m_serial(serial)
    {
    }

    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int /*timeout*/) override
    {
        Check(request != nullptr && requestLen > 0 && replyLen != nullptr);
        const auto* bytes = reinterpret_cast<const uint8_t*>(request);
        const std::vector<uint8_t> frame(bytes, bytes + requestLen);
        KzStationRequest decoded;
        std::vector<uint8_t> scrambledApp;
        P::DecodeRequest(frame, decoded, scrambledApp);
        // What the client sends is a request the station takes, keyed with the password.
        Check(decoded.problem.empty());
        if (decoded.protocol == 6)
            Check(P::CheckKey(decoded, scrambledApp, m_password, false) ==
                  P::KeyVerdict::Accepted);

        P::ReplyHeader header;
        header.controllerByte = StationControllerByte;
        header.controllerWord = StationControllerWord;
        header.controllerFlag = StationControllerFlag;
        header.sequence = decoded.sequence;
        if (decoded.protocol == 6) {
            header.dstAddr = decoded.dstAddr;
            header.hasBarcode = decoded.hasBarcode;
            header.barcode = decoded.barcode;
            header.encryptMode = decoded.encryptMode;
            header.keyIndex = decoded.keyIndex;
            header.key = P::KeyFromPassword(m_password);
        }

        std::vector<uint8_t> app;
        bool fromInput = false;
        if (decoded.protocol == 3 && decoded.group == CommandQuery &&
            decoded.code == SubCommandQuery) {
            // The controller query before every facade method: answered, no input spent.
            app = P::ReplyApp(decoded.group, P::ReplyCodeBit, 0, {});
        } else {
            FuzzInput::Segment segment;
            if (!m_input.Next(segment))
                return m_serial ? KzResult::SerialTimeout : KzResult::TcpReceiveTimeout;
            app = AppOf(decoded, segment);
            fromInput = true;
        }
        const std::vector<uint8_t> out = P::Frame(P::ReplyBody6(header, app, P::ReplyDamage{}));
        // A transport hands back at most a frame and at most what the buffer holds.
        if (out.size() > *replyLen || out.size() > MaxFrameBytes)
            return m_serial ? KzResult::SerialTimeout : KzResult::TcpReceive;
        std::memcpy(reply, out.data(), out.size());
        *replyLen = static_cast<unsigned int>(out.size());
        if (fromInput) {
            m_answered = true;
            g_stats.frames++;
        }
        return KzResult::Ok;
    }

    int GetPeerType() override { return m_serial ? Serial : Tcp; }

    bool Answered() const { return m_answered; }

private:
    static std::vector<uint8_t> AppOf(const KzStationRequest& request,
                                      const FuzzInput::Segment& segment)
    {
        const uint8_t echo = static_cast<uint8_t>(request.code | P::ReplyCodeBit);
        switch (segment.shape & 0x07) {
        case 4:
            return P::ReplyApp(request.group, NoticeDot, 0, segment.data);
        case 5:
            return P::ReplyApp(request.group,
                               (segment.shape & 0x08) != 0 ? NoticePercent : NoticeBang, 0,
                               segment.data);
        case 6:
            return P::ReplyApp(P::GroupGeneral, P::CodeAcknowledge, 0, {});
        case 7:
            return P::ReplyApp(P::GroupGeneral, P::CodeRefuse,
                               static_cast<uint16_t>(segment.shape >> 3), {});
        default:
            return P::ReplyApp(request.group, echo, 0, segment.data);
        }
    }

    FuzzInput& m_input;
    std::string m_password;
    bool m_serial;
    bool m_answered = false;
};

// ---- The readers ----

// A result no well-formed frame may give, and none an operation with a transport may give.
void CheckResult(int result)
{
    Check(result != KzResult::BadFrame && result != KzResult::BadHeaderXor &&
          result != KzResult::BadCrc && result != KzResult::NoTransport);
}

uint32_t CapacityOf(uint8_t param)
{
    static const uint32_t Capacities[] = {0, 1, 12, 13, 150, 1024, 4096, 65535};
    return Capacities[param & 0x07];
}

// A pass-through read: the length handed back never exceeds the capacity given.
template <class Read>
int PassThrough(uint8_t param, Read&& read)
{
    const uint16_t capacity = static_cast<uint16_t>(CapacityOf(param));
    std::vector<uint8_t> buffer(capacity);
    uint16_t length = capacity;
    const int result = read(buffer.data(), &length);
    if (result == KzResult::Ok)
        Check(length <= capacity);
    return result;
}

// A file read by name: what it stores never exceeds the buffer.
template <class Read>
int FileRead(uint8_t param, Read&& read)
{
    const uint32_t capacity = CapacityOf(param);
    std::vector<uint8_t> buffer(capacity);
    uint32_t length = 0;
    const int result = read(buffer.data(), capacity, &length);
    Check(length <= capacity);
    return result;
}

// Prepares a command object as the facade does, then runs a command method on it.
template <class Run>
int Prepared(Kz6Func& func, Run&& run)
{
    Kz6Command command(func.peer, func.commandTimeout);
    const int prepared = func.PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return run(command);
}

// Program files for the upload: kind, name, body, tail.
std::vector<uint8_t> ProgramFileBytes(uint8_t kind, const char* name, size_t bodyBytes)
{
    std::vector<uint8_t> file{kind};
    file.insert(file.end(), name, name + 4);
    for (size_t i = 0; i < bodyBytes; ++i)
        file.push_back(static_cast<uint8_t>(i * 7 + 1));
    return file;
}

using Reader = int (*)(Kz6Func&, uint8_t);

const Reader Readers[] = {
    // The history file "SENS": information, then chunks.
    [](Kz6Func& f, uint8_t p) {
        return FileRead(p, [&](uint8_t* b, uint32_t c, uint32_t* l) {
            return f.ReadSensorHIData(b, c, l);
        });
    },
    // A configuration file, "C000" or "S000", with or without the name check.
    [](Kz6Func& f, uint8_t p) {
        const std::wstring name = (p & 0x10) != 0 ? L"S000" : L"C000";
        const uint32_t capacity = CapacityOf(p);
        std::vector<uint8_t> buffer(capacity);
        int length = -5;
        const int result = f.ReadConfigFile(name, buffer.data(), capacity, &length,
                                            (p & 0x08) != 0);
        Check(length == -5 || (length >= 0 && static_cast<uint32_t>(length) <= capacity &&
                               static_cast<uint32_t>(length) <= Kz6Command::ConfigFileMaxBytes));
        return result;
    },
    // The screen capture: request, then the file "E000".
    [](Kz6Func& f, uint8_t p) {
        uint32_t width = 1;
        std::vector<uint8_t> picture;
        const int result = f.ScreenCapture(p, 0, 0, 640, 480, 0, &width,
                                           (p & 0x01) != 0 ? &picture : nullptr);
        if (result == KzResult::Ok)
            Check(width % 32 == 0);
        return result;
    },
    // Both configuration files and the screen record (176,12).
    [](Kz6Func& f, uint8_t p) {
        if ((p & 0x01) != 0)
            f.controllerType = 0x0102;  // the status read and the type check first
        std::wstring name;
        std::array<uint32_t, 20> v{};
        return f.ReadScreenConfig(name, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                  &v[8], &v[9], &v[10], &v[11], &v[12], &v[13], &v[14], &v[15],
                                  &v[16], &v[17], &v[18], &v[19]);
    },
    // The file list: count, then pages.
    [](Kz6Func& f, uint8_t p) {
        return Prepared(f, [p](Kz6Command& c) {
            KZ6_FILELIST list;
            list.listKind = p;
            const int result = c.ReadFileList(&list);
            if (result == KzResult::Ok)
                Check(list.count == list.entries.size());
            Kz6Command::FreeFileList(&list);
            return result;
        });
    },
    // The program upload: list, deletion, free space, writes, end.
    [](Kz6Func& f, uint8_t p) {
        const std::vector<uint8_t> a = ProgramFileBytes(1, "P001", 20);
        const std::vector<uint8_t> b = ProgramFileBytes(2, "D001", 700);
        Kz6Func::ProgramFiles files{{a.data(), static_cast<int32_t>(a.size())},
                                    {b.data(), static_cast<int32_t>(b.size())}};
        if ((p & 0x02) != 0)
            f.controllerType = 0x0102;
        const uint32_t chunk = (p & 0x04) != 0 ? 256 : 512;
        return f.SendProgram(files, chunk, (p & 0x01) != 0);
    },
    [](Kz6Func& f, uint8_t) {
        uint32_t value1 = 0;
        uint32_t freeSpace = 0;
        return f.ReadFreeSpace(&value1, &freeSpace);
    },
    [](Kz6Func& f, uint8_t) {
        KZ6_CONTROLLERSTATUS status;
        return f.ReadControllerStatus(&status);
    },
    [](Kz6Func& f, uint8_t) {
        std::wstring code, version, time;
        return f.CheckFirmware(code, version, time);
    },
    [](Kz6Func& f, uint8_t) {
        std::wstring code, version, time;
        return f.ReadWifiModuleInfo(code, version, time);
    },
    [](Kz6Func& f, uint8_t) {
        int mode = 0, security = 0, channel = 0, port = 0, staticIp = 0;
        std::wstring ssid, password, ip, mask, gateway;
        uint32_t duration = 0;
        return f.ReadWifiConfig(&mode, &ssid, &password, &security, &channel, &ip, &port,
                                &staticIp, &mask, &gateway, &duration);
    },
    [](Kz6Func& f, uint8_t) {
        std::wstring ip, mask, gateway, mac;
        uint16_t port = 0;
        return f.GetNetConfig(&ip, &mask, &gateway, &port, &mac);
    },
    [](Kz6Func& f, uint8_t) {
        int rate = 0;
        return f.ReadSerialConfig(&rate);
    },
    [](Kz6Func& f, uint8_t) {
        uint32_t mode = 0, kind = 0, status = 0;
        std::array<uint8_t, 4> value1{}, value2{};
        std::array<uint8_t, 2> value3{};
        std::wstring domain, ip;
        uint16_t port = 0;
        return f.ReadServerAddress(&mode, value1.data(), value2.data(), &kind, domain, ip, &port,
                                   value3.data(), &status);
    },
    [](Kz6Func& f, uint8_t) {
        std::array<uint32_t, 5> v{};
        return f.ScreenSetup12(&v[0], &v[1], &v[2], &v[3], &v[4]);
    },
    [](Kz6Func& f, uint8_t) {
        uint16_t a = 0, b = 0;
        uint32_t c = 0, d = 0;
        int count = 0;
        std::vector<int> values;
        const int result = f.ScreenSetup17(&a, &b, &c, &d, &count, &values);
        if (result == KzResult::Ok)
            Check(count <= 0 ? values.empty() : values.size() == static_cast<size_t>(count) + 1);
        return result;
    },
    [](Kz6Func& f, uint8_t) {
        std::wstring text;
        const int result = f.ControllerRead22(text);
        if (result == KzResult::Ok)
            Check(text.size() <= 8);
        return result;
    },
    [](Kz6Func& f, uint8_t p) {
        return PassThrough(p, [&](uint8_t* b, uint16_t* l) {
            return f.ControllerRead23Bcd(p, b, l);
        });
    },
    [](Kz6Func& f, uint8_t p) {
        uint32_t value = 0;
        return f.ControllerRead23Value(p, &value);
    },
    [](Kz6Func& f, uint8_t) {
        uint32_t value = 0;
        return f.ControllerRead25(&value);
    },
    [](Kz6Func& f, uint8_t) {
        std::vector<std::pair<uint8_t, uint8_t>> pairs;
        return f.ControllerRead38(&pairs);
    },
    [](Kz6Func& f, uint8_t p) {
        std::wstring text;
        return (p & 0x01) != 0 ? f.ControllerRead11(text) : f.ControllerRead10(text);
    },
    // The pass-through reads of the controller.
    [](Kz6Func& f, uint8_t p) {
        switch ((p >> 3) % 7) {
        case 0: {
            const uint16_t capacity = static_cast<uint16_t>(CapacityOf(p));
            std::vector<uint8_t> buffer(capacity);
            return f.ControllerRead15(buffer.data(), capacity);
        }
        case 1:
            return PassThrough(p, [&](uint8_t* b, uint16_t* l) { return f.ControllerRead39(b, l); });
        case 2:
            return PassThrough(p, [&](uint8_t* b, uint16_t* l) { return f.ControllerRead42(b, l); });
        case 3:
            return PassThrough(p, [&](uint8_t* b, uint16_t* l) { return f.ControllerRead60(b, l); });
        case 4:
            return PassThrough(p, [&](uint8_t* b, uint16_t* l) { return f.ControllerRead61(b, l); });
        case 5:
            return PassThrough(p, [&](uint8_t* b, uint16_t* l) { return f.ControllerRead81(b, l); });
        default:
            return PassThrough(p, [&](uint8_t* b, uint16_t* l) { return f.ControllerRead88(b, l); });
        }
    },
    [](Kz6Func& f, uint8_t) {
        uint32_t number = 0, b74 = 0, b75 = 0, b76 = 0;
        std::wstring t2, t22, t37, t52, t63, t77;
        return f.ControllerRead55(&number, t2, t22, t37, t52, t63, &b74, &b75, &b76, t77);
    },
    [](Kz6Func& f, uint8_t) {
        uint32_t mode = 0, byte12 = 0;
        std::array<uint8_t, 4> value1{}, value2{};
        std::array<uint8_t, 2> value3{};
        return f.ControllerRead97(&mode, value1.data(), value2.data(), value3.data(), &byte12);
    },
    [](Kz6Func& f, uint8_t) {
        KZ6_SEARCHDEVICE info;
        return f.ReadControllerInfo(&info);
    },
    // The controller record by the protocol-3 request (no preparation).
    [](Kz6Func& f, uint8_t) {
        KZ6_SEARCHDEVICE info;
        return f.QueryControllerInfo(&info);
    },
    [](Kz6Func& f, uint8_t p) {
        switch (p & 0x03) {
        case 0: {
            std::array<uint32_t, 11> v{};
            return f.ControllerRead75(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                      &v[8], &v[9], &v[10]);
        }
        case 1: {
            std::array<uint8_t, 11> v{};
            return f.ControllerRead79(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                                      &v[8], &v[9], &v[10]);
        }
        case 2: {
            uint8_t enable = 0;
            std::array<uint32_t, 5> v{};
            return f.ControllerRead77(&enable, &v[0], &v[1], &v[2], &v[3], &v[4]);
        }
        default: {
            uint32_t value = 0;
            return f.FileRead85(&value);
        }
        }
    },
    [](Kz6Func& f, uint8_t p) {
        const uint32_t capacity = CapacityOf(p);
        std::vector<uint8_t> buffer(capacity);
        uint16_t length = 0;
        const int result = f.CheckPassword(buffer.data(), capacity, &length);
        Check(length <= capacity);
        return result;
    },
    [](Kz6Func& f, uint8_t p) {
        static const uint8_t Request[] = {1, 2, 3, 4};
        return PassThrough(p, [&](uint8_t* b, uint16_t* l) {
            return f.ControllerExchange86(Request, sizeof Request, b, l);
        });
    },
    // (161,19) and the pass-through command (162,99).
    [](Kz6Func& f, uint8_t p) {
        return Prepared(f, [p](Kz6Command& c) {
            if ((p & 0x01) == 0) {
                uint8_t value = 0;
                uint32_t v1 = 0, v2 = 0, v3 = 0;
                return c.FileRead19(&value, &v1, &v2, &v3);
            }
            static const uint8_t Request[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x02};
            const uint32_t capacity = CapacityOf(p >> 1);
            std::vector<uint8_t> buffer(capacity);
            int length = static_cast<int>(capacity);
            uint8_t check = 0;
            const int result = c.XSerTrans(Request, static_cast<int16_t>(sizeof Request),
                                           buffer.data(), &length, &check);
            Check(length >= 0 && static_cast<uint32_t>(length) <= capacity);
            return result;
        });
    },
    // Chunked writes, whose every chunk waits for its answer: a device file (the firmware
    // "F001" also activated) or the Wi-Fi module's firmware "W001".
    [](Kz6Func& f, uint8_t p) {
        const std::vector<uint8_t> image = ProgramFileBytes(4, "F001", 600);
        const uint32_t chunk = (p & 0x04) != 0 ? 128 : 256;
        const auto size = static_cast<uint32_t>(image.size());
        switch (p & 0x03) {
        case 0:
            return f.WriteConfigFile(L"F001", 4, image.data(), size, chunk);
        case 1:
            return f.WriteConfigFile(L"C000", 1, image.data(), size, chunk);
        default:
            return f.WriteWifi6File(L"W001", 6, image.data(), size, chunk);
        }
    },
};

constexpr size_t ReaderCount = sizeof Readers / sizeof Readers[0];

const char* const Passwords[] = {"", "123456", "123456", "abcdefghijklmnopqrstuvwxyz012345"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    FuzzInput input(data, size);
    const uint8_t selector = input.Byte();
    const uint8_t options = input.Byte();
    const uint8_t param = input.Byte();

    const std::string password = Passwords[options & 0x03];
    StationPeer peer(input, password, (options & 0x04) != 0);
    Kz6Func func(&peer);
    func.password = std::wstring(password.begin(), password.end());
    func.useDigest = (options & 0x03) >= 2;

    g_stats.inputs++;
    try {
        CheckResult(Readers[selector % ReaderCount](func, param));
    } catch (const std::runtime_error&) {
        // A device text that is not UTF-8: the facade lets the conversion's exception pass.
    }
    if (peer.Answered())
        g_stats.answered++;
    return 0;
}
