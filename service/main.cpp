#include "service/DescriptorLimit.h"
#include "service/EventLog.h"
#include "service/HttpServer.h"
#include "service/ListenSocket.h"
#include "service/LookupService.h"
#include "service/PreferredTable.h"
#include "service/ServiceOptions.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <libxml/parser.h>

#include <sched.h>
#include <sysexits.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <span>
#include <thread>
#include <vector>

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

// What a broken table's line adds when the table is the package's own.
std::string HowToRestore(const std::filesystem::path& table)
{
    if (table != POSTCODE_INSTALLED_TABLE)
        return "";
    return "; reinstall the package to restore it: apt-get install --reinstall postcode-service";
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
    try {
        std::error_code noProc;  // without /proc, as in a bare chroot, the default is ./postcodes.bin
        const auto defaultTables = service::DefaultTables(std::filesystem::read_symlink("/proc/self/exe", noProc),
            {POSTCODE_INSTALLED_PROGRAM, POSTCODE_UPDATED_TABLE, POSTCODE_INSTALLED_TABLE});
        const auto options = service::ParseServiceOptions(std::span<const char* const>(argv + 1, argc - 1));
        if (options.help) {
            std::cout << service::HelpText(defaultTables);
            return 0;
        }
        const auto handed = service::TakeListenSocket();
        const auto started = std::chrono::steady_clock::now();
        const std::vector<std::filesystem::path> given{options.data};
        const auto preferred = service::LoadPreferredTable(options.data.empty() ? defaultTables : given, log);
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
        start << table.Size() << " entries from " << preferred.file.string() << " in " << loaded.count() << " ms; "
              << server.Loops() << " event loops";
        if (server.Loops() < processors)
            start << " (of " << processors << " processors: the open-file limit of " << descriptors
                  << " holds no more)";
        start << ", at most " << options.maxConnections << " connections; listening on "
              << server.LocalEndpoint().address().to_string() << ':' << server.Port()
              << (handed ? " (the socket systemd passed)" : "");
        log.Notice(start.str());

        signals.run();
        const int status = stopping();
        server.Stop();
        return status;
    } catch (const service::TableError& error) {
        // A status of its own, which the unit does not restart on: a restart reads the same file.
        return failing(error.what() + HowToRestore(error.File()), EX_DATAERR);
    } catch (const std::exception& error) {
        return failing(error.what(), 1);
    }
}
