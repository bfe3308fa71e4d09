// Tables and their limits, operation codes, delivery by event and by message, the simple
// interface and the redirector.

#include "support.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <atomic>

using namespace plexortest;

namespace {

// Returns a socket ready for data packets, or -1 with the socket closed. It needs a 200 reply to
// "connect" and then reads one packet.
int attachPeer(uint16_t port, const char *service, const char *name = "peer")
{
    int fd = peer_connect(port, kWait);
    if (fd < 0)
        return -1;
    char reply[256];
    if (peer_client_handshake(fd, name, service, reply, sizeof reply, kWait) != 200) {
        peer_close(fd);
        return -1;
    }
    peer_packet mode;
    if (peer_read_packet(fd, &mode, kWait) != 0) {
        peer_close(fd);
        return -1;
    }
    return fd;
}

// Sends one data packet with id 0 and sequence 1. ASSERT_EQ in a void helper ends only this
// helper, not the calling test.
void sendData(int fd, const std::string &payload)
{
    std::vector<uint8_t> buf(12 + payload.size());
    size_t n = peer_data_packet(buf.data(), 0, 1, payload.data(), int32_t(payload.size()));
    ASSERT_EQ(peer_write(fd, buf.data(), n), 0);
}

} // namespace

// Ten servers get numbers 1..10 in order, and an eleventh create is refused. After server 3 is
// closed, the next create reuses number 3.
TEST(Tables, ElevenServersAreRefused)
{
    std::vector<int32_t> made;
    uint16_t port;
    for (int i = 0; i < 10; ++i) {
        int32_t n = startServer(port);
        ASSERT_EQ(n, i + 1);
        made.push_back(n);
    }
    EXPECT_EQ(IPNsrvdo(0, IPN_OP_CREATE, 20000 + (getpid() % 12000)), 0);
    EXPECT_EQ(IPNsrvdo(3, IPN_OP_CLOSE, 0), 1);
    EXPECT_EQ(IPNsrvdo(3, IPN_OP_RUN, 0), 0); // a free slot
    EXPECT_EQ(startServer(port), 3);
}

TEST(Tables, SecondServerOnAHeldPortIsRefused)
{
    // A created server holds its port before it runs: a second create on it fails.
    int32_t first = 0;
    int port = 0;
    for (int i = 0; i < 200 && !first; ++i) {
        // Each try derives a different port from the pid and steps 977 per attempt, modulo 12000.
        port = 20000 + int((unsigned(getpid()) * 31u + unsigned(i) * 977u) % 12000u);
        first = IPNsrvdo(0, IPN_OP_CREATE, port);
    }
    ASSERT_NE(first, 0);
    EXPECT_EQ(IPNsrvdo(0, IPN_OP_CREATE, port), 0);
    ASSERT_EQ(IPNsrvdo(first, IPN_OP_RUN, 0), 1);
    EXPECT_EQ(IPNsrvdo(0, IPN_OP_CREATE, port), 0);
    int fd = peer_connect(uint16_t(port), kWait);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(skipBanner(fd)); // the first server still serves the port
    peer_close(fd);
    ASSERT_EQ(IPNsrvdo(first, IPN_OP_CLOSE, 0), 1);
    int32_t again = IPNsrvdo(0, IPN_OP_CREATE, port);
    EXPECT_NE(again, 0); // free again once closed
    EXPECT_EQ(IPNsrvdo(again, IPN_OP_RUN, 0), 1);
}

TEST(Tables, TwentyOneServicesAreRefused)
{
    uint16_t port;
    ASSERT_NE(startServer(port), 0);
    for (int i = 1; i <= 20; ++i) {
        stIpnCreate rec = createRecord(nullptr, IPN_OPT_CALLBACK, 0x70);
        // Services are numbered 1..20 in creation order. A 21st is refused even though it has a
        // name.
        ASSERT_EQ(IPNsrvcdo(0, IPN_OP_CREATE, &rec), i);
    }
    stIpnCreate rec = createRecord("x", IPN_OPT_CALLBACK, 0x70);
    EXPECT_EQ(IPNsrvcdo(0, IPN_OP_CREATE, &rec), 0);
    // Unnamed services are named after their number.
    IPNsrvcdo(3, IPN_OP_RUN, nullptr);
    int fd = attachPeer(port, "3");
    EXPECT_GE(fd, 0);
    peer_close(fd);
}

