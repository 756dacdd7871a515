/*
 * Runs controller commands for a peer. Each command method builds a fresh Kz6Command with
 * commandTimeout, prepares it through PrepareCommand and only then forwards the call, returning
 * the first failure. PrepareCommand asks the controller through Kz3Query, then passes the answer,
 * a barcode flag and a destination address chosen by peer type, and the stored barcode, password
 * and digest choice to Configure. SearchWifiController skips preparation and uses
 * DefaultCommandTimeout.
 */
#include "Kz6Func.h"

#include "Kz3Query.h"
#include "Kz6Command.h"
#include "KzPeer.h"
#include "KzResult.h"

namespace {

// Start value of the destination and the controller word, kept unless the peer is serial or the
// query replaces it.
constexpr uint16_t AnyAddress = 0xFFFE;

}  // namespace

Kz6Func::Kz6Func(KzPeer* peer_) : peer(peer_) {}

Kz6Func::~Kz6Func() = default;

int Kz6Func::PrepareCommand(Kz6Command& command)
{
    uint8_t controllerByte = 0;
    uint16_t controllerWord = AnyAddress;
    uint8_t controllerFlag = 0;
    uint8_t useBarcode = 0;
    uint16_t dstAddr = AnyAddress;

    if (peer != nullptr) {
        switch (peer->GetPeerType()) {
        case KzPeer::Broadcast:
            // Barcode addressing is used only on broadcast peers and only with a non-empty
            // barcode.
            useBarcode = barcode.empty() ? 0 : 1;
            break;
        case KzPeer::Serial:
            // A serial peer addresses the screen by its number.
            dstAddr = screenNo;
            break;
        default:  // TCP and UDP keep the start values
            break;
        }
    }

    Kz3Query query(peer);
    query.timeout = queryTimeout;
    uint8_t kind = 0;  // delivered, not used
    // A failed query returns before Configure, so the callers send no command.
    const int result = query.Query(&kind, &controllerByte, &controllerWord, &controllerFlag);
    if (result != KzResult::Ok)
        return result;
    return command.Configure(controllerByte, controllerWord, controllerFlag, useBarcode, dstAddr,
                             barcode, password, useDigest ? 1 : 0);
}

int Kz6Func::SetSensorPara(uint8_t address, uint32_t baudRate)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.SetSensorPara(address, baudRate);
}

int Kz6Func::SetSensorProtocol(uint16_t protocol)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.SetSensorProtocol(protocol);
}

int Kz6Func::SetSensorTiming(bool enable, uint32_t value)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.SetSensorTiming(enable, value);
}

int Kz6Func::ReadSensorData(void* reply, uint32_t replyCapacity, uint16_t* replyLength)
{
    Kz6Command command(peer, commandTimeout);
    const int prepared = PrepareCommand(command);
    if (prepared != KzResult::Ok)
        return prepared;
    return command.ReadSensorData(reply, replyCapacity, replyLength);
}

int Kz6Func::SearchWifiController(KzBroadcastPeer* broadcast,
                                  std::vector<KZ6_SEARCHDEVICE>* list, uint32_t windowMs)
{
    Kz6Command command(peer, DefaultCommandTimeout);
    return command.SearchControllers(broadcast, list, windowMs);
}
