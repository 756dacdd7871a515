// The remaining controller and file commands of the command object:
//   (162,99) pass-through: the caller's bytes and their XOR check byte; the reply data come
//            back as they are, the caller compares their last byte with the XOR of the others
//   (0xA2,43) by protocol 3: the controller record, answered with a protocol-6 reply
//   (161,0)  no data, reply discarded
//   (161,19) no data -> byte value, u32, u32, u32 (13 bytes, little-endian)

#include "Kz6Command.h"

#include "Kz3Packet.h"
#include "KzByteReader.h"
#include "KzFrame.h"
#include "KzLog.h"
#include "KzPeer.h"
#include "KzResult.h"

#include <array>
#include <exception>
#include <string>
#include <vector>

namespace {

constexpr uint8_t ControllerInfoSubCommand = 43;
constexpr uint32_t ControllerInfoReplyBytes = 1024;
constexpr uint32_t Read19Bytes = 13;

}  // namespace

int Kz6Command::XSerTrans(const uint8_t* data, int16_t length, uint8_t* reply, int* replyLength,
                          uint8_t* check)
{
    if (replyLength == nullptr || check == nullptr)
        return KzResult::LocalFailure;
    // The caller's length says how much its reply buffer holds.
    const int capacity = *replyLength;
    *replyLength = 0;
    if (length < 0 || static_cast<uint32_t>(length) > PassThroughBytes - 1 ||
        (data == nullptr && length > 0) || capacity < 0 || (reply == nullptr && capacity > 0))
        return KzResult::LocalFailure;
    try {
        const auto count = static_cast<uint32_t>(length);
        std::vector<uint8_t> request(PassThroughBytes, 0);
        std::copy(data, data + count, request.begin());
        request[count] = XorSum(request.data(), count);

        uint16_t received = 0;
        const int result = Exchange(GroupController, CodePassThrough, request.data(), count + 1,
                                    reply, static_cast<uint32_t>(capacity), &received);
        if (result != KzResult::Ok)
            return result;
        *replyLength = received;
        *check = received > 0 ? XorSum(reply, static_cast<uint32_t>(received - 1)) : 0;
        return KzResult::Ok;
    } catch (const std::exception& e) {
        Log(std::string("Kz6Command::XSerTrans") + ":line:" + std::to_string(__LINE__) + ": " +
            e.what());
        return PassThroughException;
    }
}

int Kz6Command::QueryControllerInfo(KZ6_SEARCHDEVICE* controller)
{
    if (peer == nullptr)
        return KzResult::NoTransport;
    if (controller == nullptr)
        return KzResult::LocalFailure;

    std::vector<uint8_t> request(ExchangeBufferSize, 0);
    uint32_t requestLength = ExchangeBufferSize;
    Kz3Packet packet;
    packet.Pack(GroupController, ControllerInfoSubCommand, request.data(), &requestLength);
    if (requestLength == 0)
        return KzResult::LocalFailure;

    std::vector<uint8_t> received(ExchangeBufferSize, 0);
    unsigned int receivedLength = ExchangeBufferSize;
    const int result = peer->Communicate(reinterpret_cast<const char*>(request.data()),
                                         static_cast<int>(requestLength),
                                         reinterpret_cast<char*>(received.data()),
                                         &receivedLength, static_cast<int>(timeout));
    if (result != KzResult::Ok)
        return result;
    if (receivedLength > KzPeer::MaxFrameBytes)
        return KzResult::ReplyTooLarge;

    std::array<uint8_t, ControllerInfoReplyBytes> data{};
    uint16_t dataLength = 0;
    const int decoded = packet.ParseReplyAs6(received.data(), static_cast<int16_t>(receivedLength),
                                             GroupController, ControllerInfoSubCommand,
                                             data.data(), ControllerInfoReplyBytes, &dataLength);
    if (decoded != KzResult::Ok)
        return decoded;
    // A record cut short gives 5101, as the protocol-6 read does; the fields that arrived are
    // filled either way, the others keep their defaults.
    return ParseControllerInfo(data.data(), dataLength, controller);
}

int Kz6Command::FileCommand0()
{
    return ExchangeDiscardReply(GroupFile, CodeFileCommand0, nullptr, 0);
}

int Kz6Command::FileRead19(uint8_t* value, uint32_t* value1, uint32_t* value2, uint32_t* value3)
{
    if (value == nullptr || value1 == nullptr || value2 == nullptr || value3 == nullptr)
        return KzResult::LocalFailure;
    std::array<uint8_t, DiscardBufferSize> reply{};
    uint16_t replyLength = 0;
    const int result = Exchange(GroupFile, CodeFileRead19, nullptr, 0, reply.data(),
                                static_cast<uint32_t>(reply.size()), &replyLength);
    if (result != KzResult::Ok)
        return result;
    const KzByteReader reader(reply.data(), replyLength);
    if (!reader.Holds(0, Read19Bytes))
        return KzResult::RecordTooShort;
    reader.ReadU8(0, *value);
    reader.ReadU32Le(1, *value1);
    reader.ReadU32Le(5, *value2);
    reader.ReadU32Le(9, *value3);
    return KzResult::Ok;
}
