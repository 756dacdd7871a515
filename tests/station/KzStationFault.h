#pragma once
// A fault switch of the simulated station: which requests it hits and what it does to the
// station's answer. Faults are added before the call under test and hit requests in order;
// the first fault that matches a request and has hits left applies to it (only that one).
//
//   station.AddFault(KzStationFault::Refuse(20).On(0xA7, 2).Times(1));
//   station.AddFault(KzStationFault::Delay(std::chrono::milliseconds(1500)));
//
// By default a fault hits protocol-6 requests only, every one of them: each device operation
// of the client starts with a protocol-3 controller query, which should normally go through.
// OnProtocol3() and OnAnyProtocol() widen or move that.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

struct KzStationFault {
    enum class Protocol { Any, Three, Six };

    // Which requests.
    Protocol protocol = Protocol::Six;
    std::optional<uint8_t> group;  // protocol 3: the command byte
    std::optional<uint8_t> code;   // protocol 3: the sub-command byte
    int hits = -1;                 // matching requests it still hits; -1: no limit

    // What it does. Several switches may be combined (a delayed split reply, ...).
    bool silence = false;                         // never answer
    std::chrono::milliseconds delay{0};           // answer this much later
    bool split = false;                           // two TCP segments (datagrams on UDP),
    std::chrono::milliseconds splitGap{30};       //   this far apart; 0x5A only in the second
    std::chrono::milliseconds trickle{0};         // above 0: one byte at a time, this far
                                                  //   apart (one datagram per byte on UDP)
    bool wrongXor = false;                        // header check byte inverted
    bool wrongCrc = false;                        // CRC field wrong (check byte made to fit)
    bool wrongGroup = false;                      // reply group other than the request's
    std::optional<uint16_t> refuse;               // group 0xA0, code 1 with this status; the
                                                  //   command is not carried out
    bool acknowledgeOnly = false;                 // group 0xA0, code 0 in place of the reply
    size_t truncateBody = 0;                      // cut bytes off the body's end (still framed)
    size_t truncateFrame = 0;                     // cut bytes off the frame's end (loses 0x5A)
    size_t oversizeData = 0;                      // reply data padded to this many bytes
    bool close = false;                           // close the connection without answering

    static KzStationFault Silence();
    static KzStationFault Delay(std::chrono::milliseconds delay);
    static KzStationFault Split(std::chrono::milliseconds gap = std::chrono::milliseconds(30));
    static KzStationFault Trickle(std::chrono::milliseconds gap);
    static KzStationFault WrongXor();
    static KzStationFault WrongCrc();
    static KzStationFault WrongGroup();
    static KzStationFault Refuse(uint16_t status);
    static KzStationFault AcknowledgeOnly();
    static KzStationFault TruncateBody(size_t bytes);
    static KzStationFault TruncateFrame(size_t bytes);
    static KzStationFault Oversize(size_t dataBytes);
    static KzStationFault Close();

    KzStationFault& On(uint8_t group, uint8_t code);
    KzStationFault& OnGroup(uint8_t group);
    KzStationFault& OnProtocol3();
    KzStationFault& OnAnyProtocol();
    KzStationFault& Times(int count);

    bool Matches(int requestProtocol, uint8_t requestGroup, uint8_t requestCode) const;
};
