// The menu entry's start: the program works in the current folder, so it is started in a folder
// of the user's own, holding the request template it edits (copied once, the user's from then on).
// A fault before the program runs is said in one line, and shown in a message box as well where
// there is a display: a user who started it from the menu sees no terminal.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "rtl/UnicodeString.h"
#include "vcl/Application.h"

namespace {

namespace fs = std::filesystem;

const char* const Name = "kestavo-lookup-launcher";

// A fault that stops the start, in words for the user.
struct StartFault {
    std::string what;
};

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// $XDG_DATA_HOME/kestavo-lookup, or ~/.local/share/kestavo-lookup where XDG_DATA_HOME is unset or
// relative, which the XDG Base Directory rules call invalid and ignore.
fs::path WorkingFolder()
{
    const fs::path data = Variable("XDG_DATA_HOME");
    if (data.is_absolute())
        return data / "kestavo-lookup";
    const std::string home = Variable("HOME");
    if (home.empty())
        throw StartFault{"HOME is not set, so there is no folder to work in; set HOME (or XDG_DATA_HOME to an absolute "
                         "path)"};
    return fs::path(home) / ".local/share/kestavo-lookup";
}

// Creates folder and the folders above it that are missing, one at a time, so that a fault
// names the one that could not be made.
void CreateFolders(const fs::path& folder)
{
    const std::string working = "cannot create the working folder " + folder.string() + ": ";
    fs::path at;
    for (const fs::path& part : folder) {
        at /= part;
        if (::mkdir(at.c_str(), 0777) == 0)
            continue;
        const int error = errno;
        std::error_code ignored;
        if (error == EEXIST && fs::is_directory(at, ignored))
            continue;
        if (error == EEXIST)
            throw StartFault{working + at.string() + " is a file, not a folder"};
        throw StartFault{working + (at == folder ? "" : "cannot create " + at.string() + ": ") + std::strerror(error)};
    }
}

// Copies the template into the folder unless a request file is there already.
void CopyTemplate(const fs::path& templateFile, const fs::path& folder)
{
    const fs::path copy = folder / templateFile.filename();
    std::error_code error;
    if (fs::exists(fs::symlink_status(copy, error)))
        return;
    if (!fs::copy_file(templateFile, copy, error))
        throw StartFault{"cannot copy the request template " + templateFile.string() + " into " + folder.string() + ": "
            + error.message()};
}

[[noreturn]] void StartProgram(const fs::path& program, const fs::path& folder)
{
    if (::chdir(folder.c_str()) != 0)
        throw StartFault{"cannot enter the working folder " + folder.string() + ": " + std::strerror(errno)};
    const std::string path = program.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    ::execv(argv[0], argv);
    throw StartFault{"cannot start " + path + ": " + std::strerror(errno)};
}

// The fault in one line, and in the default error report where there is a display to show it:
// a platform named outright (QT_QPA_PLATFORM, such as offscreen) has no one to read it.
int Report(const StartFault& fault, char* argv0)
{
    std::cerr << Name << ": " << fault.what << '\n';
    if (!Variable("QT_QPA_PLATFORM").empty() || (Variable("DISPLAY").empty() && Variable("WAYLAND_DISPLAY").empty()))
        return 1;
    int platformArgc = 1;
    char* platformArgv[] = {argv0, nullptr};
    TApplication platform(platformArgc, platformArgv);
    platform.ShowException(rtl::FromUtf8(fault.what));
    return 1;
}

}  // namespace

int main(int /*argc*/, char* argv[])
{
    char noName[] = "";
    char* argv0 = argv[0] != nullptr ? argv[0] : noName;
    try {
        const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
        const fs::path folder = WorkingFolder();
        CreateFolders(folder);
        CopyTemplate((here / "../share/kestavo-lookup/fetchAddressByPostcode.xml").lexically_normal(), folder);
        StartProgram(here / "kestavo-lookup", folder);
    } catch (const StartFault& fault) {
        return Report(fault, argv0);
    } catch (const fs::filesystem_error& error) {
        return Report(StartFault{error.what()}, argv0);
    }
}
