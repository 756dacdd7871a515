/*
 * Turns transports and answer kinds into the short names the request log uses, and builds
 * KzStationAnswer values with one factory per kind.
 */
#include "KzStationRequest.h"

#include <utility>

const char* KzStationTransportName(KzStationTransport transport)
{
    switch (transport) {
        case KzStationTransport::Tcp:
            return "tcp";
        case KzStationTransport::Udp:
            return "udp";
        case KzStationTransport::Serial:
            return "serial";
    }
    // Reached only for a value outside the enumerators, such as one cast from an integer.
    return "?";
}

const char* KzStationAnswerKindName(KzStationAnswer::Kind kind)
{
    switch (kind) {
        case KzStationAnswer::Kind::Reply:
            return "reply";
        case KzStationAnswer::Kind::Acknowledge:
            return "acknowledge";
        case KzStationAnswer::Kind::Refuse:
            return "refuse";
        case KzStationAnswer::Kind::Nothing:
            return "nothing";
    }
    return "?";
}

KzStationAnswer KzStationAnswer::Reply(std::vector<uint8_t> bytes)
{
    KzStationAnswer answer;
    answer.kind = Kind::Reply;
    answer.data = std::move(bytes);
    return answer;
}

KzStationAnswer KzStationAnswer::Acknowledge()
{
    KzStationAnswer answer;
    answer.kind = Kind::Acknowledge;
    return answer;
}

KzStationAnswer KzStationAnswer::Refuse(uint16_t status)
{
    KzStationAnswer answer;
    answer.kind = Kind::Refuse;
    answer.status = status;
    return answer;
}

// A default-constructed answer already has kind Nothing, status 0 and no data.
KzStationAnswer KzStationAnswer::Nothing()
{
    return KzStationAnswer();
}
