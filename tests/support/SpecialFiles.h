#pragma once

#include <cstdint>
#include <filesystem>

// Files that are not regular files, made at a path for a test to meet them there.
void MakeFifo(const std::filesystem::path& path);
// A Unix-domain socket bound at the path; the socket itself is closed again at once.
void MakeSocket(const std::filesystem::path& path);
// A regular file of the given size that takes no room on the disk.
void MakeSparseFile(const std::filesystem::path& path, std::uintmax_t size);
