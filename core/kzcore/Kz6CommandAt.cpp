// The Wi-Fi module's AT command set. A command is a plain ASCII text such as "AT+RST" or
// "AT+AP=name,4,secret,6", sent byte for byte on the command's transport without the protocol-6
// frame and without a line end; the module answers in plain text: "OK" when it accepted a
// setting, a list of fields for the two queries.
//
// One exchange: the text goes out with KzPeer::Communicate (3 seconds), whose result is not
// looked at. An AT answer carries no frame end (0x5A), so a transport that waits for that byte
// waits out its time-out and reports it with the module's answer already in the buffer; the
// buffer, zero-filled first, is read as a text up to its first zero byte. Then the calling
// thread pauses (500 ms by default) to give the module time before the next command.
//
// Query answers are cut into fields at every space and comma; two separators in a row enclose
// an empty field. Numbers are signed 32-bit decimals (boost::lexical_cast, which throws
// boost::bad_lexical_cast on anything else), texts are UTF-8.

#include "Kz6Command.h"

#include "KzBroadcastPeer.h"
#include "KzLog.h"
#include "KzPeer.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

// The default access-point password is a setting of the build (CMake cache
// KZ_DEFAULT_AP_PASSWORD, core/CMakeLists.txt), not a constant of the code.
#ifndef KZ_DEFAULT_AP_PASSWORD
#error "KZ_DEFAULT_AP_PASSWORD is set by the build (core/CMakeLists.txt)"
#endif

namespace {

constexpr size_t MaxCommandText = Kz6Command::AtCommandBytes - 1;
const char SearchText[] = "AT+CHECKPAR";

// Field counts a parameter answer needs for the groups of each mode.
constexpr size_t ApFields = 7;
constexpr size_t StationFields = 5;
constexpr size_t BothFields = 11;
constexpr size_t StationFirstInBoth = 7;  // mode 3: the station group follows the access point's
constexpr size_t VersionFields = 4;
constexpr size_t ModuleAnswerMinFields = 2;

std::vector<std::string> SplitFields(const std::string& text)
{
    // The separator set also names the full-width comma U+FF0C; it is compared with single
    // bytes of the answer, which never equal it, so only space and comma cut.
    std::vector<std::string> fields(1);
    for (const char c : text) {
        if (c == ' ' || c == ',')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    return fields;
}

int Number(const std::string& field)
{
    return boost::lexical_cast<int>(field);
}

template <typename T>
void Put(T* out, const T& value)
{
    if (out != nullptr)
        *out = value;
}

// The access-point group of fields 1-6 (from first on).
struct ApGroup {
    std::wstring* text1;
    std::wstring* text2;
    int* number1;
    int* number2;
    std::wstring* text3;
    int* number3;
};
struct StationGroup {
    std::wstring* text1;
    std::wstring* text2;
    std::wstring* text3;
    int* number;
};

// Each value is written as soon as its field converted: a field that throws leaves the values
// before it written.
void FillAp(const std::vector<std::string>& f, size_t first, const ApGroup& g)
{
    Put(g.text1, Utf82Unicode(f[first]));
    Put(g.text2, Utf82Unicode(f[first + 1]));
    Put(g.number1, Number(f[first + 2]));
    Put(g.number2, Number(f[first + 3]));
    Put(g.text3, Utf82Unicode(f[first + 4]));
    Put(g.number3, Number(f[first + 5]));
}

void FillStation(const std::vector<std::string>& f, size_t first, const StationGroup& g)
{
    Put(g.text1, Utf82Unicode(f[first]));
    Put(g.text2, Utf82Unicode(f[first + 1]));
    Put(g.text3, Utf82Unicode(f[first + 2]));
    Put(g.number, Number(f[first + 3]));
}

// Fills the groups the mode of field 0 names when the answer has all their fields; returns
// the mode.
int FillParameters(const std::vector<std::string>& fields, int* mode, const ApGroup& ap,
                   const StationGroup& station)
{
    const int value = Number(fields[0]);
    Put(mode, value);
    switch (value) {
    case Kz6Command::AtModeAp:
        if (fields.size() >= ApFields)
            FillAp(fields, 1, ap);
        break;
    case Kz6Command::AtModeStation:
        if (fields.size() >= StationFields)
            FillStation(fields, 1, station);
        break;
    case Kz6Command::AtModeBoth:
        if (fields.size() >= BothFields) {
            FillAp(fields, 1, ap);
            FillStation(fields, StationFirstInBoth, station);
        }
        break;
    default:
        break;
    }
    return value;
}

// Sends text and gives back the module's answer up to its first zero byte; false (nothing
// sent) when there is no transport or the text passes the command buffer.
bool AtExchange(KzPeer* peer, uint32_t pauseMs, const std::string& text, std::string* answer)
{
    answer->clear();
    if (peer == nullptr || text.size() > MaxCommandText)
        return false;
    std::vector<char> reply(Kz6Command::AtReplyBytes, 0);
    unsigned int capacity = Kz6Command::AtReplyBytes;
    // The transport's result is not consulted: the answer is judged by its text alone.
    peer->Communicate(text.data(), static_cast<int>(text.size()), reply.data(), &capacity,
                      Kz6Command::AtTimeout);
    SleepMs(pauseMs);
    answer->assign(reply.data(), strnlen(reply.data(), reply.size()));
    return true;
}

// A setting command succeeds on the answer "OK" alone ("OK" and a line end fails).
int Judge(bool sent, const std::string& answer)
{
    return sent && answer == "OK" ? KzResult::Ok : KzResult::LocalFailure;
}

std::string Text(const std::wstring& text)
{
    return Unicode2Utf8(text);
}

}  // namespace

std::wstring Kz6Command::DefaultApPassword()
{
    return Utf82Unicode(KZ_DEFAULT_AP_PASSWORD);
}

// ---- Setting commands ----

int Kz6Command::AtSetAp(std::wstring ssid, int security, std::wstring password, int channel)
{
    const std::wstring& sent = password.empty() ? defaultApPassword : password;
    const std::string text = "AT+AP=" + Text(ssid) + "," + std::to_string(security) + "," +
                             Text(sent) + "," + std::to_string(channel);
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, text, &answer), answer);
}

