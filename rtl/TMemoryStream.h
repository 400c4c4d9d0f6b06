#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "UnicodeString.h"

// A growable byte buffer that is read from and written to files whole.
class TMemoryStream {
public:
    // Replaces the content with the file's bytes; EFOpenError when it cannot be opened or read.
    void LoadFromFile(const UnicodeString& fileName);
    // Creates or empties the file and writes every byte; EFCreateError when that fails.
    void SaveToFile(const UnicodeString& fileName) const;

    void Write(std::string_view bytes) { bytes_.append(bytes); }
    void Reserve(std::size_t size) { bytes_.reserve(size); }
    void Clear() noexcept { bytes_.clear(); }

    std::size_t Size() const noexcept { return bytes_.size(); }
    std::string_view Bytes() const noexcept { return bytes_; }

private:
    std::string bytes_;
};
