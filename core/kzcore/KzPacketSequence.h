#pragma once
// The sequence number both device protocols write into their request headers: 2, 4, ...,
// 32766, then 2 again. Taking a number and advancing the counter is one atomic step, so
// requests packed on several threads at once never share a number. Each protocol keeps a
// process-wide counter of its own (Kz6Packet and Kz3Packet).

#include <atomic>
#include <cstdint>

class KzPacketSequence {
public:
    static constexpr uint16_t First = 2;
    static constexpr uint16_t Step = 2;
    static constexpr uint16_t Limit = 32767;  // a value this high or higher starts again at First

    // The current number; the counter moves on to the next.
    uint16_t Take();

private:
    std::atomic<uint16_t> m_next{First};
};
