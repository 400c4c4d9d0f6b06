#include "EventLog.h"
#include "HttpServer.h"
#include "LookupService.h"
#include "PostcodeTable.h"
#include "ServiceOptions.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <libxml/parser.h>

#include <sched.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <sstream>
#include <span>
#include <thread>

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

}  // namespace

int main(int argc, char* argv[])
{
    service::EventLog log(std::cerr);
    try {
        const auto options
            = service::ParseServiceOptions(std::span<const char* const>(argv + 1, argc - 1), POSTCODE_DEFAULT_DATA);
        const auto started = std::chrono::steady_clock::now();
        const auto table = service::PostcodeTable::Load(options.data);
        const auto loaded = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
        // libxml2's one-time set-up, done here before the request threads share the library.
        xmlInitParser();

        const service::tcp::endpoint endpoint(boost::asio::ip::make_address(options.address), options.port);
        const std::size_t loops = UsableProcessors();
        service::HttpServer server(
            endpoint, loops, [&table, &log] { return service::LookupHandler(table, log); }, log);
        std::ostringstream start;
        start << "postcode-service: " << table.Size() << " entries from " << options.data.string() << " in "
              << loaded.count() << " ms; " << loops << " event loops; listening on " << options.address << ':'
              << server.Port();
        log.Notice(start.str());

        boost::asio::io_context signals;
        boost::asio::signal_set stop(signals, SIGINT, SIGTERM);
        int received = 0;
        stop.async_wait([&received](const boost::system::error_code&, int signal) { received = signal; });
        signals.run();
        log.Notice("postcode-service: stopping on " + std::string(received == SIGINT ? "SIGINT" : "SIGTERM"));
        return 0;
    } catch (const std::exception& error) {
        log.Failure("postcode-service: " + std::string(error.what()));
        return 1;
    }
}
