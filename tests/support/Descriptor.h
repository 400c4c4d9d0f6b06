#pragma once

#include <unistd.h>
#include <utility>

// Owns one file descriptor and closes it when it goes, so a check that throws leaks none.
// -1 is no descriptor.
class Descriptor {
public:
    Descriptor() noexcept = default;
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        if (this != &other) {
            Close();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { Close(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }

private:
    void Close() noexcept
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int fd_ = -1;
};