int Kz6Command::AtSetApIp(std::wstring ip)
{
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, "AT+AP_IP=" + Text(ip), &answer), answer);
}

int Kz6Command::AtSetSocket(int port)
{
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, "AT+SOCKET=TCPS,0.0.0.0,0," + std::to_string(port),
                            &answer),
                 answer);
}

int Kz6Command::AtSetSta(std::wstring ssid, std::wstring password)
{
    std::string answer;
    return Judge(
        AtExchange(peer, atPauseMs, "AT+STA=" + Text(ssid) + "," + Text(password), &answer),
        answer);
}

int Kz6Command::AtSetDhcp(uint8_t staticIp, std::wstring ip, std::wstring mask,
                          std::wstring gateway)
{
    // A fixed address goes out as address, gateway, mask, in that order.
    const std::string text = staticIp == 0
                                 ? std::string("AT+DHCP=dhcp")
                                 : "AT+DHCP=" + Text(ip) + "," + Text(gateway) + "," + Text(mask);
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, text, &answer), answer);
}

int Kz6Command::AtSetMode(int mode)
{
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, "AT+WMODE=" + std::to_string(mode), &answer),
                 answer);
}

int Kz6Command::AtSetUart(int value)
{
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, "AT+UART=" + std::to_string(value), &answer),
                 answer);
}

int Kz6Command::AtRestore()
{
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, "AT+RESTORE", &answer), answer);
}

int Kz6Command::AtReset()
{
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, "AT+RST", &answer), answer);
}

int Kz6Command::AtUpgrade(int size)
{
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, "AT+UPGRADE=" + std::to_string(size), &answer),
                 answer);
}

int Kz6Command::AtEnUpgrade()
{
    std::string answer;
    return Judge(AtExchange(peer, atPauseMs, "AT+ENUPGRADE", &answer), answer);
}

