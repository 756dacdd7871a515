#pragma once
// A bounded, read-only view of received bytes with little-endian readers. Every read names
// its offset and refuses (returns false, leaves the out-value as it was) when the field does
// not lie whole inside the view, so a decoder never reads past the data that arrived.
//
//   KzByteReader reader(data, length);
//   uint16_t port = 0;
//   if (!reader.ReadU16Le(18, port)) return KzResult::RecordTooShort;

#include <cstddef>
#include <cstdint>
#include <cstring>

class KzByteReader {
public:
    KzByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(data != nullptr ? size : 0) {}

    size_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_data; }

    // True when count bytes from offset lie inside the view (no overflow for huge values).
    bool Holds(size_t offset, size_t count) const
    {
        return offset <= m_size && count <= m_size - offset;
    }

    bool ReadU8(size_t offset, uint8_t& out) const
    {
        if (!Holds(offset, 1))
            return false;
        out = m_data[offset];
        return true;
    }

    bool ReadU16Le(size_t offset, uint16_t& out) const
    {
        if (!Holds(offset, 2))
            return false;
        out = static_cast<uint16_t>(m_data[offset] | (m_data[offset + 1] << 8));
        return true;
    }

    bool ReadU32Le(size_t offset, uint32_t& out) const
    {
        if (!Holds(offset, 4))
            return false;
        uint32_t value = 0;
        for (size_t i = 4; i-- > 0;)
            value = (value << 8) | m_data[offset + i];
        out = value;
        return true;
    }

    bool ReadU64Le(size_t offset, uint64_t& out) const
    {
        if (!Holds(offset, 8))
            return false;
        uint64_t value = 0;
        for (size_t i = 8; i-- > 0;)
            value = (value << 8) | m_data[offset + i];
        out = value;
        return true;
    }

    // An IEEE 754 double stored as its 8 bytes, least significant first.
    bool ReadDoubleLe(size_t offset, double& out) const
    {
        uint64_t bits = 0;
        if (!ReadU64Le(offset, bits))
            return false;
        static_assert(sizeof(double) == sizeof(uint64_t), "double is 64 bits");
        std::memcpy(&out, &bits, sizeof out);
        return true;
    }

    // count bytes from offset, unchanged, to out.
    bool ReadBytes(size_t offset, void* out, size_t count) const
    {
        if (!Holds(offset, count))
            return false;
        if (count > 0)
            std::memcpy(out, m_data + offset, count);
        return true;
    }

    // The bytes of one array-like field (std::array of bytes or chars).
    template <typename Array>
    bool ReadArray(size_t offset, Array& out) const
    {
        return ReadBytes(offset, out.data(), out.size());
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};