TEST(Tables, FiftyOneClientSlotsAreRefused)
{
    for (int i = 1; i <= 50; ++i) {
        stIpnCreate rec = createRecord(nullptr, IPN_OPT_CALLBACK, 0);
        ASSERT_EQ(IPNcclido(0, IPN_OP_CREATE, &rec), i);
    }
    stIpnCreate rec = createRecord("x", IPN_OPT_CALLBACK, 0);
    EXPECT_EQ(IPNcclido(0, IPN_OP_CREATE, &rec), 0);
}

TEST(Tables, RefusedRecordsNumbersAndOperations)
{
    uint16_t port;
    int32_t server = startServer(port);
    ASSERT_NE(server, 0);
    // A kind of 0 and a null record are each refused by both service and client create.
    stIpnCreate zero = createRecord("z", IPN_OPT_CALLBACK, 0);
    zero.kind = 0;
    EXPECT_EQ(IPNsrvcdo(0, IPN_OP_CREATE, &zero), 0);
    EXPECT_EQ(IPNcclido(0, IPN_OP_CREATE, &zero), 0);
    EXPECT_EQ(IPNsrvcdo(0, IPN_OP_CREATE, nullptr), 0);
    EXPECT_EQ(IPNcclido(0, IPN_OP_CREATE, nullptr), 0);

    int32_t svc = startService("s");
    stIpnCreate crec = createRecord("c", IPN_OPT_CALLBACK, 0);
    int32_t cl = IPNcclido(0, IPN_OP_CREATE, &crec);
    ASSERT_NE(svc, 0);
    ASSERT_NE(cl, 0);
    // Every listed code is refused by all four entry points. When op is 0, IPNdo and IPNsrvdo are
    // called with 1 and 5 instead, and those must also return 0.
    for (int32_t op : {0, 11, 12, 13, 17, 22, 99, -1}) {
        EXPECT_EQ(IPNdo(op == 0 ? 1 : op), 0) << op;
        EXPECT_EQ(IPNsrvdo(server, op == 0 ? 5 : op, 0), 0) << op;
        EXPECT_EQ(IPNsrvcdo(svc, op, nullptr), 0) << op;
        EXPECT_EQ(IPNcclido(cl, op, nullptr), 0) << op;
    }
    EXPECT_EQ(IPNcclido(cl, IPN_OP_ACK, nullptr), 0);       // clients have no acknowledgement
    EXPECT_EQ(IPNcclido(cl, IPN_OP_BROADCAST, nullptr), 0);
    // Service and server numbers must lie in 1..20 and client numbers in 1..50; anything outside
    // is refused.
    for (int32_t bad : {0, -1, 21, 1000}) {
        EXPECT_EQ(IPNsrvcdo(bad, IPN_OP_RUN, nullptr), 0);
        EXPECT_EQ(IPNsrvdo(bad, IPN_OP_RUN, 0), 0);
    }
    for (int32_t bad : {0, -1, 51, 1000})
        EXPECT_EQ(IPNcclido(bad, IPN_OP_DISCONNECT, nullptr), 0);
    EXPECT_EQ(IPNsrvcdo(svc + 1, IPN_OP_RUN, nullptr), 0); // free slot
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SPARE_SET, nullptr), 1);
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SPARE_CLR, nullptr), 1);
    EXPECT_EQ(IPNcclido(cl, IPN_OP_SPARE_SET, nullptr), 1);
    EXPECT_EQ(IPNcclido(cl, IPN_OP_SPARE_CLR, nullptr), 1);
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_EVENT, nullptr), 0); // no IPN_OPT_EVENT
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_ACK, nullptr), 0);   // no acknowledging option
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_QUERY, nullptr), 0);
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_OWNER, nullptr), 0);
    EXPECT_EQ(IPNdo(IPN_OP_CREATE), 1); // already started
}

