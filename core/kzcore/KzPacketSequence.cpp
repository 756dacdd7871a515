/*
 * Hands out the next sequence number with a compare-and-swap loop that retries whenever another
 * thread moved the counter first.
 */
#include "KzPacketSequence.h"

uint16_t KzPacketSequence::Take()
{
    uint16_t current = m_next.load(std::memory_order_relaxed);
    uint16_t next = 0;
    do {
        // Counting in unsigned avoids 16-bit wrap: 32766 gives 32768, at or over Limit, so next
        // becomes 2.
        const unsigned advanced = unsigned(current) + Step;
        next = advanced >= Limit ? First : static_cast<uint16_t>(advanced);
    } while (!m_next.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return current;
}
