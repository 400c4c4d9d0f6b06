#include "rtl/FileReader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/Exceptions.h"
#include "rtl/SysUtils.h"

namespace rtl {

namespace {

// Why a file cannot be read, as an errno value; 0 when it can.
int Unreadable(const struct stat& info, std::size_t maxSize) noexcept
{
    if (S_ISDIR(info.st_mode))
        return EISDIR;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    return static_cast<std::size_t>(info.st_size) > maxSize ? EFBIG : 0;
}

}  // namespace

FileReader::FileReader(const UnicodeString& fileName, std::size_t maxSize)
    : fileName_(fileName),
      maxSize_(maxSize),
      file_(OpenRegularFile())
{
    // Checked again on the open file, which may not be what the name showed a moment ago.
    struct stat info {};
    if (::fstat(file_.get(), &info) != 0)
        Fail(errno);
    if (const int error = Unreadable(info, maxSize_))
        Fail(error);
    size_ = static_cast<std::size_t>(info.st_size);
}

// Opening a device can act on it and opening a FIFO waits for a writer, so the type is
// checked first by name; O_NONBLOCK keeps the open itself from waiting.
int FileReader::OpenRegularFile() const
{
    const std::string path = ToUtf8(fileName_);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        Fail(errno);
    if (const int error = Unreadable(info, maxSize_))
        Fail(error);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        Fail(errno);
    return fd;
}

std::size_t FileReader::Read(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(file_.get(), buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(errno);
        read_ += static_cast<std::size_t>(got);
        if (read_ > maxSize_)
            Fail(EFBIG);
        return static_cast<std::size_t>(got);
    }
}

std::string FileReader::ReadAll()
{
    if (::lseek(file_.get(), 0, SEEK_SET) != 0)
        Fail(errno);
    read_ = 0;
    // Sized by the file's length; the one byte more lets the end of the file show without
    // growing it. A file that grows meanwhile is read on, within the bound Read keeps.
    std::string content(std::max<std::size_t>(size_ + 1, 4096), '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size())
            content.resize(std::min(content.size() * 2, maxSize_ + 1));
        const std::size_t got = Read(content.data() + used, content.size() - used);
        if (got == 0)
            break;
        used += got;
    }
    content.resize(used);
    return content;
}

bool FileReader::StartsWith(std::string_view prefix) const
{
    std::string head(prefix.size(), '\0');
    std::size_t got = 0;
    while (got < head.size()) {
        const ssize_t more = ::pread(file_.get(), head.data() + got, head.size() - got, static_cast<off_t>(got));
        if (more < 0 && errno == EINTR)
            continue;
        if (more < 0)
            Fail(errno);
        if (more == 0)
            return false;
        got += static_cast<std::size_t>(more);
    }
    return head == prefix;
}

void FileReader::Fail(int error) const { throw EFOpenError(ExpandFileName(fileName_), SysErrorMessage(error)); }

}  // namespace rtl
