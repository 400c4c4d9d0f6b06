/*
 * Runs the service as a child process under chosen limits and lets tests watch and steer it. The
 * constructor prepares arguments, environment and processor set, then forks and execs through
 * prlimit, with stderr going to a file that Log and WaitForPort read. WaitForExit reaps the child
 * and keeps the result in status_, which Terminate and the destructor consult before they signal
 * pid_. The figures on memory, CPU time, descriptors and threads are read from the running
 * process, so they need one that has not been reaped.
 */
#include "tests/service/ServiceProcess.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::chrono::milliseconds Poll{10};

// The processors this process may run on.
cpu_set_t Usable()
{
    cpu_set_t usable;
    CPU_ZERO(&usable);
    sched_getaffinity(0, sizeof usable, &usable);
    return usable;
}

// Takes the lowest-numbered usable processors: with 2, 5 and 7 usable, a count of 2 gives 2 and 5.
// A count above what is usable gives them all.
cpu_set_t FirstProcessors(std::size_t count)
{
    const cpu_set_t usable = Usable();
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    for (int cpu = 0; cpu < CPU_SETSIZE && static_cast<std::size_t>(CPU_COUNT(&chosen)) < count; ++cpu)
        if (CPU_ISSET(cpu, &usable))
            CPU_SET(cpu, &chosen);
    return chosen;
}

// The process's threads, the main thread's first.
std::vector<pid_t> ThreadsOf(pid_t process)
{
    std::vector<pid_t> threads;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(process) + "/task"))
        threads.push_back(static_cast<pid_t>(std::stol(task.path().filename().string())));
    // The main thread's id is the process's, whichever way the ids have wrapped since.
    std::partition(threads.begin(), threads.end(), [process](pid_t thread) { return thread == process; });
    return threads;
}

}  // namespace

std::size_t ServiceProcess::UsableProcessors()
{
    const cpu_set_t usable = Usable();
    return static_cast<std::size_t>(CPU_COUNT(&usable));
}

// Port 0 lets the system pick a free port, which WaitForPort then finds in the log. The caller's
// options follow the fixed ones. A negative listening passes no socket; otherwise the service gets
// that descriptor as number 3, the first one in systemd's socket-passing convention.
ServiceProcess::ServiceProcess(const Limits& limits, const std::vector<std::string>& options, int listening)
{
    const std::string log = (directory_ / "stderr").string();
    // The limit is set by prlimit(1) after the exec, where no tool watching this process (valgrind
    // keeps descriptors of its own and so fakes the limit) stands in between.
    const std::string nofile
        = "--nofile=" + std::to_string(limits.softDescriptors == 0 ? limits.descriptors : limits.softDescriptors) + ":"
        + std::to_string(limits.descriptors);
    std::vector<std::string> arguments = {PRLIMIT_BINARY, nofile, SERVICE_BINARY, "--address", "127.0.0.1", "--port",
        "0", "--data", POSTCODE_FIXTURE_TABLE};
    arguments.insert(arguments.end(), options.begin(), options.end());
    // These pointers lead into the strings of arguments, which must not change from here to the
    // exec. The lists are built before the fork because allocating memory is not allowed in the
    // child.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const cpu_set_t processors = FirstProcessors(limits.processors);

    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0)
        throw std::runtime_error("cannot create " + log);
    // The log file stands for the journal, which the service then writes priority prefixes for.
    struct stat file {};
    ::fstat(out, &file);
    // The device and inode numbers identify the log file, so they are taken once it is open. The
    // entry goes before the inherited variables, because getenv in glibc returns the first match.
    std::vector<std::string> environment
        = {"JOURNAL_STREAM=" + std::to_string(file.st_dev) + ":" + std::to_string(file.st_ino)};
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.emplace_back(*variable);
    // LISTEN_PID names the service's own process, whose number the child writes in after the fork
    // (prlimit execs the service in the same process).
    constexpr std::string_view ListenPid = "LISTEN_PID=";
    char* pidDigits = nullptr;
    if (listening >= 0) {
        environment.emplace_back("LISTEN_FDS=1");
        // This must be the last entry added, since growth of the vector could move the string and
        // leave pidDigits dangling. The twelve null bytes hold the digits and still end the value
        // after them.
        pidDigits = environment.emplace_back(std::string(ListenPid) + std::string(12, '\0')).data() + ListenPid.size();
    }
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    // The order of steps in the child counts. stderr is duplicated first, since the log's
    // descriptor may itself be 3 and be overwritten by the socket. close_range comes after both,
    // as it closes the originals too. An exec that fails ends the child with status 127, which
    // WaitForExit reports.
    if (pid_ == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(out, STDERR_FILENO);
        if (listening >= 0) {
            // dup2 onto itself would keep close-on-exec.
            if (listening == 3)
                ::fcntl(3, F_SETFD, 0);
            else
                ::dup2(listening, 3);
            // The digits come out lowest first, so they are collected and then written backwards:
            // process 4711 gives 1174, stored as 4711. This is done by hand because the usual
            // formatting functions are not async-signal-safe.
            char reversed[12];
            int length = 0;
            for (pid_t pid = ::getpid(); pid > 0; pid /= 10)
                reversed[length++] = static_cast<char>('0' + pid % 10);
            for (int i = 0; i < length; ++i)
                pidDigits[i] = reversed[length - 1 - i];
        }
        ::close_range(listening >= 0 ? 4 : 3, ~0U, 0);
        ::sched_setaffinity(0, sizeof processors, &processors);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    // A failed fork alone is seen here; arguments[2] is the service's own path, after prlimit and
    // its option.
    if (pid_ < 0)
        throw std::runtime_error("cannot start " + arguments[2]);
}