int Kz6Command::AtUpgradeData(const char* data, int size, uint32_t chunkSize)
{
    // Every packet moves the offset forward by at least one byte, so the transfer ends.
    if (size < 0 || chunkSize == 0 || chunkSize > AtMaxUpgradeChunk ||
        (data == nullptr && size > 0))
        return KzResult::LocalFailure;
    if (peer == nullptr && size > 0)
        return KzResult::LocalFailure;

    const auto total = static_cast<uint32_t>(size);
    std::vector<char> packet(AtReplyBytes);
    std::vector<char> reply(AtReplyBytes);
    uint32_t offset = 0;
    while (offset < total) {
        const uint32_t left = total - offset;
        const bool last = left <= chunkSize;
        const uint32_t count = last ? left : chunkSize;

        std::fill(packet.begin(), packet.end(), 0);
        packet[0] = last ? 1 : 0;
        packet[1] = static_cast<char>(count & 0xFF);
        packet[2] = static_cast<char>((count >> 8) & 0xFF);
        for (size_t i = 0; i < 4; ++i)
            packet[3 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
        std::memcpy(packet.data() + AtUpgradeHead, data + offset, count);

        std::fill(reply.begin(), reply.end(), 0);
        unsigned int capacity = AtReplyBytes;
        peer->Communicate(packet.data(), static_cast<int>(AtUpgradeHead + count), reply.data(),
                          &capacity, AtTimeout);
        SleepMs(atPauseMs);
        if (std::string(reply.data(), strnlen(reply.data(), reply.size())) != "OK")
            return KzResult::LocalFailure;
        offset += count;
    }
    return KzResult::Ok;
}

// ---- Queries ----

int Kz6Command::AtCheckPar(int* mode, std::wstring* apText1, std::wstring* apText2,
                           int* apNumber1, int* apNumber2, std::wstring* apText3, int* apNumber3,
                           std::wstring* staText1, std::wstring* staText2,
                           std::wstring* staText3, int* staNumber)
{
    std::string answer;
    if (!AtExchange(peer, atPauseMs, SearchText, &answer) || answer.empty())
        return KzResult::LocalFailure;
    FillParameters(SplitFields(answer), mode,
                   ApGroup{apText1, apText2, apNumber1, apNumber2, apText3, apNumber3},
                   StationGroup{staText1, staText2, staText3, staNumber});
    return KzResult::Ok;
}

int Kz6Command::AtCheckVer(std::wstring* verText1, std::wstring* verText2,
                           std::wstring* verText3)
{
    std::string answer;
    if (!AtExchange(peer, atPauseMs, "AT+CHECKVER", &answer) || answer.empty())
        return KzResult::LocalFailure;
    const std::vector<std::string> fields = SplitFields(answer);
    if (fields.size() >= VersionFields) {
        Put(verText1, Utf82Unicode(fields[0]));
        Put(verText2, Utf82Unicode(fields[2] + " " + fields[3]));
        Put(verText3, Utf82Unicode(fields[1]));
    }
    return KzResult::Ok;
}

int Kz6Command::AtSearchModules(KzBroadcastPeer* broadcast, std::vector<KZ6_WIFIMODULE>* modules,
                                int window)
{
    if (broadcast == nullptr)
        return KzResult::NoTransport;
    if (modules == nullptr)
        return KzResult::LocalFailure;
    modules->clear();

    std::vector<char> replies(AtReplyBytes, 0);
    unsigned int total = AtReplyBytes;
    const int collected =
        broadcast->CollectLogged(SearchText, static_cast<int>(std::strlen(SearchText)),
                                 replies.data(), &total, window, false);
    if (collected != KzResult::Ok)
        return collected;
    const size_t filled = std::min<size_t>(total, replies.size());

    // The answers lie one after the other in arrival order; the lengths and senders are the
    // transport's lists, always of one length.
    const size_t answers = std::min(broadcast->m_vecRecvLen.size(), broadcast->m_vecRecvIp.size());
    size_t offset = 0;
    for (size_t i = 0; i < answers; ++i) {
        const int length = broadcast->m_vecRecvLen[i];
        if (length <= 0 || static_cast<size_t>(length) > filled - offset)
            break;  // the lengths no longer describe the buffer
        const size_t bytes = static_cast<size_t>(length);
        const char* answer = replies.data() + offset;
        offset += bytes;
        // The work buffer holds 1,023 bytes and a terminator: a longer answer is no parameter
        // answer and is passed over rather than cut.
        if (bytes > AtModuleAnswerBytes - 1)
            continue;
        const std::string text(answer, strnlen(answer, bytes));
        if (text.empty())
            continue;
        const std::vector<std::string> fields = SplitFields(text);
        if (fields.size() < ModuleAnswerMinFields)
            continue;

        KZ6_WIFIMODULE module;
        try {
            const int mode = FillParameters(
                fields, &module.mode,
                ApGroup{&module.apText1, &module.apText2, &module.apNumber1, &module.apNumber2,
                        &module.apText3, &module.apNumber3},
                StationGroup{&module.staText1, &module.staText2, &module.staText3,
                             &module.staNumber});
            if (mode == AtModeStation || mode == AtModeAp || mode == AtModeBoth)
                module.address = Utf82Unicode(broadcast->m_vecRecvIp[i]);
        } catch (const std::exception& e) {
            // Any device on the network may answer on the port: one answer that is not a
            // parameter list does not end the search for the others.
            Log(std::string("Kz6Command::AtSearchModules") + ":line:" + std::to_string(__LINE__) +
                ": " + e.what());
            continue;
        }
        modules->push_back(std::move(module));
    }
    return KzResult::Ok;
}
