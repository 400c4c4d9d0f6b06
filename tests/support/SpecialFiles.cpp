/*
 * Makes a FIFO, a socket or a sparse file at a given path and throws when that fails.
 */
#include "tests/support/SpecialFiles.h"

#include <cstring>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/support/Descriptor.h"
#include "tests/support/TempDir.h"

void MakeFifo(const std::filesystem::path& path)
{
    if (::mkfifo(path.c_str(), 0666) != 0)
        throw std::runtime_error("mkfifo failed: " + path.string());
}

void MakeSocket(const std::filesystem::path& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero needs a byte too, so a path exactly as long as sun_path is refused
    // before strcpy could run past the end.
    if (path.native().size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + path.string());
    std::strcpy(address.sun_path, path.c_str());
    // Closing the descriptor leaves the bound name in the file system.
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket || ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind failed: " + path.string());
}

void MakeSparseFile(const std::filesystem::path& path, std::uintmax_t size)
{
    WriteFile(path, "");
    std::filesystem::resize_file(path, size);
}
