// Stress: many client slots connecting, sending with acknowledgement, re-targeting and
// being destroyed, raw peers connecting and vanishing mid-way, broadcasts, and a second
// service created and destroyed under load — all at once. Built twice: against the
// shared library, and as a ThreadSanitizer copy that must report nothing.
// Exit code 0 when every check held.

#include "peer.h"
#include "plexor.h"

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

// kClients bounds the slot numbers that clientCallback accepts and that index `connected`.
constexpr int kClients = 30;
constexpr int kMessages = 100;
constexpr int kPeers = 6;
constexpr int kPeerRounds = 25;

// Failures are counted rather than aborting, so one run reports every failed check.
std::atomic<int> failures{0};
std::atomic<long> serviceData{0};
std::atomic<long> serviceConnects{0};
std::atomic<long> serviceDisconnects{0};
std::atomic<long> clientData{0};
// Indexed by client slot number 1..kClients, so entry 0 is unused. As static storage they start
// false.
std::atomic<bool> connected[kClients + 1];
std::atomic<bool> stop{false};

#define CHECK(cond)                                                                  \
    do {                                                                             \
        if (!(cond)) {                                                               \
            std::fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #cond);  \
            ++failures;                                                              \
        }                                                                            \
    } while (0)

// Shared by the "stress" and "churn" services. Setting result to the payload length is the
// acknowledgement value that clientWorker checks against the payload size.
int32_t serviceCallback(stIpnNotify *n)
{
    switch (n->event) {
    case IPN_EV_CONNECT: ++serviceConnects; break;
    case IPN_EV_DISCONNECT: ++serviceDisconnects; break;
    case IPN_EV_DATA:
        ++serviceData;
        n->result = n->value; // acknowledged with the payload length
        break;
    default: break;
    }
    return 1;
}

// Numbers outside 1..kClients are ignored, which keeps the index within `connected`.
int32_t clientCallback(stIpnNotify *n)
{
    if (n->number < 1 || n->number > kClients)
        return 1;
    switch (n->event) {
    case IPN_EV_CONNECT: connected[n->number] = true; break;
    case IPN_EV_DISCONNECT: connected[n->number] = false; break;
    case IPN_EV_DATA: ++clientData; break;
    default: break;
    }
    return 1;
}

// Tries up to 200 random ports in 20000..31999. A server that is created but will not run is
// closed before the next try. Returns 0 when no port works.
int32_t startServer(uint16_t &port)
{
    std::mt19937 rng(unsigned(getpid()) ^ unsigned(Clock::now().time_since_epoch().count()));
    for (int i = 0; i < 200; ++i) {
        int p = 20000 + int(rng() % 12000);
        int32_t n = IPNsrvdo(0, IPN_OP_CREATE, p);
        if (!n)
            continue;
        if (IPNsrvdo(n, IPN_OP_RUN, 0)) {
            port = uint16_t(p);
            return n;
        }
        IPNsrvdo(n, IPN_OP_CLOSE, 0);
    }
    return 0;
}

