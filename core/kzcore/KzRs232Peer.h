#pragma once
// The serial transport: one request frame written to a serial port, the reply read until the
// frame's closing byte 0x5A arrives (Communicate), or until the line falls silent for the
// time-out (ReadUntilIdle, for Modbus-RTU replies, which have no closing byte). The port is
// opened exclusively and set raw (8N1, no flow control, no byte translated), so every byte,
// 0x0A, 0x0D, 0x11 and 0x13 included, passes unchanged both ways. "COMn" and "\\.\COMn" name
// /dev/ttyS<n-1>; any other name is a device path.
//
// Each exchange starts by dropping whatever the port still holds in either direction, so bytes
// left from an earlier exchange never reach the next reply. Every read asks for at most
// m_readChunk bytes and never for more than the room left in the reply buffer. A framed
// exchange lasts at most its time-out from the moment the request is written; the read until
// the line falls silent, whose silence wait starts again with every byte, lasts at most the
// time-out plus the time a frame as large as the reply buffer (at most 32767 bytes) needs on
// the line at the port's baud rate (10 bits per byte).

#include "KzPeer.h"
#include "KzSerialPort.h"

#include <cstdint>
#include <string>

class KzRs232Peer : public KzPeer {
public:
    static constexpr uint32_t DefaultReadChunk = 256;
    static constexpr uint8_t Synchronous = 1;  // m_mode: 1 synchronous, any other overlapped

    // Read chunk 256, synchronous mode, port closed.
    KzRs232Peer();
    KzRs232Peer(uint32_t readChunk, uint8_t mode);
    // Drops what the port still holds in both directions and closes it.
    ~KzRs232Peer() override;

    // Opens the port by name (exclusively); true on success.
    bool Open(const wchar_t* name);
    // Baud rate, 8 data bits, no parity, one stop bit; true on success.
    bool SetBaud(uint32_t baud);
    // The port's time-outs: a write may take seconds plus a little per byte. True when the
    // port is open.
    bool SetTimeouts(uint32_t seconds);
    // As the destructor; the port may be opened again.
    void Close();

    // Writes the request, then reads until a read brings 0x5A; the reply ends at the first
    // 0x5A of that read. The whole read lasts at most timeout seconds. 0, or 8024 when no 0x5A
    // came in time, a read failed or the buffer filled up first; in overlapped mode a failed
    // write gives its error number.
    int Communicate(const char* request, int requestLen, char* reply, unsigned int* replyLen,
                    int timeout) override;
    int GetPeerType() override { return Serial; }
    // Writes the request, then reads until no byte arrives for timeout seconds (or the buffer
    // is full, or the whole read's bound is reached). 0 when any byte came (*replyLen bytes),
    // -1 when none, or the error number of a failed write.
    virtual int ReadUntilIdle(const char* request, int requestLen, char* reply,
                              unsigned int* replyLen, int timeout);

    // For tests only: the length of one second of the time-outs, 1000 ms by default.
    void SetSecondMsForTests(int milliseconds);

    uint32_t m_readChunk = DefaultReadChunk;  // bytes asked for by each read
    uint8_t m_mode = Synchronous;             // 1 synchronous; else overlapped
    std::wstring m_portName;                  // the name last given to Open

private:
    // Drops the port's buffers and writes the request within the write time-out.
    int PurgeAndWrite(const char* request, int requestLen, int timeout);
    int ScaledMs(int64_t seconds) const;
    // The milliseconds bytes need on the line at the port's baud rate, rounded up; 0 when the
    // rate is not one of the standard ones.
    int64_t LineMs(size_t bytes) const;
    size_t Chunk() const;

    kzplatform::SerialPort m_handle;  // the open port; closed when none
    int64_t m_writeSeconds = -1;      // SetTimeouts; -1: the exchange's time-out
    int m_secondMs = 1000;
};
