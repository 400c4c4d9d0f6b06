#include <algorithm>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sysexits.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "tests/service/ServiceClient.h"
#include "tests/support/NamedRow.h"
#include "tests/support/TempDir.h"

namespace {

using namespace std::chrono_literals;
constexpr auto StatusPoll = 10ms;

// What JOURNAL_STREAM names: nothing, the file that takes standard error, or some other file.
enum class JournalStream { Unset, TheLog, AnotherFile };

std::string DeviceAndInode(int descriptor)
{
    struct stat status {};
    ::fstat(descriptor, &status);
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// The real service binary as a process started by `argv`, with `environment` added to this
// process's own, `passed` (if any) as its descriptor 3, and its standard output and error in files.
class Started {
public:
    Started(std::vector<std::string> argv, const std::vector<std::string>& environment, int passed = -1,
        JournalStream journal = JournalStream::Unset)
    {
        for (char** variable = environ; *variable != nullptr; ++variable)
            environment_.emplace_back(*variable);
        environment_.insert(environment_.end(), environment.begin(), environment.end());
        const int out = ::open((directory_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int err = ::open((directory_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (journal == JournalStream::TheLog)
            environment_.push_back("JOURNAL_STREAM=" + DeviceAndInode(err));
        if (journal == JournalStream::AnotherFile)
            environment_.push_back("JOURNAL_STREAM=" + DeviceAndInode(out));
        std::vector<char*> args;
        for (auto& argument : argv)
            args.push_back(argument.data());
        args.push_back(nullptr);
        std::vector<char*> env;
        for (auto& variable : environment_)
            env.push_back(variable.data());
        env.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            // Only async-signal-safe calls between fork and exec.
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            if (passed >= 0)
                ::dup2(passed, 3);
            ::close_range(passed >= 0 ? 4 : 3, ~0U, 0);
            ::execve(args[0], args.data(), env.data());
            ::_exit(127);
        }
        ::close(out);
        ::close(err);
    }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;
    ~Started()
    {
        if (!status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Pid() const { return pid_; }
    std::string Out() const { return directory_.Read("stdout"); }
    std::string Err() const { return directory_.Read("stderr"); }

    // The exit status, or 128 and the signal that ended it; nullopt while it runs past 10 s.
    std::optional<int> WaitForExit()
    {
        for (auto waited = 0ms; !status_ && waited < 10s; waited += StatusPoll) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            else
                std::this_thread::sleep_for(StatusPoll);
        }
        return status_;
    }

    // Waits up to 10 s for the start line; false when the process ended first.
    bool WaitForStart()
    {
        for (auto waited = 0ms; waited < 10s; waited += StatusPoll) {
            if (Err().find(" listening on ") != std::string::npos)
                return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return false;
            }
            std::this_thread::sleep_for(StatusPoll);
        }
        return false;
    }

    // Stops the service as systemd does and returns its exit status.
    std::optional<int> Stop()
    {
        ::kill(pid_, SIGTERM);
        return WaitForExit();
    }

private:
    TempDir directory_;
    std::vector<std::string> environment_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string ProcField(pid_t pid, std::string_view file, std::string_view field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + std::string(file));
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field))
            return line.substr(field.size());
    return {};
}

bool Answers(unsigned short port)
{
    ServiceConnection connection(port);
    connection.Send(ClientRequest(LookupCall("1010047")));
    const auto addresses = ReadArrayOfStructs(connection.Read().body());
    return addresses && addresses->size() == 1;
}

TEST(ServiceStartTest, HelpPrintsTheUsageWithTheDefaultTableAndExitsWithZero)
{
    Started service({SERVICE_BINARY, "--help"}, {});
    EXPECT_EQ(service.WaitForExit(), 0);
    const std::string table = (std::filesystem::path(SERVICE_BINARY).parent_path() / "postcodes.bin").string();
    EXPECT_TRUE(service.Out().starts_with("usage: postcode-service ")) << service.Out();
    EXPECT_NE(service.Out().find("the postal-code table, given again for each further one (default " + table + ")"),
        std::string::npos)
        << service.Out();
    EXPECT_EQ(service.Err(), "");
}

// A program outside the installed place, as in a build tree, reads the table beside it.
TEST(ServiceStartTest, ReadsTheTableBesideItWhenNotInstalled)
{
    const TempDir tree;
    std::filesystem::copy_file(SERVICE_BINARY, tree / "postcode-service");
    std::filesystem::copy_file(POSTCODE_FIXTURE_TABLE, tree / "postcodes.bin");
    Started service({(tree / "postcode-service").string(), "--port", "0"}, {});
    ASSERT_TRUE(service.WaitForStart()) << service.Err();
    EXPECT_NE(service.Err().find("11 entries from " + (tree / "postcodes.bin").string() + " in "), std::string::npos)
        << service.Err();
    EXPECT_EQ(service.Stop(), 0);
}

// A broken table is a fault no restart cures: one line says what is wrong, and the exit status is
// the one the unit does not restart on (RestartPreventExitStatus=, EX_DATAERR).
TEST(ServiceStartTest, RefusesATruncatedTableInOneLineWithAStatusOfItsOwn)
{
    const TempDir directory;
    const std::string good = ReadFile(POSTCODE_FIXTURE_TABLE);
    directory.Write("postcodes.bin", good.substr(0, good.size() - 100));
    const auto table = directory / "postcodes.bin";
    Started service({SERVICE_BINARY, "--port", "0", "--data", table.string()}, {});
    EXPECT_EQ(service.WaitForExit(), EX_DATAERR);
    EXPECT_EQ(service.Err(),
        "postcode-service: not a valid postal-code table: " + table.string() + ": truncated, "
            + std::to_string(good.size() - 100) + " bytes where its header gives " + std::to_string(good.size())
            + "\n");
}

// Of the tables given, the valid one of the newest version serves: a broken newer one is passed
// over with a warning, and the start line says which served and why; --check says the same for
// scripts, and exits with the broken table's status when none is valid.
TEST(ServiceStartTest, ServesTheNewestValidTableAndSaysWhy)
{
    const TempDir directory;
    const std::string good = ReadFile(POSTCODE_FIXTURE_TABLE);
    directory.Write("postcodes-9.0.2.bin", good.substr(0, good.size() - 100));
    directory.Write("postcodes-9.0.1.bin", good);
    std::filesystem::create_directory(directory / "updated");
    std::filesystem::create_symlink("../postcodes-9.0.2.bin", directory / "updated" / "postcodes.bin");
    const auto newer = (directory / "updated" / "postcodes.bin").string();
    const auto older = (directory / "postcodes-9.0.1.bin").string();
    const auto broken = directory / "updated" / "../postcodes-9.0.2.bin";
    Started service({SERVICE_BINARY, "--port", "0", "--data", newer, "--data", older}, {});
    ASSERT_TRUE(service.WaitForStart()) << service.Err();
    EXPECT_TRUE(
        service.Err().starts_with("postcode-service: passing over a broken table: not a valid postal-code table: "
            + broken.string() + ": truncated, "))
        << service.Err();
    EXPECT_NE(service.Err().find("\npostcode-service: 11 entries from " + older + " in "), std::string::npos)
        << service.Err();
    EXPECT_NE(service.Err().find(
                  " ms (version 9.0.1, the newest valid table; passed over " + broken.string() + " (9.0.2), broken); "),
        std::string::npos)
        << service.Err();
    EXPECT_EQ(service.Stop(), 0);

    Started check({SERVICE_BINARY, "--check", "--data", newer}, {});
    EXPECT_EQ(check.WaitForExit(), EX_DATAERR);
    EXPECT_EQ(check.Out(), "");
    const std::string said = check.Err();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// A table whole in size but changed inside: the same one line and status, from its checksum.
TEST(ServiceStartTest, RefusesATableChangedInsideInOneLine)
{
    const TempDir directory;
    std::string table = ReadFile(POSTCODE_FIXTURE_TABLE);
    table.replace(table.find("内神田"), 6, std::string_view("\xFF\xFE\0\x01\xFF\xFE", 6));
    directory.Write("postcodes.bin", table);
    Started service({SERVICE_BINARY, "--port", "0", "--data", (directory / "postcodes.bin").string()}, {});
    EXPECT_EQ(service.WaitForExit(), EX_DATAERR);
    EXPECT_EQ(service.Err(),
        "postcode-service: not a valid postal-code table: " + (directory / "postcodes.bin").string()
            + ": its checksum does not match its bytes\n");
}

TEST(ServiceStartTest, ServesTheListeningSocketSystemdPasses)
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::acceptor passed(context, {boost::asio::ip::make_address("127.0.0.1"), 0});
    // LISTEN_PID names the service itself: the shell's pid, which exec hands on.
    Started service({"/bin/sh", "-c", "LISTEN_PID=$$ exec \"$0\" \"$@\"", SERVICE_BINARY, "--address", "192.0.2.1",
                        "--port", "1", "--data", POSTCODE_FIXTURE_TABLE},
        {"LISTEN_FDS=1"}, passed.native_handle());
    ASSERT_TRUE(service.WaitForStart()) << service.Err();
    const unsigned short port = passed.local_endpoint().port();
    passed.close();
    EXPECT_NE(service.Err().find("listening on 127.0.0.1:" + std::to_string(port) + " (the socket systemd passed)"),
        std::string::npos)
        << service.Err();
    EXPECT_TRUE(Answers(port));
    EXPECT_EQ(service.Stop(), 0);
}

using test_support::PrintTo;

struct HandOverCase {
    const char* name;
    const char* listenFds;
    bool passesAnUnconnectedSocket;  // or none
    const char* message;
};

class ServiceStartHandOver : public testing::TestWithParam<HandOverCase> {};

TEST_P(ServiceStartHandOver, RefusesOtherThanOneListeningSocket)
{
    boost::asio::io_context context;
    boost::asio::ip::tcp::socket unconnected(context, boost::asio::ip::tcp::v4());
    Started service({"/bin/sh", "-c", "LISTEN_PID=$$ exec \"$0\" \"$@\"", SERVICE_BINARY, "--port", "0", "--data",
                        POSTCODE_FIXTURE_TABLE},
        {GetParam().listenFds}, GetParam().passesAnUnconnectedSocket ? unconnected.native_handle() : -1);
    EXPECT_EQ(service.WaitForExit(), 1);
    EXPECT_NE(service.Err().find(GetParam().message), std::string::npos) << service.Err();
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceStartHandOver,
    testing::Values(
        HandOverCase{"TwoSockets", "LISTEN_FDS=2", false, "systemd passed 2 sockets; its socket unit gives one"},
        HandOverCase{
            "UnconnectedSocket", "LISTEN_FDS=1", true, "the socket systemd passed is not a listening stream socket"}),
    test_support::RowName);

struct JournalCase {
    const char* name;
    JournalStream journal;
    const char* start;
    const char* stop;
};

class ServiceStartJournal : public testing::TestWithParam<JournalCase> {};

// The priority prefix is for the journal only, which names the program itself: a terminal or a
// file gets lines that start with the program's name.
TEST_P(ServiceStartJournal, WritesPrioritiesOnlyWhenStandardErrorIsTheJournal)
{
    Started service({SERVICE_BINARY, "--port", "0", "--data", POSTCODE_FIXTURE_TABLE}, {}, -1, GetParam().journal);
    ASSERT_TRUE(service.WaitForStart()) << service.Err();
    EXPECT_EQ(service.Stop(), 0);
    std::istringstream lines(service.Err());
    std::string line;
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with(GetParam().start)) << line;
    std::getline(lines, line);
    EXPECT_TRUE(line.starts_with(GetParam().stop)) << line;
}

INSTANTIATE_TEST_SUITE_P(Table, ServiceStartJournal,
    testing::Values(JournalCase{"TheJournal", JournalStream::TheLog, "<6>11 entries", "<6>stopping"},
        JournalCase{
            "AnotherFile", JournalStream::AnotherFile, "postcode-service: 11 entries", "postcode-service: stopping"},
        JournalCase{"Unset", JournalStream::Unset, "postcode-service: 11 entries", "postcode-service: stopping"}),
    test_support::RowName);

// A stop asked for while the service is still reading its table ends it with its stop line.
TEST(ServiceStartTest, CatchesStopSignalsBeforeItReadsItsTable)
{
    const TempDir directory;
    const auto fifo = directory / "table";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Started service({SERVICE_BINARY, "--port", "0", "--data", fifo.string()}, {});
    // Opening a FIFO waits for its writer: the service is then blocked in openat (syscall 257).
    std::string syscall;
    for (auto waited = 0ms; waited < 10s && !syscall.starts_with("257 "); waited += StatusPoll) {
        std::this_thread::sleep_for(StatusPoll);
        syscall = ProcField(service.Pid(), "syscall", "");
    }
    ASSERT_TRUE(syscall.starts_with("257 ")) << syscall;
    const unsigned long caught = std::stoul(ProcField(service.Pid(), "status", "SigCgt:\t"), nullptr, 16);
    EXPECT_EQ(caught & (1UL << (SIGINT - 1)), 1UL << (SIGINT - 1));
    EXPECT_EQ(caught & (1UL << (SIGTERM - 1)), 1UL << (SIGTERM - 1));
    EXPECT_EQ(service.Stop(), 0) << service.Err();
    EXPECT_NE(service.Err().find("postcode-service: stopping on SIGTERM"), std::string::npos) << service.Err();
}

}  // namespace
