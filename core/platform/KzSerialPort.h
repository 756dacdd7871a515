#pragma once
// A serial port owned by one object: movable, not copyable, closed by its destructor, which
// puts the port's line settings back as they were found. The port is opened exclusively and
// set to raw 8N1 without flow control, so every byte passes unchanged both ways. Calls return
// 0 or a mapped error number (KzPlatformError.h), or a Result carrying one; nothing throws,
// and no call waits longer than the time-out it is given.

#include "KzPlatformResult.h"

#include <cstddef>
#include <memory>
#include <string>

struct termios;

namespace kzplatform {

class SerialPort {
public:
    SerialPort();  // closed (defined where termios is complete)
    ~SerialPort();
    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;

    // The device path for a port name: "COMn" and "\\.\COMn" (any letter case, n from 1)
    // become "/dev/ttyS<n-1>"; any other name is a path and is kept as it is.
    static std::string DevicePath(const std::string& name);

    // Opens the device for the name (DevicePath), closing a port this object held before.
    // The port is taken exclusively: a second open of a held port fails (busy). The line
    // settings are saved, then set raw: 8 data bits, no parity, one stop bit, no flow control,
    // no translation of any byte, reads that never block. The baud rate is left as found.
    int Open(const std::string& name);
    bool IsOpen() const { return m_fd >= 0; }
    // The path opened last ("" before any Open).
    const std::string& Path() const { return m_path; }

    // Restores the saved line settings, gives up the exclusive hold and closes; harmless when
    // closed. Bytes not yet read or sent are dropped by the system.
    void Close();

    // Sets input and output speed; the standard rates from 50 to 921600. Any other rate is
    // ErrorInvalidArgument and leaves the settings unchanged.
    int SetBaud(int baud);
    // The output speed the port runs at, as a rate of SetBaud's table; ErrorInvalidArgument
    // when it is none of them (e.g. the hang-up speed 0).
    Result<int> Baud() const;

    // Drops every byte received but not read and every byte written but not yet sent.
    int Purge();

    // Writes all bytes, waiting for room at most timeoutMs in total. On failure the value holds
    // the bytes written before it (ErrorTimedOut when the time ran out).
    Result<size_t> Write(const void* data, size_t size, int timeoutMs);

    // Waits at most timeoutMs for bytes to arrive, then takes what is there, at most capacity
    // bytes. Value 0 with no error: nothing arrived in time.
    Result<size_t> Read(void* buffer, size_t capacity, int timeoutMs);

    // Waits until every written byte has left the port (tcdrain).
    int Drain();

private:
    int m_fd = -1;
    std::unique_ptr<termios> m_saved;  // the line settings found at Open
    std::string m_path;
};

}  // namespace kzplatform
