#pragma once

#include <string_view>
#include <vector>

#include "rtl/UnicodeString.h"

namespace net::detail {

struct ReplyStatus {
    bool success;
    UnicodeString reason;  // why a reply counts as a failure; empty on success
};

// Tested in order: any 3xx but 304, or a non-empty "Location" with any status but 201, is a
// redirect that is not followed; then 2xx succeeds; everything else fails.
ReplyStatus Classify(unsigned status, const std::vector<std::string_view>& locations);

// The reply asked to keep the connection: "Connection" or "Proxy-Connection" equal to
// "keep-alive" in any letter case.
bool AsksKeepAlive(
    const std::vector<std::string_view>& connection, const std::vector<std::string_view>& proxyConnection);

}  // namespace net::detail
