/*
 * Builds and filters the station's fault switches. Each factory starts from a default fault, which
 * hits every protocol-6 request with no limit, and sets one action. The chainable On, OnGroup,
 * OnProtocol3, OnAnyProtocol and Times narrow or widen it by returning *this. Matches tests a
 * request against these filters; it is const and does not change hits.
 */
#include "KzStationFault.h"

KzStationFault KzStationFault::Silence()
{
    KzStationFault fault;
    fault.silence = true;
    return fault;
}

KzStationFault KzStationFault::Delay(std::chrono::milliseconds delay)
{
    KzStationFault fault;
    fault.delay = delay;
    return fault;
}

KzStationFault KzStationFault::Split(std::chrono::milliseconds gap)
{
    KzStationFault fault;
    fault.split = true;
    fault.splitGap = gap;
    return fault;
}

KzStationFault KzStationFault::Trickle(std::chrono::milliseconds gap)
{
    KzStationFault fault;
    fault.trickle = gap;
    return fault;
}

KzStationFault KzStationFault::WrongXor()
{
    KzStationFault fault;
    fault.wrongXor = true;
    return fault;
}

KzStationFault KzStationFault::WrongCrc()
{
    KzStationFault fault;
    fault.wrongCrc = true;
    return fault;
}

KzStationFault KzStationFault::WrongGroup()
{
    KzStationFault fault;
    fault.wrongGroup = true;
    return fault;
}

KzStationFault KzStationFault::Refuse(uint16_t status)
{
    KzStationFault fault;
    fault.refuse = status;
    return fault;
}

KzStationFault KzStationFault::AcknowledgeOnly()
{
    KzStationFault fault;
    fault.acknowledgeOnly = true;
    return fault;
}

KzStationFault KzStationFault::TruncateBody(size_t bytes)
{
    KzStationFault fault;
    fault.truncateBody = bytes;
    return fault;
}

KzStationFault KzStationFault::TruncateFrame(size_t bytes)
{
    KzStationFault fault;
    fault.truncateFrame = bytes;
    return fault;
}

KzStationFault KzStationFault::Oversize(size_t dataBytes)
{
    KzStationFault fault;
    fault.oversizeData = dataBytes;
    return fault;
}

KzStationFault KzStationFault::Close()
{
    KzStationFault fault;
    fault.close = true;
    return fault;
}

KzStationFault& KzStationFault::On(uint8_t requestGroup, uint8_t requestCode)
{
    group = requestGroup;
    code = requestCode;
    return *this;
}

KzStationFault& KzStationFault::OnGroup(uint8_t requestGroup)
{
    group = requestGroup;
    // Clearing code matters after an earlier On: without it the old code would still narrow the
    // match.
    code.reset();
    return *this;
}

KzStationFault& KzStationFault::OnProtocol3()
{
    protocol = Protocol::Three;
    return *this;
}

KzStationFault& KzStationFault::OnAnyProtocol()
{
    protocol = Protocol::Any;
    return *this;
}

KzStationFault& KzStationFault::Times(int count)
{
    // Zero stops every match; any negative count, like the default -1, passes the hits test in
    // Matches.
    hits = count;
    return *this;
}

bool KzStationFault::Matches(int requestProtocol, uint8_t requestGroup, uint8_t requestCode) const
{
    // Example: Refuse(20).On(0xA7, 2) matches protocol 6, group 0xA7, code 2; the same group and
    // code sent by protocol 3 fails the Six test. Any skips both protocol tests.
    if (hits == 0)
        return false;
    if (protocol == Protocol::Three && requestProtocol != 3)
        return false;
    if (protocol == Protocol::Six && requestProtocol != 6)
        return false;
    if (group && *group != requestGroup)
        return false;
    if (code && *code != requestCode)
        return false;
    return true;
}
