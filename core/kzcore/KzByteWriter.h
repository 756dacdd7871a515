#pragma once
// A bounded little-endian writer over a request buffer: every put names its offset and
// refuses (returns false, writes nothing) when the field does not lie whole inside the buffer,
// so a request builder never writes past its buffer. The counterpart of KzByteReader.
//
//   std::array<uint8_t, 20> data{};
//   KzByteWriter writer(data.data(), data.size());
//   writer.PutU16Le(0, a);

#include <cstddef>
#include <cstdint>
#include <cstring>

class KzByteWriter {
public:
    KzByteWriter(uint8_t* data, size_t size) : m_data(data), m_size(data != nullptr ? size : 0) {}

    size_t Size() const { return m_size; }

    bool Holds(size_t offset, size_t count) const
    {
        return offset <= m_size && count <= m_size - offset;
    }

    bool PutU8(size_t offset, uint8_t value)
    {
        if (!Holds(offset, 1))
            return false;
        m_data[offset] = value;
        return true;
    }

    bool PutU16Le(size_t offset, uint16_t value)
    {
        if (!Holds(offset, 2))
            return false;
        m_data[offset] = static_cast<uint8_t>(value & 0xFF);
        m_data[offset + 1] = static_cast<uint8_t>(value >> 8);
        return true;
    }

    bool PutU32Le(size_t offset, uint32_t value)
    {
        if (!Holds(offset, 4))
            return false;
        for (size_t i = 0; i < 4; ++i)
            m_data[offset + i] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
        return true;
    }

    // count bytes from source, unchanged.
    bool PutBytes(size_t offset, const void* source, size_t count)
    {
        if (!Holds(offset, count))
            return false;
        if (count > 0)
            std::memcpy(m_data + offset, source, count);
        return true;
    }

private:
    uint8_t* m_data;
    size_t m_size;
};
