#pragma once
// A transport in front of another that notes, for every request, the time-out in whole seconds
// that the command layers hand over, as "group,code:seconds" ("p3 group,code:seconds" for a
// protocol-3 request, as the simulated station decodes it). The other transport does the
// exchange. The facade tests compare these notes with the time-out each request must get; the
// transports' own tests show how long a time-out of so many seconds lasts.

#include "KzPeer.h"
#include "KzStationProtocol.h"
#include "KzStationRequest.h"

#include <cstdint>
#include <string>
#include <vector>

class KzTimeoutLog : public KzPeer {
public:
    explicit KzTimeoutLog(KzPeer& transport) : m_transport(transport) {}

    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int timeout) override
    {
        KzStationRequest decoded;
        std::vector<uint8_t> scrambled;
        KzStationProtocol::DecodeRequest(std::vector<uint8_t>(request, request + requestLen),
                                         decoded, scrambled);
        entries.push_back(std::string(decoded.protocol == 3 ? "p3 " : "") +
                          std::to_string(decoded.group) + "," + std::to_string(decoded.code) +
                          ":" + std::to_string(timeout));
        return m_transport.Communicate(request, requestLen, reply, replyLen, timeout);
    }
    int GetPeerType() override { return m_transport.GetPeerType(); }

    std::vector<std::string> entries;

private:
    KzPeer& m_transport;
};