TEST(Tables, DefaultServerOnPort21300)
{
    // Uses the fixed default port; skipped when another process holds it.
    stIpnCreate rec = createRecord("first", IPN_OPT_CALLBACK, 0x70);
    int32_t svc = IPNsrvcdo(0, IPN_OP_CREATE, &rec); // creates and runs the default server
    ASSERT_NE(svc, 0);
    // If STOP does not return 1, the created default server is taken not to hold port 21300.
    if (IPNsrvdo(1, IPN_OP_STOP, 0) != 1)
        GTEST_SKIP() << "port 21300 is held by another process";
    ASSERT_EQ(IPNsrvdo(1, IPN_OP_RUN, 0), 1);
    EXPECT_EQ(IPNsrvdo(0, IPN_OP_CREATE, 80), 0); // port 80 means 21300, which is ours now
    IPNsrvcdo(svc, IPN_OP_RUN, nullptr);
    int fd = attachPeer(21300, "first");
    EXPECT_GE(fd, 0);
    peer_close(fd);
    ASSERT_EQ(IPNsrvdo(1, IPN_OP_CLOSE, 0), 1);
    // After server 1 closes, creating with port 80 must take 21300 again and serve "first" there.
    int32_t byPort80 = IPNsrvdo(0, IPN_OP_CREATE, 80);
    if (!byPort80)
        GTEST_SKIP() << "port 21300 was taken meanwhile";
    ASSERT_EQ(IPNsrvdo(byPort80, IPN_OP_RUN, 0), 1);
    fd = attachPeer(21300, "first");
    EXPECT_GE(fd, 0);
    peer_close(fd);
    EXPECT_EQ(IPNdo(IPN_OP_DEFAULT), 1);
}

TEST(Delivery, ByEvent)
{
    uint16_t port;
    ASSERT_NE(startServer(port), 0);
    stIpnCreate rec = createRecord("ev", IPN_OPT_EVENT, 0x70);
    int32_t svc = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
    ASSERT_NE(svc, 0);
    IPNsrvcdo(svc, IPN_OP_RUN, nullptr);
    // The returned descriptor is polled for readiness. Reading its 8-byte counter clears it, so
    // the second poll can only succeed on the data notification.
    int efd = IPNsrvcdo(svc, IPN_OP_EVENT, nullptr);
    ASSERT_GT(efd, 0);
    int fd = attachPeer(port, "ev");
    ASSERT_GE(fd, 0);
    pollfd p{efd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, kWait), 1); // connect notification
    uint64_t v;
    ASSERT_EQ(read(efd, &v, sizeof v), ssize_t(sizeof v));
    sendData(fd, "x");
    ASSERT_EQ(poll(&p, 1, kWait), 1);
    peer_close(fd);
}

namespace {
std::atomic<int> messages{0};
std::atomic<void *> lastWindow{nullptr};
std::atomic<uint32_t> lastMessage{0};
std::atomic<int32_t> lastEvent{0};
// first carries the notification record. A data notification gets result 5, which the peer then
// sees in the acknowledgement.
intptr_t messageProc(void *window, uint32_t message, uintptr_t first, intptr_t second)
{
    auto *n = reinterpret_cast<stIpnNotify *>(first);
    lastWindow = window;
    lastMessage = message;
    lastEvent = n->event;
    if (n->event == IPN_EV_DATA)
        n->result = 5;
    ++messages;
    EXPECT_EQ(second, 0);
    return 0;
}
} // namespace

TEST(Delivery, ByMessage)
{
    uint16_t port;
    ASSERT_NE(startServer(port), 0);
    IPNsetmsgproc(messageProc);
    int window = 0;
    stIpnCreate rec = createRecord("msg", IPN_OPT_MESSAGE | IPN_OPT_RESULT, 0x70);
    rec.window = &window;
    rec.message = 0x400 + 7;
    int32_t svc = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
    ASSERT_NE(svc, 0);
    IPNsrvcdo(svc, IPN_OP_RUN, nullptr);
    int fd = attachPeer(port, "msg");
    ASSERT_GE(fd, 0);
    sendData(fd, "x");
    peer_packet ack;
    ASSERT_EQ(peer_read_packet(fd, &ack, kWait), 0);
    // The ack's value field carries the result 5 set by messageProc.
    EXPECT_EQ(ack.b, 5);
    EXPECT_EQ(lastWindow.load(), &window);
    EXPECT_EQ(lastMessage.load(), 0x407u);
    EXPECT_EQ(lastEvent.load(), IPN_EV_DATA);
    EXPECT_EQ(messages.load(), 2); // connect and data
    peer_close(fd);
    // IPNsetmsgproc hands back the procedure it replaces.
    EXPECT_EQ(IPNsetmsgproc(nullptr), messageProc);
}

