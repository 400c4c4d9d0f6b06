#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rtl/UnicodeString.h"

// A growable byte buffer that is read from and written to files whole.
class TMemoryStream {
public:
    // The largest file LoadFromFile takes, and the XML document's load, which reads through
    // rtl::FileReader with this bound too: 1 GiB. Above it the XML parser, which counts a
    // text of a document in at most 10^9 bytes, could not take the file anyway, and holding
    // it with the document made from it would take many times that.
    static constexpr std::size_t MaxFileSize = std::size_t{1} << 30;

    // Replaces the content with the file's bytes; EFOpenError when it cannot be opened or
    // read. Only a regular file of at most MaxFileSize bytes is read: anything else (a
    // directory, FIFO, device or socket, also behind a link) is refused before it is opened.
    void LoadFromFile(const UnicodeString& fileName);
    // Creates or empties the file and writes every byte; EFCreateError when that fails.
    void SaveToFile(const UnicodeString& fileName) const;
    // Replaces the file whole: the bytes go to a new file beside it, which is flushed to the
    // disk and renamed over it, so the name holds either all its old bytes or all the new
    // ones. A link at the name is replaced itself, never written through. EFCreateError, the
    // file left as it was, when it is not writable today (read-only, on a read-only file
    // system), when something other than a file or a link stands there, or when the new
    // file cannot be written whole (the disk full, say). Where the folder lets no file be
    // created or renamed over the name (mode 0555, a sticky folder of another user) but the
    // file itself may be written, the bytes are written into it instead, from its start.
    void ReplaceFile(const UnicodeString& fileName) const;

    void Write(std::string_view bytes) { bytes_.append(bytes); }
    void Reserve(std::size_t size) { bytes_.reserve(size); }
    void Clear() noexcept { bytes_.clear(); }

    std::size_t Size() const noexcept { return bytes_.size(); }
    std::string_view Bytes() const noexcept { return bytes_; }

private:
    std::string bytes_;
};
