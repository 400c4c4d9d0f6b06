#pragma once

namespace bench {

// Reads a request's head and its body from the socket fd, so that closing it afterwards sends
// no reset.
void ReadRequest(int fd);

}  // namespace bench
