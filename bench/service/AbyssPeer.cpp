// The nearest peer of the lookup service that does the same work: xmlrpc-c's Abyss server
// answering fetchAddressByPostcode from the same table, one struct of the same members per address.
//   bench_service_abyss TABLE PORT
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>
#include <xmlrpc-c/base.hpp>
#include <xmlrpc-c/registry.hpp>
#include <xmlrpc-c/server_abyss.hpp>

#include "service/Postcode.h"
#include "service/PostcodeTable.h"

namespace {

xmlrpc_c::value_string Text(std::string_view text) { return xmlrpc_c::value_string(std::string(text)); }

xmlrpc_c::value_struct AddressStruct(const service::PostalAddress& address)
{
    // The service's town and street go out joined as the one member "town". The map orders the
    // members by name, whatever their order here.
    std::map<std::string, xmlrpc_c::value> members{
        {"yid", xmlrpc_c::value_int(address.yid)},
        {"zipcode", Text(address.zipcode)},
        {"prefecture", Text(address.prefecture)},
        {"city", Text(address.city)},
        {"town", Text(std::string(address.town) + std::string(address.street))},
        {"prefecture_kana", Text(address.prefecture_kana)},
        {"city_kana", Text(address.city_kana)},
        {"town_kana", Text(address.town_kana)},
    };
    // An address without an office has no such member at all, rather than an empty one.
    if (!address.office.empty())
        members.emplace("office", Text(address.office));
    return xmlrpc_c::value_struct(members);
}

class Lookup : public xmlrpc_c::method {
public:
    explicit Lookup(const service::PostcodeTable& table) : table_(table) {}

    // Takes exactly one string parameter: getString faults when it is missing or of another type,
    // verifyEnd when another follows. Text that does not parse as a postal code is answered with a
    // fault, while a code for which Find yields nothing gets an empty array.
    void execute(const xmlrpc_c::paramList& params, xmlrpc_c::value* result) override
    {
        const std::string text = params.getString(0);
        params.verifyEnd(1);
        const auto code = service::ParsePostcode(text);
        if (!code)
            throw xmlrpc_c::fault("not a postal code of seven digits: " + text, xmlrpc_c::fault::CODE_TYPE);
        std::vector<xmlrpc_c::value> addresses;
        for (const auto& address : table_.Find(*code))
            addresses.push_back(AddressStruct(address));
        *result = xmlrpc_c::value_array(addresses);
    }

private:
    // Held by reference, so the table has to outlive this method object.
    const service::PostcodeTable& table_;
};

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::cerr << "usage: bench_service_abyss TABLE PORT\n";
        return 2;
    }
    const auto table = service::PostcodeTable::Load(argv[1]);
    Lookup lookup(table);
    xmlrpc_c::registry registry;
    // The registry keeps the bare pointer and does not own the method, and the server is given the
    // registry the same way. The order of declaration matters: table, lookup, registry and server
    // are destroyed in reverse, so each outlives its user.
    registry.addMethod("fetchAddressByPostcode", &lookup);
    // The high keep-alive limit lets a client send up to 1,000,000 requests over one connection,
    // so reconnecting does not weigh on the timing; the log is discarded.
    xmlrpc_c::serverAbyss server(xmlrpc_c::serverAbyss::constrOpt()
                                     .registryP(&registry)
                                     .portNumber(std::atoi(argv[2]))
                                     .uriPath("/service/xmlrpc/")
                                     .maxConn(256)
                                     .keepaliveMaxConn(1000000)
                                     .logFileName("/dev/null"));
    server.run();
}
