// The Modbus-RTU operations of the sensor object: one "write multiple registers" (0x10) request
// to slave 0xFF on the serial line, the answer read until the line has been silent for one
// second, and the answer checked to be the standard echo.
//
// Request: FF 10 <start register, 2 BE> <count n, 2 BE> <2n> <n registers, 2 BE each>
//          <CRC-16/MODBUS of everything before it, low byte first>      (9 + 2n bytes)
// Echo:    <any slave> 10 <start register> <count n> <CRC of the first 6 bytes>  (8 bytes)

#include "KzSensor.h"

#include "KzFrame.h"
#include "KzRs232Peer.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr uint8_t SlaveAll = 0xFF;
constexpr uint8_t FunctionWriteRegisters = 0x10;
constexpr size_t MaxRegisters = 127;  // the byte count 2n must fit its byte
constexpr size_t EchoBytes = 8;
constexpr uint32_t ReplyCapacity = 65536;
constexpr int SilenceSeconds = 1;

constexpr uint16_t RegisterTypes = 1;
constexpr uint16_t RegisterId = 2;
constexpr uint16_t RegisterProtocol = 3;
constexpr uint16_t RegisterTransmittance = 4;
constexpr uint16_t RegisterNone = 0;

std::vector<uint8_t> BuildRequest(uint16_t start, const std::vector<uint16_t>& registers)
{
    std::vector<uint8_t> frame;
    frame.reserve(9 + 2 * registers.size());
    frame.push_back(SlaveAll);
    frame.push_back(FunctionWriteRegisters);
    frame.push_back(static_cast<uint8_t>(start >> 8));
    frame.push_back(static_cast<uint8_t>(start & 0xFF));
    frame.push_back(static_cast<uint8_t>(registers.size() >> 8));
    frame.push_back(static_cast<uint8_t>(registers.size() & 0xFF));
    frame.push_back(static_cast<uint8_t>((2 * registers.size()) & 0xFF));
    for (const uint16_t value : registers) {
        frame.push_back(static_cast<uint8_t>(value >> 8));
        frame.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    const uint16_t crc = Crc16Modbus(frame.data(), static_cast<uint32_t>(frame.size()));
    frame.push_back(static_cast<uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<uint8_t>(crc >> 8));
    return frame;
}

// The answer must be the echo of the request: at least 8 bytes, the CRC of all but the last
// two bytes stored at bytes 6-7, function 0x10, the request's start register and count. The
// answering slave's address is not checked.
bool IsEcho(const std::vector<uint8_t>& request, const uint8_t* reply, size_t length)
{
    if (length < EchoBytes)
        return false;
    const uint16_t crc = Crc16Modbus(reply, static_cast<uint32_t>(length - 2));
    const uint16_t stored = static_cast<uint16_t>(reply[6] | (reply[7] << 8));
    return crc == stored && reply[1] == FunctionWriteRegisters && reply[2] == request[2] &&
           reply[3] == request[3] && reply[4] == request[4] && reply[5] == request[5];
}

// transmittance x 1000 in single precision, truncated toward zero, its low 16 bits. A product
// that is not a number or lies outside the 32-bit range is sent as 0.
uint16_t TransmittanceRegister(float transmittance)
{
    const float product = transmittance * 1000.0f;
    if (!std::isfinite(product) || product >= 2147483648.0f || product < -2147483648.0f)
        return 0;
    const auto value = static_cast<int32_t>(product);
    return static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFF);
}

}  // namespace

int KzSensor::WriteRegisters(const char* name, uint16_t start,
                             const std::vector<uint16_t>& registers)
{
    OperationOptions options;
    options.keyed = false;
    return RunOperation(name, options, [&](KzPeer& peer, Kz6Func&) {
        // Only the serial transport reads until the line falls silent; no other can carry
        // these frames.
        auto* serial = dynamic_cast<KzRs232Peer*>(&peer);
        if (serial == nullptr)
            return KzResult::NoTransport;
        const std::vector<uint8_t> request = BuildRequest(start, registers);
        std::vector<uint8_t> reply(ReplyCapacity, 0);
        unsigned int replyLength = ReplyCapacity;
        const int result = serial->ReadUntilIdle(
            reinterpret_cast<const char*>(request.data()), static_cast<int>(request.size()),
            reinterpret_cast<char*>(reply.data()), &replyLength, SilenceSeconds);
        if (result != KzResult::Ok)
            return result;
        const size_t received = replyLength < ReplyCapacity ? replyLength : ReplyCapacity;
        return IsEcho(request, reply.data(), received) ? KzResult::Ok : KzResult::LocalFailure;
    });
}

int KzSensor::SetId(int address, int baudrate)
{
    const auto baud = static_cast<uint32_t>(baudrate);
    return WriteRegisters("KzSensor::SetId", RegisterId,
                          {static_cast<uint16_t>(address & 0xFFFF),
                           static_cast<uint16_t>(baud >> 16),
                           static_cast<uint16_t>(baud & 0xFFFF)});
}

int KzSensor::SetProtocol(int protocol)
{
    return WriteRegisters("KzSensor::SetProtocol", RegisterProtocol,
                          {static_cast<uint16_t>(protocol & 0xFFFF)});
}

int KzSensor::SetSensorType(const std::vector<uint16_t>& types)
{
    // More codes than the byte count can describe: refused, nothing sent.
    if (types.size() > MaxRegisters)
        return KzResult::LocalFailure;
    return WriteRegisters("KzSensor::SetSensorType", RegisterTypes, types);
}

int KzSensor::IMediate()
{
    return WriteRegisters("KzSensor::IMediate", RegisterNone, {});
}

int KzSensor::SetLightTransmittance(float transmittance)
{
    return WriteRegisters("KzSensor::SetLightTransmittance", RegisterTransmittance,
                          {TransmittanceRegister(transmittance)});
}
