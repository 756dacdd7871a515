/*
 * Simulates the Wi-Fi module on two paths that share its state in KzStationWifiModuleState.
 * AnswerAt takes UDP datagrams: "AT+" text goes to Command, and while an upgrade is announced any
 * other unframed datagram goes to UpgradePacket, which appends to the image in order. The calls
 * must come in the order AT+UPGRADE, then the packets, then AT+ENUPGRADE, which installs the image
 * only once it is complete. On the protocol-6 side, Info and Activate answer groups 244, and group
 * 245 borrows the file-write handlers already in the table.
 */
#include "KzStationWifiModule.h"

#include "KzStationFiles.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace KzStationWifiModule {

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t FrameOpen = 0xA5;
constexpr size_t UpgradeHead = 11;
const std::string Prefix = "AT+";
const std::string Ok = "OK";
const std::string Error = "ERROR";
const std::string ModuleFirmware = "W001";

std::vector<std::string> Split(const std::string& text, char separator)
{
    // Starting with one empty part means empty text gives one empty field and every separator
    // opens a new one, so "a,,b" gives three fields and "x," gives "x" and "".
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    return parts;
}

// A whole decimal number (an optional sign and digits).
std::optional<int> Number(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // A non-null end that is not at the terminator means trailing text such as "12a" follows the
    // digits, so the number is rejected rather than cut short.
    if (end == nullptr || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

std::string Join(const std::vector<std::string>& fields)
{
    std::string text;
    for (size_t i = 0; i < fields.size(); ++i)
        text += (i > 0 ? "," : "") + fields[i];
    return text;
}

std::vector<std::string> ApFields(const KzStationWifiModuleState::Settings& s)
{
    return {s.apSsid, s.apPassword, std::to_string(s.apSecurity), std::to_string(s.apChannel),
            s.apIp, std::to_string(s.socketPort)};
}

std::vector<std::string> StationFields(const KzStationWifiModuleState::Settings& s)
{
    return {s.staSsid, s.staPassword, s.dhcp ? std::string("dhcp") : s.staIp,
            std::to_string(s.socketPort)};
}

std::string ParameterAnswer(const KzStationWifiModuleState& module)
{
    // A text set by the test replaces the built answer whole.
    if (module.parameterAnswer)
        return *module.parameterAnswer;
    const KzStationWifiModuleState::Settings& s = module.settings;
    std::vector<std::string> fields{std::to_string(s.mode)};
    // Mode 3 lists the access-point fields before the station fields, and mode 1 lists only the
    // station ones, e.g. "1,net,pw,dhcp,8899" with DHCP on; any other mode gives the number alone.
    if (s.mode == 2 || s.mode == 3) {
        const std::vector<std::string> ap = ApFields(s);
        fields.insert(fields.end(), ap.begin(), ap.end());
    }
    if (s.mode == 1 || s.mode == 3) {
        const std::vector<std::string> station = StationFields(s);
        fields.insert(fields.end(), station.begin(), station.end());
    }
    return Join(fields);
}

// A setting command's answer: "OK" when it was carried out.
std::string Setting(bool done)
{
    return done ? Ok : Error;
}

std::string Command(const std::string& name, const std::string& argument,
                    KzStationWifiModuleState& module)
{
    KzStationWifiModuleState::Settings& s = module.settings;
    // Split once for every command; commands that take a single value use argument whole.
    const std::vector<std::string> args = Split(argument, ',');
    if (name == "AP") {
        if (args.size() != 4)
            return Error;
        // Both numbers must parse before any field is written, so an ERROR leaves the settings as
        // they were.
        const auto security = Number(args[1]);
        const auto channel = Number(args[3]);
        if (!security || !channel)
            return Error;
        s.apSsid = args[0];
        s.apSecurity = *security;
        s.apPassword = args[2];
        s.apChannel = *channel;
        return Ok;
    }
    if (name == "AP_IP") {
        // Stored even when empty, in which case the answer is ERROR.
        s.apIp = argument;
        return Setting(!argument.empty());
    }
    if (name == "SOCKET") {
        // The middle two fields are not checked; only the kind and the port count.
        if (args.size() != 4 || args[0] != "TCPS")
            return Error;
        const auto port = Number(args[3]);
        if (!port)
            return Error;
        s.socketPort = *port;
        return Ok;
    }
    if (name == "STA") {
        if (args.size() != 2)
            return Error;
        s.staSsid = args[0];
        s.staPassword = args[1];
        return Ok;
    }
    if (name == "DHCP") {
        // Only the exact word "dhcp" turns DHCP on; otherwise three fields set a static address.
        // The gateway and mask are kept but CHECKPAR does not report them.
        if (argument == "dhcp") {
            s.dhcp = true;
            return Ok;
        }
        if (args.size() != 3)
            return Error;
        s.dhcp = false;
        s.staIp = args[0];
        s.staGateway = args[1];
        s.staMask = args[2];
        return Ok;
    }
    if (name == "WMODE") {
        const auto mode = Number(argument);
        if (!mode || *mode < 1 || *mode > 3)
            return Error;
        s.mode = *mode;
        return Ok;
    }
    if (name == "UART") {
        const auto value = Number(argument);
        if (!value)
            return Error;
        s.uart = *value;
        return Ok;
    }
    if (name == "RESTORE") {
        // Every setting returns to the factory copy, and the restore is counted.
        s = module.factory;
        ++module.restores;
        return Ok;
    }
    if (name == "RST") {
        ++module.restarts;
        return Ok;
    }
    if (name == "UPGRADE") {
        const auto size = Number(argument);
        if (!size || *size <= 0)
            return Error;
        // Announcing an upgrade drops any partial image and resets the packet count; from here
        // AnswerAt routes non-AT datagrams to UpgradePacket.
        module.upgradeSize = static_cast<uint32_t>(*size);
        module.upgradeImage.clear();
        module.upgradePackets = 0;
        return Ok;
    }
    if (name == "ENUPGRADE") {
        // Installs only a complete announced image; resetting upgradeSize ends upgrade mode.
        if (!module.upgradeSize || module.upgradeImage.size() != *module.upgradeSize)
            return Error;
        module.firmware = module.upgradeImage;
        module.upgradeSize.reset();
        return Ok;
    }
    if (name == "CHECKPAR")
        return ParameterAnswer(module);
    if (name == "CHECKVER") {
        if (module.versionAnswer)
            return *module.versionAnswer;
        return Join({module.version, module.model, module.buildDate, module.buildTime});
    }
    return Error;
}

uint32_t ReadLe(const Bytes& bytes, size_t offset, size_t width)
{
    uint32_t value = 0;
    // Little-endian, read from the highest byte down: bytes 0x10, 0x02 give 0x0210, 528.
    for (size_t i = width; i-- > 0;)
        value = (value << 8) | bytes[offset + i];
    return value;
}

// One packet of the announced image; an out-of-order or oversized one ends the upgrade.
std::string UpgradePacket(const Bytes& packet, KzStationWifiModuleState& module)
{
    // Clearing the announcement ends upgrade mode, so later unframed datagrams are no longer taken
    // by the module.
    const auto refuse = [&module] {
        module.upgradeSize.reset();
        module.upgradeImage.clear();
        return Error;
    };
    if (packet.size() < UpgradeHead)
        return refuse();
    const bool last = packet[0] == 1;
    const uint32_t length = ReadLe(packet, 1, 2);
    const uint32_t offset = ReadLe(packet, 3, 4);
    // Logged before any check, so refused packets also appear in received.
    module.received.push_back("<data " + std::to_string(offset) + " " + std::to_string(length) +
                              ">");
    const bool zeros = std::all_of(packet.begin() + 7, packet.begin() + 11,
                                   [](uint8_t b) { return b == 0; });
    // Set here, since AnswerAt calls this only while an upgrade is announced.
    const uint32_t size = *module.upgradeSize;
    // The offset must equal the bytes already held, so size - offset cannot wrap; size 100, 60
    // held, a 50-byte packet at 60 gives 50 > 40 and is refused.
    if (!zeros || packet.size() - UpgradeHead != length || offset != module.upgradeImage.size() ||
        length > size - offset)
        return refuse();
    module.upgradeImage.insert(module.upgradeImage.end(),
                               packet.begin() + static_cast<long>(UpgradeHead), packet.end());
    // The last flag must be set on exactly the packet that completes the image: for size 100, two
    // 50-byte packets carry flags 0 then 1.
    if (last != (module.upgradeImage.size() == size))
        return refuse();
    return Ok;
}

KzStationAnswer Info(KzStationContext& context)
{
    const KzStationWifiModuleState& module = context.state.wifiModule;
    Bytes reply;
    // Each text is cut or zero-padded to its width, giving 4 + 8 + 19 = 31 bytes before the
    // infoReplyBytes cut.
    const auto append = [&reply](const std::string& text, size_t width) {
        for (size_t i = 0; i < width; ++i)
            reply.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
    };
    append(module.firmwareCode, 4);
    append(module.firmwareVersion, 8);
    append(module.modifyTime, 19);
    reply.resize(std::min(reply.size(), module.infoReplyBytes));
    return KzStationAnswer::Reply(reply);
}

KzStationAnswer Activate(KzStationContext& context)
{
    const Bytes& data = context.request.data;
    KzStationState& state = context.state;
    const std::string name(data.begin(), data.end());
    // The data must be exactly "W001" and a file of that name must already be stored, as the
    // aliased write commands leave it.
    if (name != ModuleFirmware || state.files.count(name) == 0)
        return KzStationAnswer::Refuse(state.statusBadData);
    // Checked after the name, so a wrong name still gets statusBadData.
    if (state.wifiModule.refuseActivation)
        return KzStationAnswer::Refuse(*state.wifiModule.refuseActivation);
    state.wifiModule.activated.push_back(name);
    return KzStationAnswer::Acknowledge();
}

}  // namespace

std::optional<Bytes> AnswerAt(const Bytes& datagram, KzStationWifiModuleState& module)
{
    // A datagram opening with 0xA5 is a protocol frame for the station, even during an upgrade.
    if (datagram.empty() || datagram[0] == FrameOpen)
        return std::nullopt;
    const std::string text(datagram.begin(), datagram.end());
    const bool command = text.compare(0, Prefix.size(), Prefix) == 0;
    if (!command && !module.upgradeSize)
        return std::nullopt;

    std::string answer;
    if (command) {
        module.received.push_back(text);
        const std::string body = text.substr(Prefix.size());
        const size_t equals = body.find('=');
        const std::string name = body.substr(0, equals);
        const std::string argument = equals == std::string::npos ? std::string()
                                                                 : body.substr(equals + 1);
        // A listed name answers ERROR without running the command, so nothing changes.
        const bool refused = std::find(module.refused.begin(), module.refused.end(), name) !=
                             module.refused.end();
        answer = refused ? Error : Command(name, argument, module);
    } else {
        // A negative limit means never silent. Silent packets are still counted but not added to
        // the image; with a limit of 2, the third packet and every later one get no answer.
        const bool silent =
            module.silentAfterPackets >= 0 && module.upgradePackets >= module.silentAfterPackets;
        ++module.upgradePackets;
        if (silent)
            return Bytes();
        answer = UpgradePacket(datagram, module);
    }
    // With answers off the command still takes effect; the empty result keeps the module silent.
    if (!module.answers)
        return Bytes();
    answer += module.lineEnd;
    return Bytes(answer.begin(), answer.end());
}

void AddWifiModuleCommands(KzStationHandlerTable& table)
{
    table[{GroupModule, CodeInfo}] = Info;
    table[{GroupModule, CodeActivate}] = Activate;
    // The module's firmware file travels in the records of the controller's own files.
    const auto alias = [&table](uint8_t code, uint8_t fileCode) {
        // The handler is copied as it stands when this runs, so group 245 stays unset unless the
        // group-161 commands are already registered.
        const auto found = table.find({KzStationFiles::GroupFile, fileCode});
        if (found != table.end())
            table[{GroupModuleFile, code}] = found->second;
    };
    alias(KzStationFiles::CodeWriteBegin, KzStationFiles::CodeWriteBegin);
    alias(KzStationFiles::CodeWriteChunk, KzStationFiles::CodeWriteChunk);
}

}  // namespace KzStationWifiModule
