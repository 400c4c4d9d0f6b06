#include "HttpServer.h"
#include "LookupService.h"
#include "PostcodeTable.h"
#include "ServiceOptions.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/signal_set.hpp>
#include <libxml/parser.h>

#include <chrono>
#include <csignal>
#include <exception>
#include <iostream>
#include <span>
#include <thread>

int main(int argc, char* argv[]) {
    try {
        const auto options = service::ParseServiceOptions(std::span<const char* const>(argv + 1, argc - 1), POSTCODE_DEFAULT_DATA);
        const auto started = std::chrono::steady_clock::now();
        const auto table = service::PostcodeTable::Load(options.data);
        const auto loaded = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started);
        // libxml2's one-time set-up, done here before the request threads share the library.
        xmlInitParser();

        const service::tcp::endpoint endpoint(boost::asio::ip::make_address(options.address), options.port);
        service::HttpServer server(endpoint, std::thread::hardware_concurrency(), [&table] {
            return [lookup = std::make_shared<service::LookupService>(table)](const auto& request) { return (*lookup)(request); };
        });
        std::cerr << "postcode-service: " << table.Size() << " entries from " << options.data.string() << " in "
                  << loaded.count() << " ms; listening on " << options.address << ':' << server.Port() << std::endl;

        boost::asio::io_context signals;
        boost::asio::signal_set stop(signals, SIGINT, SIGTERM);
        stop.async_wait([](const boost::system::error_code&, int) {});
        signals.run();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "postcode-service: " << error.what() << std::endl;
        return 1;
    }
}