namespace {
struct WindowLog {
    std::mutex m;
    std::vector<std::pair<uintptr_t, std::string>> frames; // count, frame from the length on
};
WindowLog &serverWindow = *new WindowLog; // never destroyed: see Recorder
WindowLog &clientWindow = *new WindowLog;
// window is the WindowLog given to SrvInit or CliInit, and second points at a frame's two-byte
// length. The code treats the byte two before it as the frame type, and only type 3 has a body of
// that length. Client "hi" is therefore stored as "\x03\x02\x00hi", with count 1.
intptr_t simpleProc(void *window, uint32_t message, uintptr_t first, intptr_t second)
{
    auto *w = static_cast<WindowLog *>(window);
    const auto *p = reinterpret_cast<const uint8_t *>(second);
    std::lock_guard<std::mutex> g(w->m);
    uint16_t len = uint16_t(p[0] | (p[1] << 8));
    std::string frame(reinterpret_cast<const char *>(p), 2);
    if (p[-2] == 3)
        frame.append(reinterpret_cast<const char *>(p + 2), len);
    w->frames.emplace_back(first, std::string(1, char(p[-2])) + frame);
    EXPECT_EQ(message, w == &serverWindow ? 0x501u : 0x502u);
    return 0;
}
} // namespace

TEST(Simple, ServerAndClient)
{
    uint16_t port;
    ASSERT_NE(startServer(port), 0);
    IPNsetmsgproc(simpleProc);
    stIpnStat st;
    // Filled with 0x5a so any write by SrvGetStat would show up. Before SrvInit it must return -1
    // and leave the record untouched.
    std::memset(&st, 0x5a, sizeof st);
    EXPECT_EQ(SrvGetStat(&st), -1);
    EXPECT_EQ(st.received, 0x5a5a5a5a); // untouched
    EXPECT_EQ(CliGetStat(nullptr), -1);
    EXPECT_EQ(SrvSend("x", 1), 0);
    EXPECT_EQ(CliSend("x", 1), 0);
    EXPECT_EQ(SrvSendCOM(1), 0);
    EXPECT_EQ(CliSendUPD(1), 0);
    EXPECT_EQ(SrvSetDebug(5), 0);
    EXPECT_EQ(CliSetDebug(5), 0);

    int32_t svc = SrvInit(&serverWindow, 0x501, 12345, 5);
    ASSERT_NE(svc, 0);
    // A second SrvInit returns the same service number.
    EXPECT_EQ(SrvInit(nullptr, 0, 0, 5), svc);
    std::string address = "127.0.0.1:" + std::to_string(port);
    EXPECT_EQ(CliInit(&clientWindow, 0x502, address.c_str(), 0), 11);
    ASSERT_TRUE(eventually([] { return CliGetStat(nullptr) == 1 && SrvGetStat(nullptr) == 1; }));

    EXPECT_NE(CliSend("hi", 2), 0);
    ASSERT_TRUE(eventually([] {
        std::lock_guard<std::mutex> g(serverWindow.m);
        return serverWindow.frames.size() == 1;
    }));
    {
        std::lock_guard<std::mutex> g(serverWindow.m);
        EXPECT_EQ(serverWindow.frames[0].first, 1u);
        EXPECT_EQ(serverWindow.frames[0].second, std::string("\x03\x02\x00hi", 5));
    }
    EXPECT_NE(CliSendUPD(0x0107), 0);
    std::string text(1024, 't');
    // Up to 1024 bytes are accepted; 1025 and -1 are refused.
    EXPECT_EQ(SrvSend(text.data(), 1024), 1);
    EXPECT_EQ(SrvSend(text.data(), 1025), 0);
    EXPECT_EQ(SrvSend(text.data(), -1), 0);
    EXPECT_EQ(CliSend(text.data(), 1025), 0);
    EXPECT_EQ(CliSendBuf(text.data(), -5), 0);
    EXPECT_EQ(SrvSendBuf(nullptr, 5), 0);
    EXPECT_EQ(SrvSendCOM(9), 1);
    ASSERT_TRUE(eventually([] {
        std::lock_guard<std::mutex> g(clientWindow.m);
        return clientWindow.frames.size() == 2;
    }));
    ASSERT_TRUE(eventually([] {
        std::lock_guard<std::mutex> g(serverWindow.m);
        return serverWindow.frames.size() == 2;
    }));
    {
        std::lock_guard<std::mutex> g(clientWindow.m);
        EXPECT_EQ(clientWindow.frames[0].first, 1u);
        // The length 1024 travels as 00 04, little-endian, followed by the text.
        EXPECT_EQ(clientWindow.frames[0].second, std::string("\x03\x00\x04", 3) + text);
        EXPECT_EQ(clientWindow.frames[1].first, 2u);
        // SrvSendCOM(9) arrives as type 1 with 09 00. CliSendUPD(0x0107) arrives as type 4 with 07
        // 01.
        EXPECT_EQ(clientWindow.frames[1].second, std::string("\x01\x09\x00", 3));
        std::lock_guard<std::mutex> g2(serverWindow.m);
        EXPECT_EQ(serverWindow.frames[1].second, std::string("\x04\x07\x01", 3));
    }
    stIpnStat srv{}, cli{};
    EXPECT_EQ(SrvGetStat(&srv), 1);
    EXPECT_EQ(srv.received, 2);
    EXPECT_EQ(srv.bytesReceived, 6 + 4);
    EXPECT_EQ(srv.sent, 2);
    // Byte counts exceed the bodies: the 1024-byte text counts as 1028, and SrvSendCOM adds 4
    // more.
    EXPECT_EQ(srv.bytesSent, 1028 + 4);
    EXPECT_EQ(srv.connections, 1);
    EXPECT_EQ(srv.lastResult, 1);
    EXPECT_EQ(CliGetStat(&cli), 1);
    EXPECT_EQ(cli.received, 2);
    EXPECT_EQ(cli.bytesReceived, 1028 + 4);
    EXPECT_EQ(cli.sent, 2);
    EXPECT_EQ(cli.connections, 1);

    // An unresolvable host and an empty address both return 10.
    EXPECT_EQ(CliInit(nullptr, 0, "nosuchhost.invalid", 0), 10);
    EXPECT_EQ(CliInit(nullptr, 0, "", 0), 10);
    EXPECT_EQ(CliClose(), 1);
    EXPECT_EQ(CliGetStat(nullptr), -1);
    // Once the client has closed, the server stat reports 0 while the server still exists. After
    // SrvClose it reports -1, and a second SrvClose returns 0.
    ASSERT_TRUE(eventually([] { return SrvGetStat(nullptr) == 0; }));
    EXPECT_EQ(SrvClose(), 1);
    EXPECT_EQ(SrvGetStat(nullptr), -1);
    EXPECT_EQ(SrvClose(), 0);
}

