#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "net/detail/ReplyBytes.h"

namespace net::detail {

// A reply's status line and header lines, as the rest of the exchange reads them.
struct ReplyHead {
    struct Field {
        std::string name;  // as sent; compared in any letter case
        std::string value;  // without the blanks around it
    };

    unsigned status = 0;
    std::vector<Field> fields;  // in the order sent, a repeated name once per line

    // The values of every field of that name, in any letter case, in the order sent.
    std::vector<std::string_view> Values(std::string_view name) const;
};

// Reads one head, up to and including its empty line, of at most MaxReplyHeadSize bytes.
// Throws EHttpError for a connection that ends first, a status line without a readable
// code, or a header line that is not a name, a colon and a value.
ReplyHead ReadReplyHead(ReplyBytes& reader);

}  // namespace net::detail
