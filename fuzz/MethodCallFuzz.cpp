// Any request body through the lookup's reader, and any request target through its path reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/MethodCall.h"
#include "service/RequestTarget.h"
#include "service/XMLRpcFault.h"

// A body is read into a call or refused by a fault, nothing else; a target's path is part of it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    service::MethodCallParser parser;
    try {
        parser.Parse(bytes);
    } catch (const service::XMLRpcFault&) {
    }
    if (const auto path = service::RequestPath(bytes); path && *path != "/" && !bytes.ends_with(*path))
        __builtin_trap();
    return 0;
}
