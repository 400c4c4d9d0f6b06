#pragma once

#include <chrono>
#include <string>

// Reads one HTTP request from a connected socket: its head, then as many body bytes as its
// "Content-Length" names (none without one). It waits pause before each read, and stops
// early with what it has at the end of the stream, or once stop (a descriptor; -1 for none)
// becomes readable.
std::string ReadRequest(int connection, int stop = -1, std::chrono::milliseconds pause = {});
