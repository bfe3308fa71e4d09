// plexor against raw TCP with the same framing, on one loopback connection, in one run:
//  - round trip: a send that waits for the acknowledgement carrying the service's result,
//    against writing the 12-byte header and payload and reading a 12-byte reply;
//  - one-way throughput: packets sent without waiting, until the receiver has them all.
// Payloads of 14 B, 1 KiB, 64 KiB and 1 MiB. Each figure is the best of three runs after
// a warm-up run on the same connection; a run's round trip is its median.
// Usage: plexor_bench [scale]   (scale multiplies the message counts, default 1)

#include "plexor.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The time between two points, in seconds as a double.
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// Round trips are timed one by one and summarised by their median, which other work on a
// shared machine disturbs far less than the mean.
double median(std::vector<double> &v)
{
    // nth_element reorders the caller's vector only far enough to place the middle value. For an
    // even count this is the upper middle value.
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------- raw TCP baseline

void put32(uint8_t *p, uint32_t v)
{
    // Writes little-endian whatever the host's byte order: 14 becomes the bytes 14, 0, 0, 0.
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
// The cast on the top byte makes the shift by 24 unsigned, so bytes of 128 and above do not land
// in the sign bit of int.
uint32_t get32(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Loops because recv may return fewer bytes than asked for. Returns false when the peer closes (0)
// or on an error.
bool readAll(int fd, void *buf, size_t n)
{
    auto *p = static_cast<uint8_t *>(buf);
    while (n) {
        ssize_t r = recv(fd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= size_t(r);
    }
    return true;
}

// Sends header and payload with one gathered sendmsg. After a partial send, fully sent entries are
// dropped and the first remaining one is trimmed. With a 12-byte header and 1024-byte payload, a
// return of 500 drops the header, leaving 1024 - 488 = 536 payload bytes from offset 488.
// MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
bool writePacket(int fd, const uint8_t *head, size_t headSize, const void *payload, size_t size)
{
    iovec iov[2] = {{const_cast<uint8_t *>(head), headSize}, {const_cast<void *>(payload), size}};
    msghdr msg{};
    msg.msg_iov = iov;
    msg.msg_iovlen = size ? 2 : 1;
    size_t left = headSize + size;
    while (left) {
        ssize_t r = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (r <= 0)
            return false;
        left -= size_t(r);
        size_t done = size_t(r);
        while (msg.msg_iovlen && done >= msg.msg_iov[0].iov_len) {
            done -= msg.msg_iov[0].iov_len;
            ++msg.msg_iov;
            --msg.msg_iovlen;
        }
        if (msg.msg_iovlen) {
            msg.msg_iov[0].iov_base = static_cast<char *>(msg.msg_iov[0].iov_base) + done;
            msg.msg_iov[0].iov_len -= done;
        }
    }
    return true;
}

// A connected client and server socket over loopback. The listener binds port 0 and learns the
// port the kernel picked through getsockname, and is closed once the single connection is
// accepted. TCP_NODELAY on both ends keeps Nagle's algorithm from holding back small frames.
struct RawPair {
    int client = -1, server = -1;
    RawPair()
    {
        int l = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(l, reinterpret_cast<sockaddr *>(&a), sizeof a);
        listen(l, 1);
        socklen_t len = sizeof a;
        getsockname(l, reinterpret_cast<sockaddr *>(&a), &len);
        client = socket(AF_INET, SOCK_STREAM, 0);
        connect(client, reinterpret_cast<sockaddr *>(&a), sizeof a);
        server = accept(l, nullptr, nullptr);
        close(l);
        int one = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawPair()
    {
        close(client);
        close(server);
    }
};

// Round trips: the server reads header and payload, answers a 12-byte acknowledgement.
double rawRoundTrip(RawPair &pair, size_t size, int count)
{
    // Frame layout: bytes 4 to 7 carry the sequence number and bytes 8 to 11 the payload length,
    // both little-endian. The echo thread sends that length back in its acknowledgement, and the
    // client aborts on a mismatch.
    std::thread echo([&] {
        std::vector<uint8_t> buf(size + 12);
        uint8_t ack[12] = {6, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            if (!readAll(pair.server, buf.data(), 12))
                return;
            uint32_t len = get32(buf.data() + 8);
            if (!readAll(pair.server, buf.data() + 12, len))
                return;
            put32(ack + 8, len);
            writePacket(pair.server, ack, 12, nullptr, 0);
        }
    });
    std::vector<uint8_t> payload(size, 'p');
    uint8_t head[12] = {5, 0, 0, 0};
    uint8_t ack[12];
    // Each trip is timed on its own and the run is summarised by the median.
    std::vector<double> times(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        put32(head + 4, uint32_t(i + 1));
        put32(head + 8, uint32_t(size));
        writePacket(pair.client, head, 12, payload.data(), size);
        readAll(pair.client, ack, 12);
        if (get32(ack + 8) != size)
            std::abort();
        times[size_t(i)] = seconds(start, Clock::now());
    }
    echo.join();
    return median(times);
}

// One-way: the receiver parses frames out of a 64 KiB buffer.
double rawThroughput(RawPair &pair, size_t size, int count)
{
    // need copies bytes out of the 64 KiB buffer and refills it with recv whenever it runs dry, so
    // a frame split across reads and many frames in one read are both handled. A full read of
    // 14-byte payloads holds about 65536 / 26 ≈ 2520 frames.
    std::thread sink([&] {
        std::vector<uint8_t> buf(65536);
        std::vector<uint8_t> payload(size);
        size_t have = 0, at = 0;
        long got = 0;
        auto need = [&](uint8_t *dst, size_t n) {
            while (n) {
                if (at == have) {
                    ssize_t r = recv(pair.server, buf.data(), buf.size(), 0);
                    if (r <= 0)
                        return false;
                    have = size_t(r);
                    at = 0;
                }
                size_t k = std::min(n, have - at);
                std::memcpy(dst, buf.data() + at, k);
                at += k;
                dst += k;
                n -= k;
            }
            return true;
        };
        uint8_t head[12];
        while (got < count) {
            if (!need(head, 12) || !need(payload.data(), get32(head + 8)))
                return;
            ++got;
        }
        // The single byte tells the sender that all count frames have arrived. The timing stops on
        // it, so the figure covers delivery and not just queuing into the socket.
        uint8_t done = 1;
        send(pair.server, &done, 1, MSG_NOSIGNAL);
    });
    std::vector<uint8_t> payload(size, 'p');
    uint8_t head[12] = {5, 0, 0, 0};
    auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        put32(head + 4, uint32_t(i + 1));
        put32(head + 8, uint32_t(size));
        writePacket(pair.client, head, 12, payload.data(), size);
    }
    uint8_t done;
    readAll(pair.client, &done, 1);
    double t = seconds(start, Clock::now());
    sink.join();
    // Counts payload bytes only, without headers. For example, 100000 × 1024 bytes in 0.5 s is
    // 204.8 MB/s once main divides by 1e6.
    return double(size) * count / t;
}

// ---------------------------------------------------------------- plexor

std::atomic<long> received{0};

// For data events, copies the notification's value into its result; returns 1 for every event.
int32_t echoResult(stIpnNotify *n)
{
    if (n->event == IPN_EV_DATA)
        n->result = n->value;
    return 1;
}

// The relaxed order is enough, because plexorThroughput reads nothing but this counter.
int32_t countData(stIpnNotify *n)
{
    if (n->event == IPN_EV_DATA)
        received.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

std::atomic<bool> connected{false};
// Sets the flag that makeClient polls while it waits for the connection.
int32_t clientEvents(stIpnNotify *n)
{
    if (n->event == IPN_EV_CONNECT)
        connected = true;
    if (n->event == IPN_EV_DISCONNECT)
        connected = false;
    return 1;
}

uint16_t port = 0;

// Tries random ports from 20000 to 31999, seeded by the process id, up to 200 times. A server that
// is created but will not run is closed before the next try. The chosen port is kept in port for
// the clients' targets.
bool startServer()
{
    std::mt19937 rng{unsigned(getpid())};
    for (int i = 0; i < 200; ++i) {
        int p = 20000 + int(rng() % 12000);
        int32_t n = IPNsrvdo(0, IPN_OP_CREATE, p);
        if (n && IPNsrvdo(n, IPN_OP_RUN, 0)) {
            port = uint16_t(p);
            return true;
        }
        if (n)
            IPNsrvdo(n, IPN_OP_CLOSE, 0);
    }
    return false;
}

// A service that accepts at most one client, with mask 0. The handle is returned as created.
int32_t makeService(const char *name, uint32_t options, IpnCallback cb)
{
    stIpnCreate rec{};
    rec.kind = 1;
    rec.options = options;
    rec.mask = 0;
    rec.callback = cb;
    rec.name = name;
    rec.maximum = 1;
    int32_t n = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
    IPNsrvcdo(n, IPN_OP_RUN, nullptr);
    return n;
}

int32_t makeClient(const char *service, uint32_t options)
{
    stIpnCreate rec{};
    rec.kind = 1;
    rec.options = options;
    rec.mask = IPN_EV_CONNECT | IPN_EV_DISCONNECT;
    rec.callback = clientEvents;
    rec.name = "bench";
    connected = false;
    int32_t n = IPNcclido(0, IPN_OP_CREATE, &rec);
    std::string target = "127.0.0.1:" + std::to_string(port) + "/" + service;
    IPNcclido(n, IPN_OP_TARGET, const_cast<char *>(target.c_str()));
    auto end = Clock::now() + 10s;
    while (!connected && Clock::now() < end)
        std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(50ms); // the mode packets cross
    return n;
}

// After closing, polls every millisecond for at most 10 s until IPN_OP_SPARE_SET returns 0.
void dropClient(int32_t n)
{
    IPNcclido(n, IPN_OP_CLOSE, nullptr);
    auto end = Clock::now() + 10s;
    while (IPNcclido(n, IPN_OP_SPARE_SET, nullptr) != 0 && Clock::now() < end)
        std::this_thread::sleep_for(1ms);
}

// The client is created with IPN_OPT_WAITACK, so each send returns only after the acknowledgement.
// Any return other than the payload size aborts the run.
double plexorRoundTrip(int32_t client, size_t size, int count)
{
    std::vector<uint8_t> payload(size, 'p');
    stIpnSendAll s{int32_t(sizeof(stIpnSendAll)), nullptr, int32_t(size), payload.data()};
    std::vector<double> times(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto start = Clock::now();
        if (IPNcclido(client, IPN_OP_SEND, &s) != int32_t(size))
            std::abort();
        times[size_t(i)] = seconds(start, Clock::now());
    }
    return median(times);
}

// Sends without waiting, then yields until the sink's callback has counted count more data events.
// The count is taken before the run because the counter keeps growing across runs on the same
// connection.
double plexorThroughput(int32_t client, size_t size, int count)
{
    std::vector<uint8_t> payload(size, 'p');
    stIpnSendAll s{int32_t(sizeof(stIpnSendAll)), nullptr, int32_t(size), payload.data()};
    long before = received.load();
    auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        if (IPNcclido(client, IPN_OP_SEND, &s) == 0)
            std::abort();
    while (received.load() - before < count)
        std::this_thread::yield();
    return double(size) * count / seconds(start, Clock::now());
}

// One warm-up run (connections and buffers grown), then the best of three.
template <class F> double bestOf3Min(F f)
{
    // The first call is a warm-up and its result is discarded.
    f();
    double best = 1e300;
    for (int i = 0; i < 3; ++i)
        best = std::min(best, f());
    return best;
}

template <class F> double bestOf3Max(F f)
{
    // Throughput is better when higher, so this keeps the largest of the three.
    f();
    double best = 0;
    for (int i = 0; i < 3; ++i)
        best = std::max(best, f());
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    // A scale of 0 or a non-numeric argument still leaves at least 10 messages, through the clamps
    // in the loop.
    double scale = argc > 1 ? std::atof(argv[1]) : 1.0;
    if (!startServer()) {
        std::fprintf(stderr, "no server\n");
        return 1;
    }
    // Both services live for the whole run. echo returns results for the acknowledged round trips,
    // and sink only counts data.
    makeService("echo", IPN_OPT_CALLBACK | IPN_OPT_RESULT, echoResult);
    makeService("sink", IPN_OPT_CALLBACK, countData);

    struct Size {
        const char *name;
        size_t bytes;
        int roundTrips;
        int messages;
    };
    // Counts are scaled per size: scale 0.5 gives 1 MiB 100 round trips and 200 messages, while
    // scale 0.0001 turns 20000 into 2, which is raised to 10.
    const Size sizes[] = {
        {"14 B", 14, 20000, 200000},
        {"1 KiB", 1024, 20000, 100000},
        {"64 KiB", 65536, 2000, 5000},
        {"1 MiB", 1048576, 200, 400},
    };

    std::printf("plexor against raw TCP with the same framing, one loopback connection\n"
                "(round trip: median of each run, best of 3 runs; throughput: best of 3 runs)\n\n");
    std::printf("%-8s | %12s %12s %7s | %12s %12s %7s\n", "payload", "plexor RTT", "raw RTT", "ratio",
                "plexor MB/s", "raw MB/s", "ratio");
    std::printf("---------+-------------------------------------+-------------------------------------\n");
    for (const Size &s : sizes) {
        int rt = std::max(10, int(s.roundTrips * scale));
        int msgs = std::max(10, int(s.messages * scale));

        // Each size gets fresh clients and raw pairs. Each plexor client is dropped before its raw
        // pair opens, so the two never run at once, and both raw pairs are closed at the end of
        // the iteration.
        int32_t acked = makeClient("echo", IPN_OPT_CALLBACK | IPN_OPT_WAITACK);
        double libRtt = bestOf3Min([&] { return plexorRoundTrip(acked, s.bytes, rt); });
        dropClient(acked);
        RawPair rttPair;
        double rawRtt = bestOf3Min([&] { return rawRoundTrip(rttPair, s.bytes, rt); });

        int32_t oneWay = makeClient("sink", IPN_OPT_CALLBACK);
        double libTput = bestOf3Max([&] { return plexorThroughput(oneWay, s.bytes, msgs); });
        dropClient(oneWay);
        RawPair tputPair;
        double rawTput = bestOf3Max([&] { return rawThroughput(tputPair, s.bytes, msgs); });

        // A lower RTT ratio is better, and a higher throughput ratio is better.
        std::printf("%-8s | %9.1f us %9.1f us %6.2fx | %12.1f %12.1f %6.2fx\n", s.name, libRtt * 1e6, rawRtt * 1e6,
                    libRtt / rawRtt, libTput / 1e6, rawTput / 1e6, libTput / rawTput);
        // Flushed so that each row shows as soon as its size is done.
        std::fflush(stdout);
    }
    std::printf("\nRTT ratio = plexor / raw (goal: at most 1.5); throughput ratio = plexor / raw "
                "(goal for 14 B: at least 0.5)\n");
    return 0;
}
