#include "rtl/MemoryStream.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "rtl/Exceptions.h"
#include "rtl/FileDescriptor.h"
#include "rtl/FileReader.h"
#include "rtl/SysUtils.h"

namespace {

using rtl::FileDescriptor;

// Every byte to the file; 0, or the errno value of the write that failed.
int WriteAll(int fd, std::string_view bytes) noexcept
{
    while (!bytes.empty()) {
        const ssize_t put = ::write(fd, bytes.data(), bytes.size());
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        bytes.remove_prefix(static_cast<std::size_t>(put));
    }
    return 0;
}

// Why the name cannot be replaced today, as an errno value; 0 when it can. keptMode receives
// the permission bits of the file standing there, if one does.
int Unreplaceable(const char* path, std::optional<mode_t>& keptMode) noexcept
{
    struct stat info {};
    if (::lstat(path, &info) != 0)
        return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(info.st_mode))
        return 0;
    if (!S_ISREG(info.st_mode))
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    keptMode = info.st_mode & 0777;
    return ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// A new file beside a target, under a hidden name of its own; removed again unless it has
// been renamed over the target.
class FileBeside {
public:
    FileBeside(const std::filesystem::path& target, mode_t mode)
    {
        std::random_device random;
        for (int attempt = 0; attempt < 8; ++attempt) {
            char tag[9] = {};
            std::to_chars(tag, tag + sizeof tag - 1, random(), 16);
            path_ = target.parent_path() / ("." + target.filename().string() + "." + tag);
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            error_ = fd_ < 0 ? errno : 0;
            if (error_ != EEXIST)
                break;
        }
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;
    ~FileBeside()
    {
        if (fd_ < 0)
            return;
        ::close(fd_);
        if (!renamed_)
            ::unlink(path_.c_str());
    }

    int Error() const noexcept { return error_; }
    int get() const noexcept { return fd_; }
    // 0, or the errno value of the rename.
    int RenameOver(const std::filesystem::path& target) noexcept
    {
        renamed_ = ::rename(path_.c_str(), target.c_str()) == 0;
        return renamed_ ? 0 : errno;
    }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    int error_ = 0;
    bool renamed_ = false;
};

// The bytes to a new file beside target, flushed and renamed over it; 0, or the errno value
// of the step that failed, with target left as it was and nothing left beside it.
int ReplaceByRename(const std::filesystem::path& target, std::string_view bytes, std::optional<mode_t> keptMode)
{
    // A new file gets the mode SaveToFile would give it; a replaced one keeps its own.
    FileBeside file(target, keptMode.value_or(0666));
    if (file.Error())
        return file.Error();
    if (keptMode && ::fchmod(file.get(), *keptMode) != 0)
        return errno;
    if (const int error = WriteAll(file.get(), bytes))
        return error;
    // Flushed before the rename, so that after a crash the name holds the old or the new bytes.
    if (::fsync(file.get()) != 0)
        return errno;
    return file.RenameOver(target);
}

// The bytes into the regular file at target itself, from its start, the rest cut off; 0, or
// the errno value of the step that failed. The room is taken first where the file system
// allows it, so a full disk leaves the file as it was; a failure later can leave it mixed.
int WriteInPlace(const std::filesystem::path& target, std::string_view bytes)
{
    const FileDescriptor file(::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EINVAL;
    if (!bytes.empty() && ::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0
        && errno != EOPNOTSUPP)
        return errno;
    if (const int error = WriteAll(file.get(), bytes))
        return error;
    if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0 || ::fsync(file.get()) != 0)
        return errno;
    return 0;
}

}  // namespace

void TMemoryStream::LoadFromFile(const UnicodeString& fileName)
{
    bytes_ = rtl::FileReader(fileName, MaxFileSize).ReadAll();
}

void TMemoryStream::SaveToFile(const UnicodeString& fileName) const
{
    const auto fail = [&](int error) { throw EFCreateError(ExpandFileName(fileName), SysErrorMessage(error)); };
    const FileDescriptor file(::open(rtl::ToUtf8(fileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.get() < 0)
        fail(errno);
    if (const int error = WriteAll(file.get(), bytes_))
        fail(error);
}

void TMemoryStream::ReplaceFile(const UnicodeString& fileName) const
{
    const auto fail = [&](int error) { throw EFCreateError(ExpandFileName(fileName), SysErrorMessage(error)); };
    const std::filesystem::path target(rtl::ToUtf8(fileName));
    std::optional<mode_t> keptMode;
    if (const int error = Unreplaceable(target.c_str(), keptMode))
        fail(error);
    const int error = ReplaceByRename(target, bytes_, keptMode);
    // A folder where no entry may be created or replaced, around a file that may be written:
    // the bytes go into the file itself, as a plain save would write them.
    if (keptMode && (error == EACCES || error == EPERM)) {
        if (const int inPlace = WriteInPlace(target, bytes_))
            fail(inPlace);
        return;
    }
    if (error)
        fail(error);
}
