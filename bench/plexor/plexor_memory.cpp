// Memory that a server's connections hold while payloads are announced and received,
// against what the same connections hold when they are merely open (the baseline).
// 90 raw loopback clients over two services; the process's resident size is read from
// /proc/self/statm after each step:
//  1. connected (the baseline: each connection's share);
//  2. every client sent a data header announcing the largest payload, and one byte;
//  3. every client sent the rest, and the service has it;
//  4. with --idle: 16 quiet seconds later, past the keep-alive period.
// Usage: plexor_memory [--idle]

#include "plexor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Two services of 45 connections each give the 90 connections. Every per-connection figure below
// divides by kConnections, so changing either factor rescales the results.
constexpr int kServices = 2;
constexpr int kPerService = 45;
constexpr int kConnections = kServices * kPerService;
// The payload length written into every data header and then sent in full. It is also the size of
// the client-side buffer that main allocates before the first reading.
constexpr uint32_t kLargest = IPN_MAX_RECEIVED;

// Bumped by the library's callback and polled from main through waitUntil, so both are atomic.
std::atomic<int> connects{0}, deliveries{0};

// Counts connect and data events for every service; it returns 1 whatever the event.
int32_t onNotify(stIpnNotify *n)
{
    if (n->event == IPN_EV_CONNECT)
        ++connects;
    if (n->event == IPN_EV_DATA)
        ++deliveries;
    return 1;
}

// Multiplies the second statm field (resident pages) by the page size and converts to MiB, for
// example 5000 pages of 4096 bytes is 19.5 MiB. It yields 0 when the file cannot be opened or
// parsed.
double residentMiB()
{
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f || std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    if (f)
        std::fclose(f);
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Polls every 5 ms for at most 30 s and reports whether the target was reached. Callers ignore the
// result, so a timeout only means the next reading is taken early.
bool waitUntil(const std::atomic<int> &counter, int value)
{
    auto end = Clock::now() + 30s;
    while (counter.load() < value && Clock::now() < end)
        std::this_thread::sleep_for(5ms);
    return counter.load() >= value;
}

// Reads one byte at a time so nothing past the newline is consumed; this leaves the 8 mode bytes
// in the socket for attach's recv. It returns false on end of stream, error or the receive
// timeout.
bool readLine(int fd, std::string &line)
{
    line.clear();
    char c;
    while (recv(fd, &c, 1, 0) == 1) {
        line.push_back(c);
        if (c == '\n')
            return true;
    }
    return false;
}

// Repeats send until every byte is written. MSG_NOSIGNAL turns a closed peer into a false return
// instead of SIGPIPE, and a zero-byte send also counts as failure.
bool writeAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size) {
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// A raw client past "connect" and the mode packet; -1 on failure.
int attach(uint16_t port, const std::string &service)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    // The 10 s receive timeout bounds every readLine and the MSG_WAITALL recv, so a silent server
    // makes attach fail instead of hanging.
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string line;
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return close(fd), -1;
    // Skips the server's greeting lines up to the empty "\r\n" line.
    do {
        if (!readLine(fd, line))
            return close(fd), -1;
    } while (line != "\r\n");
    std::string hello = "hello memory\r\nconnect " + service + "\r\n";
    uint8_t mode[8];
    // After hello and connect, the second reply line must start with "0200" and exactly 8 mode
    // bytes must follow.
    if (!writeAll(fd, hello.data(), hello.size()) || !readLine(fd, line) || !readLine(fd, line) ||
        line.compare(0, 4, "0200") != 0 || recv(fd, mode, sizeof mode, MSG_WAITALL) != sizeof mode)
        return close(fd), -1;
    return fd;
}

} // namespace

