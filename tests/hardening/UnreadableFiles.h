#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <ostream>
#include <vector>

#include "rtl/MemoryStream.h"
#include "tests/support/NamedRow.h"
#include "tests/support/SpecialFiles.h"

// Files that no command may read, each with the reason (an errno value) its refusal names.
// Opening the first three would wait for a writer or read for ever; the last is larger than
// the program takes.
struct UnreadableFile {
    const char* name;
    std::function<void(const std::filesystem::path&)> make;
    int reason;
};

using test_support::PrintTo;

inline std::vector<UnreadableFile> UnreadableFiles()
{
    return {
        {"Fifo", MakeFifo, EINVAL},
        {"Socket", MakeSocket, EINVAL},
        {"LinkToDevZero", [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/zero", at); },
            EINVAL},
        {"BeyondTheLargestFile",
            [](const std::filesystem::path& at) { MakeSparseFile(at, TMemoryStream::MaxFileSize + 1); }, EFBIG},
    };
}