bool waitConnected(int32_t number, std::chrono::milliseconds limit)
{
    auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        if (connected[number].load())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

void clientWorker(int index, const std::string &target)
{
    stIpnCreate rec{};
    rec.kind = 1;
    rec.options = IPN_OPT_CALLBACK | IPN_OPT_WAITACK | IPN_OPT_AUTO;
    rec.mask = 0x70;
    rec.callback = clientCallback;
    std::string name = "client-" + std::to_string(index);
    rec.name = name.c_str();
    int32_t n = IPNcclido(0, IPN_OP_CREATE, &rec);
    CHECK(n >= 1 && n <= kClients);
    if (n < 1 || n > kClients)
        return;
    CHECK(IPNcclido(n, IPN_OP_TARGET, const_cast<char *>(target.c_str())) == 1);
    // Each worker sends a different size: index 3 sends 316 bytes of 'd'.
    std::string payload(size_t(16 + index * 100), char('a' + index));
    for (int i = 0; i < kMessages; ++i) {
        // Matches i = 10, 30, 50, 70 and 90, so each worker re-targets five times while sending.
        if (i % 20 == 10) {
            // Re-target to the same place: the connection is dropped and made again.
            CHECK(IPNcclido(n, IPN_OP_TARGET, const_cast<char *>(target.c_str())) == 1);
            std::this_thread::sleep_for(5ms);
        }
        int32_t r = 0;
        // Up to 400 attempts, each waiting up to 100 ms for the connect notification. A result of
        // 0 means the send was not acknowledged, so it is retried after 5 ms.
        for (int attempt = 0; attempt < 400 && r == 0; ++attempt) {
            if (!waitConnected(n, 100ms))
                continue;
            stIpnSendAll s{int32_t(sizeof(stIpnSendAll)), nullptr, int32_t(payload.size()), payload.data()};
            r = IPNcclido(n, IPN_OP_SEND, &s);
            if (r == 0)
                std::this_thread::sleep_for(5ms);
        }
        // Acknowledged with the length (the connection may drop between send and ack: 0, retried).
        CHECK(r == int32_t(payload.size()));
    }
    CHECK(IPNcclido(n, IPN_OP_CLOSE, nullptr) == 1);
}

void peerWorker(uint16_t port, int index)
{
    // Rounds vary the path: round 3 and every fourth round after it quit mid-handshake. Rounds 0,
    // 6, 9 and so on ask for "churn", which may not exist at that moment, while the rest ask for
    // "stress".
    for (int round = 0; round < kPeerRounds; ++round) {
        int fd = peer_connect(port, 5000);
        CHECK(fd >= 0);
        if (fd < 0)
            continue;
        const char *service = (round % 3 == 0) ? "churn" : "stress";
        char reply[256];
        if (round % 4 == 3) {
            // Vanish in the middle of the text phase.
            char line[256];
            peer_read_line(fd, line, sizeof line, 5000);
            peer_write_line(fd, "hello half");
            peer_close(fd);
            continue;
        }
        int code = peer_client_handshake(fd, "raw", service, reply, sizeof reply, 5000);
        if (code == 200) {
            peer_packet mode;
            // After a 200 reply, one packet is read before any data is sent, as attachPeer in the
            // API tests also does.
            if (peer_read_packet(fd, &mode, 5000) == 0) {
                uint8_t buf[12 + 64];
                for (int i = 0; i < 5; ++i) {
                    // Sequence numbers run 1..5, and 12 + 23 bytes fits in buf.
                    size_t len = peer_data_packet(buf, 0, i + 1, "raw-payload-raw-payload", 23);
                    if (peer_write(fd, buf, len) != 0)
                        break;
                }
            }
        } else {
            CHECK(code == 210 || code == 212 || code == -1); // the churning service may be gone
        }
        // Odd-indexed peers linger 0..6 ms before closing, so closes land at varied moments.
        if (index % 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(round % 7));
        peer_close(fd);
    }
}

// Broadcasts a 5-byte text to every connection of the "stress" service about every 3 ms until stop
// is set. Every broadcast must return 1.
void broadcaster(int32_t service)
{
    while (!stop.load()) {
        stIpnSendAll s{int32_t(sizeof(stIpnSendAll)), nullptr, 5, "tick!"};
        CHECK(IPNsrvcdo(service, IPN_OP_BROADCAST, &s) == 1);
        std::this_thread::sleep_for(3ms);
    }
}

// Repeatedly creates "churn" with a maximum of 5, runs it for 20 ms, stops it and closes it. Peers
// asking for "churn" therefore find it present, full or absent.
void churner()
{
    while (!stop.load()) {
        stIpnCreate rec{};
        rec.kind = 1;
        rec.options = IPN_OPT_CALLBACK | IPN_OPT_NOLOCK;
        rec.mask = 0x76;
        rec.callback = serviceCallback;
        rec.name = "churn";
        rec.maximum = 5;
        int32_t n = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
        if (n) {
            IPNsrvcdo(n, IPN_OP_RUN, nullptr);
            std::this_thread::sleep_for(20ms);
            IPNsrvcdo(n, IPN_OP_STOP, nullptr);
            std::this_thread::sleep_for(5ms);
            CHECK(IPNsrvcdo(n, IPN_OP_CLOSE, nullptr) == 1);
        }
        std::this_thread::sleep_for(10ms);
    }
}

} // namespace

int main()
{
    auto started = Clock::now();
    uint16_t port = 0;
    if (!startServer(port)) {
        std::fprintf(stderr, "no server\n");
        return 1;
    }
    stIpnCreate rec{};
    rec.kind = 1;
    rec.options = IPN_OPT_CALLBACK | IPN_OPT_RESULT;
    rec.mask = 0x70;
    rec.callback = serviceCallback;
    rec.name = "stress";
    rec.maximum = 50;
    int32_t service = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
    if (!service || IPNsrvcdo(service, IPN_OP_RUN, nullptr) != 1) {
        std::fprintf(stderr, "no service\n");
        return 1;
    }
    std::string target = "127.0.0.1:" + std::to_string(port) + "/stress";

    std::thread bcast(broadcaster, service);
    std::thread churn(churner);
    std::vector<std::thread> workers;
    for (int i = 0; i < kClients; ++i)
        workers.emplace_back(clientWorker, i, target);
    for (int i = 0; i < kPeers; ++i)
        workers.emplace_back(peerWorker, port, i);
    for (auto &t : workers)
        t.join();
    // stop is set only after every worker has joined, so broadcasts and churning overlap the whole
    // load.
    stop = true;
    bcast.join();
    churn.join();

    // Every slot gets free again once its destroying thread has finished.
    auto end = Clock::now() + 20s;
    bool allFree = false;
    while (!allFree && Clock::now() < end) {
        allFree = true;
        // A return of 0 from IPN_OP_SPARE_SET is taken to mean the slot is free. The loop polls
        // every 20 ms for up to 20 s.
        for (int n = 1; n <= kClients; ++n)
            if (IPNcclido(n, IPN_OP_SPARE_SET, nullptr) != 0)
                allFree = false;
        if (!allFree)
            std::this_thread::sleep_for(20ms);
    }
    CHECK(allFree);
    CHECK(IPNsrvcdo(service, IPN_OP_CLOSE, nullptr) == 1);
    end = Clock::now() + 20s;
    // Both counters include the "churn" services, since they share serviceCallback. After the
    // close, every connect must be matched by a disconnect.
    while (serviceDisconnects.load() < serviceConnects.load() && Clock::now() < end)
        std::this_thread::sleep_for(20ms);
    CHECK(serviceDisconnects.load() == serviceConnects.load());
    // Every client message must be acknowledged, giving at least 30 × 100 = 3000 data
    // notifications. Retries and raw peers can add more.
    CHECK(serviceData.load() >= long(kClients) * kMessages);

    double secs = std::chrono::duration<double>(Clock::now() - started).count();
    std::printf("stress: %ld data packets delivered to services, %ld broadcasts received, %ld connections, "
                "%.1f s, %d failed checks\n",
                serviceData.load(), clientData.load(), serviceConnects.load(), secs, failures.load());
    return failures.load() == 0 ? 0 : 1;
}