int main(int argc, char **argv)
{
    bool idle = argc > 1 && std::strcmp(argv[1], "--idle") == 0;
    std::mt19937 rng{unsigned(getpid())};
    int32_t server = 0;
    uint16_t port = 0;
    // Tries up to 200 random ports in 20000–31999 until creation returns a nonzero handle. Seeding
    // with the pid gives concurrent runs different port sequences.
    for (int i = 0; i < 200 && !server; ++i) {
        port = uint16_t(20000 + rng() % 12000);
        server = IPNsrvdo(0, IPN_OP_CREATE, port);
    }
    if (!server || !IPNsrvdo(server, IPN_OP_RUN, 0)) {
        std::fprintf(stderr, "no server\n");
        return 1;
    }
    // Creates services "mem0" and "mem1", each capped at kPerService. attach alternates between
    // them with i % kServices, so each gets exactly 45 connections.
    for (int s = 0; s < kServices; ++s) {
        std::string name = "mem" + std::to_string(s);
        stIpnCreate rec{};
        rec.kind = 1;
        rec.options = IPN_OPT_CALLBACK;
        rec.mask = IPN_EV_CONNECT;
        rec.callback = onNotify;
        rec.name = name.c_str();
        rec.maximum = kPerService;
        int32_t n = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
        IPNsrvcdo(n, IPN_OP_RUN, nullptr);
    }
    // Allocated before the start reading so the client's own buffer is not counted in the growth.
    std::vector<uint8_t> payload(kLargest, 'm'); // the clients' side, before the first reading
    std::this_thread::sleep_for(200ms);
    const double start = residentMiB();

    std::vector<int> fds;
    for (int i = 0; i < kConnections; ++i) {
        int fd = attach(port, "mem" + std::to_string(i % kServices));
        if (fd < 0) {
            std::fprintf(stderr, "connection %d failed\n", i);
            return 1;
        }
        fds.push_back(fd);
    }
    // The wait's result is ignored; the extra 500 ms lets the server settle before the baseline is
    // read.
    waitUntil(connects, kConnections);
    std::this_thread::sleep_for(500ms);
    const double open = residentMiB();

    uint8_t head[12] = {5, 0, 0, 0, 1, 0, 0, 0};
    // Bytes 8–11 carry kLargest in host byte order; the first 8 bytes are the same for every
    // connection.
    std::memcpy(head + 8, &kLargest, 4); // little-endian here
    for (int fd : fds)
        if (!writeAll(fd, head, sizeof head) || !writeAll(fd, payload.data(), 1))
            return 1;
    std::this_thread::sleep_for(1s); // the connection threads take the headers in
    const double announced = residentMiB();

    // Sends the remaining kLargest − 1 bytes on each connection, one connection after another.
    for (int fd : fds)
        if (!writeAll(fd, payload.data() + 1, payload.size() - 1))
            return 1;
    waitUntil(deliveries, kConnections);
    const double received = residentMiB();

    double quiet = 0;
    if (idle) {
        std::this_thread::sleep_for(16s);
        quiet = residentMiB();
    }

    // Ratios divide by open − start, so if opening cost nothing they come out infinite or NaN.
    // Example: start 20 MiB, open 29, announced 47 gives 0.1 MiB per open connection and (47 − 20)
    // / 9 = 3.00x.
    const double perOpen = (open - start) / kConnections;
    std::printf("%d connections, largest payload %u bytes\n", kConnections, kLargest);
    std::printf("resident: start %.1f MiB, open %.1f, announced %.1f, received %.1f", start, open, announced, received);
    if (idle)
        std::printf(", quiet %.1f", quiet);
    std::printf("\nper connection (MiB): open %.3f, header announced %.3f, payload received %.3f\n", perOpen,
                (announced - open) / kConnections, (received - open) / kConnections);
    std::printf("ratio to an open connection: header announced %.2fx, payload received %.2fx",
                (announced - start) / (open - start), (received - start) / (open - start));
    if (idle)
        std::printf(", after the quiet period %.2fx", (quiet - start) / (open - start));
    std::printf("\n");
    for (int fd : fds)
        close(fd);
    return 0;
}
