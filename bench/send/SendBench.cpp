// One Post of a request file to a URL, the way the send command does it: prints the wall time
// of the Post the resident memory before it and the process's peak resident memory after it.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "bench/support/ProcessMemory.h"
#include "net/IdHTTP.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_send URL REQUEST_FILE\n");
        return 2;
    }
    try {
        TMemoryStream request;
        request.LoadFromFile(rtl::FromUtf8(argv[2]));
        TMemoryStream response;
        TIdHTTP http;
        const long idle = bench::StatusKilobytes("VmRSS");
        const auto start = std::chrono::steady_clock::now();
        http.Post(rtl::FromUtf8(argv[1]), request, response);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::printf("post_ms=%.2f idle_kb=%ld peak_kb=%ld reply_bytes=%zu\n", took.count(), idle,
            bench::StatusKilobytes("VmHWM"), response.Size());
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_send: %s\n", error.what());
        return 1;
    }
}
