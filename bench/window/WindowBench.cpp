// Times one command of the real window (offscreen) on a large reply: the send, against a reply
// server on port 80 of the loopback (run it in a network namespace of its own), or the
// show-result command on the "PostXML.xml" in the working directory.
// Usage: bench_window send REPLY_FILE | bench_window show
// Prints the seconds from the click until the memo stands, the lines the memo holds, and the
// process's resident memory before the click and its peak after it, in kilobytes.
#include <QApplication>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <string_view>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "app/Unit1.h"
#include "bench/support/ProcessMemory.h"
#include "bench/support/RequestDrain.h"
#include "vcl/Application.h"

namespace {

// Listens on 127.0.0.1:80 and answers one connection with the file, sent from the page cache
// so that the server adds nothing to the process's memory.
int Listen()
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(80);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener, 4) != 0) {
        std::perror("bench_window: port 80");
        std::exit(1);
    }
    return listener;
}

void ServeOnce(int listener, const char* path)
{
    const int fd = accept(listener, nullptr, nullptr);
    bench::ReadRequest(fd);
    const int file = open(path, O_RDONLY);
    struct stat info {};
    fstat(file, &info);
    const std::string head
        = "HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(info.st_size) + "\r\n\r\n";
    send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    off_t offset = 0;
    while (offset < info.st_size && sendfile(fd, file, &offset, static_cast<std::size_t>(info.st_size - offset)) > 0) {}
    close(file);
    shutdown(fd, SHUT_WR);
    close(fd);
}

}  // namespace

int main(int argc, char** argv)
{
    const bool send = argc == 3 && std::strcmp(argv[1], "send") == 0;
    if (!send && !(argc == 2 && std::strcmp(argv[1], "show") == 0)) {
        std::fprintf(stderr, "usage: bench_window send REPLY_FILE | bench_window show\n");
        return 2;
    }
    int platformArgc = 1;
    TApplication application(platformArgc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->show();
    QApplication::processEvents();

    std::thread server;
    if (send) {
        // The request file the send posts; the server does not look at it.
        std::ofstream("fetchAddressByPostcode.xml")
            << "<?xml version=\"1.0\"?><methodCall><methodName>fetchAddressByPostcode</methodName></methodCall>\n";
        server = std::thread([listener = Listen(), path = argv[2]] {
            ServeOnce(listener, path);
            close(listener);
        });
    }
    const long idle = bench::StatusKilobytes("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    (send ? Form1->Button2 : Form1->Button3)->click();
    // The memo takes kept-back lines over when control is back in the event loop.
    QApplication::processEvents();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (server.joinable())
        server.join();
    std::printf("seconds=%.3f lines=%d idle_kb=%ld peak_kb=%ld\n", took.count(), Form1->Memo1->Lines->Count(), idle,
        bench::StatusKilobytes("VmHWM"));
    return 0;
}
