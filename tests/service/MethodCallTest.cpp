#include "service/MethodCall.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <string>
#include <string_view>

#include "service/XMLRpcFault.h"

namespace {

// The parser reads the body and nothing after it, though the bytes that follow in memory would
// make it a whole call: a body that stops inside an element's name is not well-formed. (Handed
// a body in place, libxml2 2.9 reads on past its end while a name goes on.)
TEST(MethodCallParser, ReadsNothingBeyondTheBody)
{
    xmlInitParser();
    const std::string memory = "<methodCall><methodName>fetchAddressByPostcode</methodName></methodCall>";
    const std::string_view body = std::string_view(memory).substr(0, memory.find("Name") + 2);
    service::MethodCallParser parser;
    try {
        const service::MethodCall call = parser.Parse(body);
        FAIL() << "read " << call.methodName << " from beyond the body";
    } catch (const service::XMLRpcFault& fault) {
        EXPECT_EQ(static_cast<int>(fault.Code()), static_cast<int>(service::FaultCode::NotWellFormed)) << fault.what();
    }
}

}  // namespace
