// Wired network settings, the MAC address and the activation of a device file by name through
// the facade: texts in, texts out. The MAC text is six hexadecimal groups joined by "-"
// (00-1A-2B-3C-4D-5E); addresses are dotted IPv4 texts.

#include "Kz6Func.h"

#include "Kz6Command.h"
#include "Kz6FuncSupport.h"
#include "KzResult.h"
#include "KzUtility.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Kz6FuncSupport::RunPrepared;

namespace {

constexpr size_t MacBytes = 6;

// Splits at "-": a run of "-" counts as one separator; a leading or trailing "-" gives an empty
// first or last group.
std::vector<std::wstring> MacGroups(const std::wstring& mac)
{
    std::vector<std::wstring> groups;
    std::wstring current;
    bool afterSeparator = false;
    for (const wchar_t ch : mac) {
        if (ch == L'-') {
            if (!afterSeparator)
                groups.push_back(current);
            current.clear();
            afterSeparator = true;
        } else {
            current.push_back(ch);
            afterSeparator = false;
        }
    }
    groups.push_back(current);
    return groups;
}

// A group read by the rules of strtol in base 16 (white space, sign, "0x", digits up to the
// first other character; 0 without digits), its low 8 bits.
uint8_t MacByte(const std::wstring& group)
{
    const long value = std::wcstol(group.c_str(), nullptr, 16);
    return static_cast<uint8_t>(static_cast<unsigned long>(value) & 0xFF);
}

// The dotted text of four address bytes in text order (the inet_ntoa form).
std::wstring DottedText(uint32_t raw)
{
    std::array<uint8_t, 4> b{};
    std::memcpy(b.data(), &raw, b.size());
    return std::to_wstring(b[0]) + L"." + std::to_wstring(b[1]) + L"." + std::to_wstring(b[2]) +
           L"." + std::to_wstring(b[3]);
}

}  // namespace

int Kz6Func::SetMacAddress(std::wstring mac)
{
    const std::vector<std::wstring> groups = MacGroups(mac);
    if (groups.size() < MacBytes)
        return KzResult::LocalFailure;
    std::array<uint8_t, MacBytes> bytes{};
    for (size_t i = 0; i < MacBytes; ++i)
        bytes[i] = MacByte(groups[i]);
    return RunPrepared(*this, [&](Kz6Command& c) { return c.SetMacAddress(bytes.data()); });
}

int Kz6Func::SetNetConfig(uint8_t netMode, std::wstring ip, std::wstring mask,
                          std::wstring gateway, uint16_t port, uint8_t serverMode,
                          std::wstring serverIp, uint16_t serverPort, std::wstring text8,
                          uint16_t value16, std::wstring text12, std::wstring textA,
                          uint32_t value32, int domainFlag, std::wstring domainName,
                          std::wstring textB, std::wstring lastIp)
{
    return RunPrepared(*this, [&](Kz6Command& c) {
        const std::string narrowIp = Unicode2Utf8(ip);
        const std::string narrowMask = Unicode2Utf8(mask);
        const std::string narrowGateway = Unicode2Utf8(gateway);
        const std::string narrowServerIp = Unicode2Utf8(serverIp);
        const std::string narrowText8 = Unicode2Utf8(text8);
        const std::string narrowText12 = Unicode2Utf8(text12);
        const std::string narrowTextA = Unicode2Utf8(textA);
        const std::string narrowDomain = Unicode2Utf8(domainName);
        const std::string narrowTextB = Unicode2Utf8(textB);
        const std::string narrowLastIp = Unicode2Utf8(lastIp);
        return c.SetNetConfig(netMode, narrowIp.c_str(), narrowMask.c_str(),
                              narrowGateway.c_str(), port, serverMode, narrowServerIp.c_str(),
                              serverPort, narrowText8.c_str(), value16, narrowText12.c_str(),
                              narrowTextA.c_str(), value32, domainFlag, narrowDomain.c_str(),
                              narrowTextB.c_str(), narrowLastIp.c_str());
    });
}

int Kz6Func::GetNetConfig(std::wstring* ip, std::wstring* mask, std::wstring* gateway,
                          uint16_t* port, std::wstring* mac)
{
    return RunPrepared(*this, [&](Kz6Command& c) {
        uint32_t rawIp = 0;
        uint32_t rawMask = 0;
        uint32_t rawGateway = 0;
        uint16_t rawPort = 0;
        std::array<uint8_t, MacBytes> rawMac{};
        const int result = c.GetNetConfig(&rawIp, &rawMask, &rawGateway, &rawPort, rawMac.data());
        if (result != KzResult::Ok)
            return result;
        if (ip != nullptr)
            *ip = DottedText(rawIp);
        if (mask != nullptr)
            *mask = DottedText(rawMask);
        if (gateway != nullptr)
            *gateway = DottedText(rawGateway);
        if (port != nullptr)
            *port = rawPort;
        if (mac != nullptr)
            *mac = BytesToHex(rawMac.data(), static_cast<uint32_t>(rawMac.size()), L"-");
        return KzResult::Ok;
    });
}

int Kz6Func::ActivateFile(std::wstring name)
{
    return RunPrepared(*this, [&](Kz6Command& c) {
        const std::string narrow = Unicode2Utf8(name);
        return c.ActivateFile(narrow.c_str());
    });
}
