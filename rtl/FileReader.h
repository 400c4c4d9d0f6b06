#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rtl/FileDescriptor.h"
#include "rtl/UnicodeString.h"

namespace rtl {

// A regular file opened by name for reading, with a bound on how much of it is read. Every
// failure is EFOpenError with the file's full path and the system's reason.
class FileReader {
public:
    // Only a regular file of at most maxSize bytes is opened: anything else (a directory,
    // FIFO, device or socket, also behind a link) is refused before it is opened.
    FileReader(const UnicodeString& fileName, std::size_t maxSize);

    // The file's length when it was opened.
    std::size_t Size() const noexcept { return size_; }
    // Up to size bytes from where the last read ended, 0 at the end. A file that grows
    // meanwhile is read on, and fails as too large (EFBIG) once more than maxSize bytes
    // have been read.
    std::size_t Read(char* buffer, std::size_t size);
    // Every byte from the start of the file, in one buffer sized by its length.
    std::string ReadAll();
    // Whether the file begins with these bytes; where reading has got to does not matter.
    bool StartsWith(std::string_view prefix) const;

private:
    int OpenRegularFile() const;
    [[noreturn]] void Fail(int error) const;

    UnicodeString fileName_;
    std::size_t maxSize_;
    FileDescriptor file_;
    std::size_t size_ = 0;
    std::size_t read_ = 0;
};

}  // namespace rtl