TEST(Redirector, CreateAndDestroy)
{
    uint16_t port;
    ASSERT_NE(startServer(port), 0);
    // With no redirector running, OFF returns 1. The first ON returns 2 and the second returns 1.
    // Its peer gets no reply, and OFF while it runs returns 2 and closes that peer's connection.
    EXPECT_EQ(IPNdo(IPN_OP_REDIR_OFF), 1);
    EXPECT_EQ(IPNdo(IPN_OP_REDIR_ON), 2);
    EXPECT_EQ(IPNdo(IPN_OP_REDIR_ON), 1);
    int fd = attachPeer(port, "redirector", "host-a");
    ASSERT_GE(fd, 0);
    sendData(fd, "payload");
    EXPECT_TRUE(peer_quiet(fd, 200)); // nothing is answered
    EXPECT_EQ(IPNdo(IPN_OP_REDIR_OFF), 2);
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
    EXPECT_EQ(IPNdo(IPN_OP_REDIR_OFF), 1);
    peer_close(fd);
}

TEST(Library, StopClosesOnlyTheLog)
{
    uint16_t port;
    ASSERT_NE(startServer(port), 0);
    ASSERT_NE(startService("stays"), 0);
    // IPNdo(IPN_OP_CLOSE) leaves the server and the service running, so attaching afterwards must
    // still succeed.
    EXPECT_EQ(IPNdo(IPN_OP_CLOSE), 1);
    int fd = attachPeer(port, "stays");
    EXPECT_GE(fd, 0);
    peer_close(fd);
}
