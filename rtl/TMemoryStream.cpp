/*
 * Moves a whole file into or out of the byte buffer through a descriptor that closes itself, also
 * when an exception leaves. Both directions loop, since one call may transfer fewer bytes than
 * asked, and repeat a call interrupted by a signal. Failures throw with the full path and the
 * system's reason.
 */
#include "TMemoryStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Exceptions.h"
#include "SysUtils.h"

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

}  // namespace

void TMemoryStream::LoadFromFile(const UnicodeString& fileName)
{
    // errno is passed by value, so the calls that build the message cannot change the code
    // reported.
    const auto fail = [&](int error) { throw EFOpenError(ExpandFileName(fileName), SysErrorMessage(error)); };
    const FileDescriptor file(::open(ToUtf8(fileName).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        fail(errno);
    // Read straight into the buffer, sized by the file's length when it has one; the one byte
    // more lets the end of the file show without growing it.
    struct stat info {};
    const bool regular = ::fstat(file.get(), &info) == 0 && S_ISREG(info.st_mode);
    // A 10-byte file gets 11 bytes: once 10 are read, the next read has room for 1 and returns 0.
    std::string content(regular ? static_cast<std::size_t>(info.st_size) + 1 : 65536, '\0');
    std::size_t used = 0;
    for (;;) {
        // A full buffer must grow first: a read of 0 bytes returns 0, which would pass for the end
        // of the file.
        if (used == content.size())
            content.resize(content.size() * 2);
        const ssize_t got = ::read(file.get(), content.data() + used, content.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail(errno);
        if (got == 0)
            break;
        used += static_cast<std::size_t>(got);
    }
    content.resize(used);
    // Assigned only after the last read, so a failed load leaves the old bytes.
    bytes_ = std::move(content);
}

void TMemoryStream::SaveToFile(const UnicodeString& fileName) const
{
    const auto fail = [&](int error) { throw EFCreateError(ExpandFileName(fileName), SysErrorMessage(error)); };
    const FileDescriptor file(::open(ToUtf8(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0)
        fail(errno);
    std::string_view rest = bytes_;
    while (!rest.empty()) {
        const ssize_t put = ::write(file.get(), rest.data(), rest.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            fail(errno);
        rest.remove_prefix(static_cast<std::size_t>(put));
    }
}
