#pragma once
// A file descriptor owned by one object: movable, not copyable, closed by its destructor.
// The station's sockets, its wake-up descriptor and (later) a pseudo-terminal master use it.

#include <utility>

#include <unistd.h>

class KzStationFd {
public:
    KzStationFd() = default;
    explicit KzStationFd(int fd) : m_fd(fd) {}
    ~KzStationFd() { Reset(); }

    KzStationFd(KzStationFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    KzStationFd& operator=(KzStationFd&& other) noexcept
    {
        if (this != &other) {
            Reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    KzStationFd(const KzStationFd&) = delete;
    KzStationFd& operator=(const KzStationFd&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};
