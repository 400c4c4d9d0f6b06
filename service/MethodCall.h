#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace service {

struct MethodCall {
    std::string methodName;
    // One entry per param: its text when the value is a string (typed or untyped), nullopt for
    // any other type.
    std::vector<std::optional<std::string>> params;
};

// Reads an XML-RPC methodCall document with the project's safe parse (nothing loaded from outside).
// Throws XmlRpcFault: NotWellFormed for a body that is not well-formed XML, NotXmlRpc for a
// document that is not a methodCall (another root, no methodName, a param without a value, an
// entity reference where a text is expected).
MethodCall ParseMethodCall(std::string_view body);

}  // namespace service
