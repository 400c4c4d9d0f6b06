#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::filesystem::path& path() const noexcept { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

    void Write(std::string_view name, std::string_view bytes) const;
    std::string Read(std::string_view name) const;

private:
    std::filesystem::path path_;
};

// Runs the enclosing scope with the process's current directory set to a directory.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& directory);
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;
    ~CurrentDirectory();

private:
    std::filesystem::path previous_;
};

std::string ReadFile(const std::filesystem::path& file);
// How many entries a folder holds, "." and ".." not counted.
std::size_t EntriesIn(const std::filesystem::path& folder);
void WriteFile(const std::filesystem::path& file, std::string_view bytes);
