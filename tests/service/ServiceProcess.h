#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

#include "tests/support/TempDir.h"

// The real service binary in a child process, on an ephemeral loopback port over the fixture
// table, with limits of its own: its open-file limit and how many processors it may run on (so
// how many event loops it starts), and any further options; or on the listening socket given, handed
// to it as systemd hands its socket unit's. Its standard error goes to a file that Log() reads. Killed,
// if still running, when destroyed.
class ServiceProcess {
public:
    struct Limits {
        rlim_t descriptors;
        std::size_t processors;
        // The soft open-file limit when below `descriptors`, the hard one; 0 when the same.
        rlim_t softDescriptors = 0;
    };

    explicit ServiceProcess(const Limits& limits, const std::vector<std::string>& options = {}, int listening = -1);
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;
    ~ServiceProcess();

    // The port from the start line, waited for up to 10 s; nullopt when the process ended first.
    std::optional<unsigned short> WaitForPort();
    // The exit status once the process has ended, waited for up to `bound`; nullopt while it runs.
    std::optional<int> WaitForExit(std::chrono::milliseconds bound);
    void Terminate();
    // User and system time the process has used so far.
    std::chrono::duration<double> CpuTime() const;
    // The process's resident memory now.
    std::size_t ResidentBytes() const;
    // The process's soft open-file limit now.
    rlim_t DescriptorLimit() const;
    // How many descriptors the process's descriptor table has room for now.
    std::size_t DescriptorTableSize() const;
    std::string Log() const;
    // The processors each thread of the process may run on, as the kernel lists them ("0-3", "5"),
    // the main thread's first.
    std::vector<std::string> ThreadProcessors() const;
    // Moves every thread of the process to one processor: the `index`th of those this process may
    // run on.
    void MoveTo(std::size_t index) const;

    // How many processors this process may run on, the most a child can be given.
    static std::size_t UsableProcessors();

private:
    // The number a field of /proc/PID/status gives.
    std::size_t StatusNumber(std::string_view field) const;

    TempDir directory_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};