ServiceProcess::~ServiceProcess()
{
    // Once status_ is set the child has been reaped and its number may belong to another process,
    // so it must not be signalled.
    if (!status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
}

std::optional<unsigned short> ServiceProcess::WaitForPort()
{
    constexpr std::string_view Listening = " listening on 127.0.0.1:";
    for (auto waited = std::chrono::milliseconds(0); waited < std::chrono::seconds(10); waited += Poll) {
        const std::string log = Log();
        // The newline must have arrived too, or a half-written line could give 80 for port 8080.
        if (const auto at = log.find(Listening); at != std::string::npos && log.find('\n', at) != std::string::npos)
            return static_cast<unsigned short>(std::stoul(log.substr(at + Listening.size())));
        // This is also the pause between two looks at the log, and it ends the wait early when the
        // service has exited.
        if (WaitForExit(Poll))
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<int> ServiceProcess::WaitForExit(std::chrono::milliseconds bound)
{
    // A child that exits with 3 gives 3, and one killed by SIGKILL gives 128 + 9 = 137. A bound of
    // zero still checks once. A known status skips the loop, so the call can be repeated after the
    // child is reaped.
    for (auto waited = std::chrono::milliseconds(0); !status_; waited += Poll) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        else if (waited >= bound)
            break;
        else
            std::this_thread::sleep_for(Poll);
    }
    return status_;
}

void ServiceProcess::Terminate()
{
    if (!status_)
        ::kill(pid_, SIGTERM);
}

std::chrono::duration<double> ServiceProcess::CpuTime() const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which is in parentheses and may hold blanks.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    // The text starts at field 3, the state, so eleven fields are skipped to reach 14 and 15, the
    // user and system times. Both are in clock ticks: at 100 ticks a second, 150 ticks are 1.5
    // seconds.
    for (int i = 3; i < 14; ++i)
        fields >> field;
    unsigned long user = 0, system = 0;
    fields >> user >> system;
    return std::chrono::duration<double>(
        static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK)));
}

std::size_t ServiceProcess::StatusNumber(std::string_view field) const
{
    std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
    // The colon must follow the name directly, so a longer name with the same beginning does not
    // match. stoul skips the blanks before the number and stops at a unit after it.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(field) && line.size() > field.size() && line[field.size()] == ':')
            return std::stoul(line.substr(field.size() + 1));
    throw std::runtime_error("no " + std::string(field) + " in the status of process " + std::to_string(pid_));
}

// The kernel gives VmRSS in units of 1024 bytes.
std::size_t ServiceProcess::ResidentBytes() const { return StatusNumber("VmRSS") * 1024; }

rlim_t ServiceProcess::DescriptorLimit() const
{
    rlimit limit{};
    if (::prlimit(pid_, RLIMIT_NOFILE, nullptr, &limit) != 0)
        throw std::runtime_error("no open-file limit of process " + std::to_string(pid_));
    // This is the soft limit, the one that holds for the process at the moment.
    return limit.rlim_cur;
}

std::size_t ServiceProcess::DescriptorTableSize() const { return StatusNumber("FDSize"); }

std::string ServiceProcess::Log() const { return directory_.Read("stderr"); }

// Gives one entry for each thread, the main thread's first, in the kernel's list form, such as
// 0-3.
std::vector<std::string> ServiceProcess::ThreadProcessors() const
{
    constexpr std::string_view Field = "Cpus_allowed_list:";
    std::vector<std::string> processors;
    for (const pid_t thread : ThreadsOf(pid_)) {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(thread) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.starts_with(Field))
                processors.push_back(line.substr(line.find_first_not_of(" \t", Field.size())));
    }
    return processors;
}

// The index counts usable processors, not processor numbers: with 2, 5 and 7 usable, index 1 means
// processor 5. seen grows only at usable ones, because the test before it cuts the condition
// short. An index past the last leaves the set empty, which the kernel refuses, so the call
// throws.
void ServiceProcess::MoveTo(std::size_t index) const
{
    const cpu_set_t usable = Usable();
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0, seen = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &usable) && static_cast<std::size_t>(seen++) == index)
            CPU_SET(cpu, &one);
    // Affinity belongs to a thread and not to the process, so each one is moved by itself.
    for (const pid_t thread : ThreadsOf(pid_))
        if (::sched_setaffinity(thread, sizeof one, &one) != 0)
            throw std::runtime_error("cannot move thread " + std::to_string(thread));
}
