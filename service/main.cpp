#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <libxml/parser.h>
#include <sched.h>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <sysexits.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "service/DescriptorLimit.h"
#include "service/EventLog.h"
#include "service/HttpServer.h"
#include "service/ListenSocket.h"
#include "service/LookupService.h"
#include "service/PreferredTable.h"
#include "service/ServiceOptions.h"

namespace {

// One event loop per processor the service may run on (a unit's CPUAffinity= narrows them).
std::size_t UsableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return static_cast<std::size_t>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

// Once a stop is asked for, the process ends by the end of the server's drain time and a moment
// more, whatever its loops are doing: a loop that never comes back to its work (held by one
// connection) could not be joined, and the stopped service would never end.
void EndAfterTheDrain(int status)
{
    constexpr std::chrono::milliseconds Grace{200};
    std::thread([status, bound = service::HttpServer::MaxStopTime + Grace] {
        std::this_thread::sleep_for(bound);
        std::_Exit(status);
    }).detach();
}

// What the log says to do about a broken table of the installed program's; nothing for another.
std::string RepairOf(const std::filesystem::path& table)
{
    if (table == POSTCODE_UPDATED_TABLE)
        return "postcode-service-update repairs it";
    if (table == POSTCODE_INSTALLED_TABLE)
        return "reinstalling the package postcode-service restores it";
    return "";
}

// What the line adds when no installed table is valid: the one step that works whichever way the
// package was installed, since it needs no copy of the package, only the data's registry (or a
// tarball of it, as postcode-service-update(8) says).
constexpr std::string_view Recovery = "; postcode-service-update installs a valid one and starts the socket again";

std::vector<service::TableSource> Sources(const std::vector<std::filesystem::path>& tables)
{
    std::vector<service::TableSource> sources;
    sources.reserve(tables.size());
    for (const auto& table : tables)
        sources.push_back({table, RepairOf(table)});
    return sources;
}

bool HasInstalledTable(const std::vector<service::TableSource>& sources)
{
    return std::any_of(sources.begin(), sources.end(), [](const auto& source) { return !source.repair.empty(); });
}

}  // namespace

int main(int argc, char* argv[])
{
    service::EventLog log(std::cerr, service::IsJournalStream(STDERR_FILENO, std::getenv("JOURNAL_STREAM")));
    // Caught from the first moment, so that a stop asked for while the table loads or the loops
    // start is answered with the stop line once they run.
    boost::asio::io_context signals;
    boost::asio::signal_set stop(signals, SIGINT, SIGTERM);
    int received = 0;
    stop.async_wait([&received](const boost::system::error_code&, int signal) { received = signal; });
    const auto stopping = [&log, &received] {
        log.Notice("stopping on " + std::string(received == SIGINT ? "SIGINT" : "SIGTERM"));
        return 0;
    };
    // A stop asked for during start-up may cut a blocking open short; it is still a stop.
    const auto failing = [&log, &signals, &received, &stopping](const std::string& text, int status) {
        signals.poll();
        if (received != 0)
            return stopping();
        log.Failure(text);
        return status;
    };
    std::string_view recovery;
    try {
        std::error_code noProc;  // without /proc, as in a bare chroot, the default is ./postcodes.bin
        const auto defaultTables = service::DefaultTables(std::filesystem::read_symlink("/proc/self/exe", noProc),
            {POSTCODE_INSTALLED_PROGRAM, POSTCODE_UPDATED_TABLE, POSTCODE_INSTALLED_TABLE});
        const auto options = service::ParseServiceOptions(std::span<const char* const>(argv + 1, argc - 1));
        if (options.help) {
            std::cout << service::HelpText(defaultTables);
            return 0;
        }
        const auto sources = Sources(options.data.empty() ? defaultTables : options.data);
        recovery = HasInstalledTable(sources) ? Recovery : "";
        if (options.check) {
            std::cout << service::CheckReport(service::LoadPreferredTable(sources, log));
            return 0;
        }
        const auto handed = service::TakeListenSocket();
        const auto started = std::chrono::steady_clock::now();
        const auto preferred = service::LoadPreferredTable(sources, log);
        const auto& table = preferred.table;
        const auto loaded = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
        // libxml2's one-time set-up, done here before the request threads share the library.
        xmlInitParser();

        service::Listener listener
            = service::tcp::endpoint(boost::asio::ip::make_address(options.address), options.port);
        if (handed)
            listener = *handed;
        const rlim_t descriptors = service::RaiseDescriptorLimit();
        const std::size_t processors = UsableProcessors();
        service::HttpServer server(
            listener, processors, [&table, &log] { return service::LookupHandler(table, log); }, log,
            options.maxConnections);
        std::ostringstream start;
        const std::string choice = service::DescribeChoice(preferred);
        start << table.Size() << " entries from " << preferred.Served().file.string() << " in " << loaded.count()
              << " ms" << (choice.empty() ? "" : " (" + choice + ")") << "; " << server.Loops() << " event loops";
        if (server.Loops() < processors)
            start << " (of " << processors << " processors: the open-file limit of " << descriptors
                  << " holds no more)";
        start << ", at most " << options.maxConnections << " connections; listening on "
              << server.LocalEndpoint().address().to_string() << ':' << server.Port()
              << (handed ? " (the socket systemd passed)" : "");
        log.Notice(start.str());

        signals.run();
        EndAfterTheDrain(0);
        const int status = stopping();
        server.Stop();
        return status;
    } catch (const service::TableError& error) {
        // A status of its own, which the unit does not restart on: a restart reads the same file.
        return failing(error.what() + std::string(recovery), EX_DATAERR);
    } catch (const std::exception& error) {
        return failing(error.what(), 1);
    }
}
