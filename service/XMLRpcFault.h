#pragma once

#include <stdexcept>
#include <string>

namespace service {

// Fault codes of the common XML-RPC fault-code convention.
enum class FaultCode : int {
    NotWellFormed = -32700,
    UnsupportedEncoding = -32701,
    NotXMLRpc = -32600,
    UnknownMethod = -32601,
    WrongParameters = -32602,
    ApplicationError = -32500,
};

// A request that gets an XML-RPC fault instead of a result.
class XMLRpcFault : public std::runtime_error {
public:
    XMLRpcFault(FaultCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
    FaultCode Code() const noexcept { return code_; }

private:
    FaultCode code_;
};

}  // namespace service
