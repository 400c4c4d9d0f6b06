/*
 * Turns the command line into a ServiceOptions, writes the help text and picks the tables to read
 * when none is named. ParseServiceOptions() walks the arguments once, passing numbers to
 * ReadPort() and ReadConnections(); whatever is refused ends in Usage(), which throws.
 * DefaultTables() stands apart from the parsing: its result is of the kind HelpText() takes, and
 * the parser does not fill it in for an empty `data`.
 */
#include "service/ServiceOptions.h"

#include <charconv>
#include <stdexcept>
#include <string_view>

namespace service {
namespace {

constexpr std::string_view UsageText
    = "usage: postcode-service [--address ADDR] [--port N] [--data FILE]... [--max-connections N] [--check] [--help]";

// Never returns, so the readers below go on only with a number that passed. The exception's text
// is the reason, a line break and the usage line.
[[noreturn]] void Usage(std::string_view why)
{
    throw std::invalid_argument(std::string(why) + "\n" + std::string(UsageText));
}

unsigned short ReadPort(std::string_view text)
{
    unsigned short port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // from_chars reports 65536 as out of range for the type and takes neither a sign nor leading
    // space; the test of `end` refuses trailing text, as in "80x". Port 0 passes.
    if (error != std::errc{} || end != text.data() + text.size())
        Usage("not a port number: " + std::string(text));
    return port;
}

std::size_t ReadConnections(std::string_view text)
{
    std::size_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // Zero parses well, so it needs its own test to keep the least number at 1.
    if (error != std::errc{} || end != text.data() + text.size() || count == 0)
        Usage("not a number of connections: " + std::string(text));
    return count;
}

}  // namespace

ServiceOptions ParseServiceOptions(std::span<const char* const> arguments)
{
    ServiceOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view name = arguments[i];
        // Returns at once, so later arguments are not looked at: "--help --port x" raises nothing,
        // while "--port x --help" throws at the port.
        if (name == "--help") {
            options.help = true;
            return options;
        }
        if (name == "--check") {
            options.check = true;
            continue;
        }
        // The options below each take a value, so the next argument must exist before it is read.
        if (i + 1 == arguments.size())
            Usage("missing the value of " + std::string(name));
        // Stepping i here keeps the loop from taking the value for a name. The value is taken
        // whatever it looks like: in "--port --check", "--check" goes to ReadPort(), which refuses
        // it. Given twice, an option other than "--data" keeps its last value.
        const std::string_view value = arguments[++i];
        if (name == "--address")
            options.address = value;
        else if (name == "--port")
            options.port = ReadPort(value);
        else if (name == "--data")
            options.data.emplace_back(value);
        else if (name == "--max-connections")
            options.maxConnections = ReadConnections(value);
        else
            Usage("unknown option: " + std::string(name));
    }
    return options;
}

std::string HelpText(const std::vector<std::filesystem::path>& defaultTables)
{
    // The separator goes in only once something is there, so tables a and b read "a and b", and a
    // single one stands alone.
    std::string tables;
    for (const auto& table : defaultTables)
        tables += (tables.empty() ? "" : " and ") + table.string();
    // The connection default comes from its constant, but the default address and port are written
    // out in the text, so a change of those in ServiceOptions must be made here too.
    return std::string(UsageText) + "\n"
        + "Answers the XML-RPC method fetchAddressByPostcode at /service/xmlrpc/ over HTTP.\n"
          "  --address ADDR       the address to listen on (default 127.0.0.1)\n"
          "  --port N             the port to listen on (default 80)\n"
          "  --data FILE          the postal-code table, given again for each further one (default "
        + tables
        + "); of\n"
          "                       those, the valid one of the newest version serves, the version read\n"
          "                       from the name of the file, postcodes-VERSION.bin (a link's target)\n"
          "  --max-connections N  the connections open at once (default "
        + std::to_string(DefaultMaxConnections)
        + "); when all are open, the oldest\n"
          "                       that wait for a request, or whose body has stalled, are closed,\n"
          "                       or else new ones wait to be taken\n"
          "  --check              loads the tables as a start does, prints a line for each found (fields\n"
          "                       separated by tabs: serves, valid or broken; version; table; file\n"
          "                       read; entries and codes, or the fault) and exits, 65 when none is valid\n"
          "  --help               this text\n"
          "Started by systemd with a listening socket (socket activation), it serves that socket and\n"
          "ignores --address and --port.\n";
}

std::vector<std::filesystem::path> DefaultTables(const std::filesystem::path& program, const InstalledTables& installed)
{
    // Compares the paths as written, without asking the file system: the installed program reached
    // under another spelling gets the table beside it.
    if (program == installed.program)
        return {installed.updated, installed.packaged};
    // For "/b/out/prog" this is "/b/out/postcodes.bin"; a bare "prog" has an empty parent, which
    // leaves "postcodes.bin", relative to the working directory.
    return {program.parent_path() / "postcodes.bin"};
}

}  // namespace service
