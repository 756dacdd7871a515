// The Wi-Fi settings record commands of the command object (group 243): write the record (2),
// the two commands without data (3, 4) and read the record (5).

#include "Kz6Command.h"

#include "KzResult.h"

int Kz6Command::SetWifiConfig(const uint8_t* record, uint32_t length)
{
    if (record == nullptr && length > 0)
        return KzResult::LocalFailure;
    return ExchangeDiscardReply(GroupWifi, CodeSetWifiConfig, record, length);
}

int Kz6Command::WifiCommand3()
{
    return ExchangeDiscardReply(GroupWifi, CodeWifiCommand3, nullptr, 0);
}

int Kz6Command::WifiCommand4()
{
    return ExchangeDiscardReply(GroupWifi, CodeWifiCommand4, nullptr, 0);
}

int Kz6Command::GetWifiConfig(uint8_t* reply, uint32_t replyCapacity, uint16_t* replyLength)
{
    return Exchange(GroupWifi, CodeGetWifiConfig, nullptr, 0, reply, replyCapacity, replyLength);
}
