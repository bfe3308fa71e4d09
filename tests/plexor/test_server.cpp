// The server side of the protocol, seen from an independent peer over loopback TCP.

#include "support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <atomic>
#include <stdexcept>

using namespace plexortest;

namespace {

class ServerWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        server = startServer(port);
        ASSERT_NE(server, 0);
    }
    void TearDown() override
    {
        for (int fd : fds)
            peer_close(fd);
    }
    int open()
    {
        int fd = peer_connect(port, kWait);
        EXPECT_GE(fd, 0);
        fds.push_back(fd);
        return fd;
    }
    int openPastBanner()
    {
        int fd = open();
        EXPECT_TRUE(skipBanner(fd));
        return fd;
    }
    std::string ask(int fd, const std::string &line)
    {
        EXPECT_EQ(peer_write_line(fd, line.c_str()), 0);
        return readLine(fd);
    }
    // Completes "connect"; returns the socket (mode packet in *mode).
    int attach(const char *service, const char *name = "tester", peer_packet *mode = nullptr)
    {
        int fd = open();
        char reply[256];
        int code = peer_client_handshake(fd, name, service, reply, sizeof reply, kWait);
        EXPECT_EQ(code, 200) << reply;
        peer_packet m;
        EXPECT_EQ(peer_read_packet(fd, &m, kWait), 0);
        EXPECT_EQ(m.type, 7);
        if (mode)
            *mode = m;
        return fd;
    }
    // The receiver may close before an oversize packet is written whole: then the write
    // fails, which mayFail allows.
    void sendData(int fd, int32_t seq, const std::string &payload, bool mayFail = false)
    {
        std::vector<uint8_t> buf(12 + payload.size());
        size_t n = peer_data_packet(buf.data(), 0, seq, payload.data(), int32_t(payload.size()));
        int rc = peer_write(fd, buf.data(), n);
        if (!mayFail) {
            ASSERT_EQ(rc, 0);
        }
    }
    peer_packet packet(int fd, int timeoutMs = kWait)
    {
        peer_packet p;
        EXPECT_EQ(peer_read_packet(fd, &p, timeoutMs), 0);
        return p;
    }

    uint16_t port = 0;
    int32_t server = 0;
    std::vector<int> fds;
};

} // namespace

TEST_F(ServerWire, BannerIsExact)
{
    int fd = open();
    std::string want = banner();
    std::string got(want.size(), '\0');
    ASSERT_EQ(peer_read_exact(fd, got.data(), got.size(), kWait), 0);
    EXPECT_EQ(got, want);
    EXPECT_TRUE(peer_quiet(fd, 200));
}

TEST_F(ServerWire, HelloReplies)
{
    int fd = openPastBanner();
    EXPECT_EQ(ask(fd, "hello bob"), "Hello, bob !\r\n");
    EXPECT_EQ(ask(fd, ""), "Hello, anonymous !\r\n");
    EXPECT_EQ(ask(fd, " x"), "Hello, x !\r\n");
    EXPECT_EQ(ask(fd, "h"), "Hello, anonymous !\r\n");
    EXPECT_EQ(ask(fd, "hello   two   words  "), "Hello, two words !\r\n");
}

TEST_F(ServerWire, LoginAndPasswordReplies)
{
    int fd = openPastBanner();
    EXPECT_EQ(ask(fd, "login"), "User <<noname>> accepted !\r\n");
    EXPECT_EQ(ask(fd, "login ivan"), "User <ivan> accepted !\r\n");
    EXPECT_EQ(ask(fd, "password"), "Password <<nopasswd>> accepted !\r\n");
    EXPECT_EQ(ask(fd, "pa secret"), "Password <secret> accepted !\r\n");
    EXPECT_EQ(ask(fd, "lo " + std::string(25, 'u')), "User <" + std::string(20, 'u') + "> accepted !\r\n");
}

TEST_F(ServerWire, PingEchoesTheNormalisedLineWithoutCharge)
{
    int fd = openPastBanner();
    EXPECT_EQ(ask(fd, "ping  a \t b   "), "ping a b\r\n");
    EXPECT_EQ(ask(fd, "p\t\tx"), "p\tx\r\n");
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(ask(fd, "ping"), "ping\r\n");
    EXPECT_EQ(ask(fd, "info"), "[Qv]1.1.0\r\n");
}

TEST_F(ServerWire, UpperCaseCommandIsRefusedAndCloses)
{
    int fd = openPastBanner();
    EXPECT_EQ(ask(fd, "CONNECT svc"), "Unknown or unprivileged command\r\n");
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
}

TEST_F(ServerWire, ThirdMessageCloses)
{
    int fd = openPastBanner();
    EXPECT_EQ(ask(fd, "message"), "Unknown or unprivileged command\r\n");
    EXPECT_EQ(ask(fd, "m hi"), "Unknown or unprivileged command\r\n");
    EXPECT_EQ(ask(fd, "ping"), "ping\r\n");
    EXPECT_EQ(ask(fd, "message"), "Unknown or unprivileged command\r\n");
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
}

TEST_F(ServerWire, TenthOrdinaryCommandCloses)
{
    int fd = openPastBanner();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ask(fd, "info"), "[Qv]1.1.0\r\n") << i;
    EXPECT_TRUE(peer_wait_closed(fd, kWait));

    int mixed = openPastBanner();
    for (int i = 0; i < 5; ++i)
        ask(mixed, "hello a");
    for (int i = 0; i < 4; ++i)
        ask(mixed, "login b");
    EXPECT_EQ(ask(mixed, "password c"), "Password <c> accepted !\r\n");
    EXPECT_TRUE(peer_wait_closed(mixed, kWait));
}

TEST_F(ServerWire, DisconnectClosesWithoutReply)
{
    int fd = openPastBanner();
    ASSERT_EQ(peer_write_line(fd, "disconnect"), 0);
    char c;
    EXPECT_EQ(peer_read_exact(fd, &c, 1, kWait), -1);
}

TEST_F(ServerWire, LongLineIsReadInPieces)
{
    int fd = openPastBanner();
    std::string line = "ping " + std::string(295, 'a');
    ASSERT_EQ(peer_write_line(fd, line.c_str()), 0);
    EXPECT_EQ(readLine(fd), line.substr(0, 210) + "\r\n");
    // The remaining 90 characters form a line of their own: no command, so it closes.
    EXPECT_EQ(readLine(fd), "Unknown or unprivileged command\r\n");
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
}

TEST_F(ServerWire, NulEndsALine)
{
    int fd = openPastBanner();
    const char bytes[] = "ping a\0ping b\n";
    ASSERT_EQ(peer_write(fd, bytes, sizeof bytes - 1), 0);
    EXPECT_EQ(readLine(fd), "ping a\r\n");
    EXPECT_EQ(readLine(fd), "ping b\r\n");
}

TEST_F(ServerWire, UnknownServiceIsRefused)
{
    int fd = openPastBanner();
    EXPECT_EQ(ask(fd, "connect nosuch"), reply210());
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
}

TEST_F(ServerWire, ConnectAcceptsAndSendsTheModePacket)
{
    int32_t svc = startService("alpha", IPN_OPT_CALLBACK | IPN_OPT_RESULT);
    ASSERT_NE(svc, 0);
    int fd = openPastBanner();
    EXPECT_EQ(ask(fd, "hello tester"), "Hello, tester !\r\n");
    EXPECT_EQ(ask(fd, "login u1"), "User <u1> accepted !\r\n");
    EXPECT_EQ(ask(fd, "password pw1"), "Password <pw1> accepted !\r\n");
    EXPECT_EQ(ask(fd, "connect ALPHA"), reply200());
    uint8_t mode[8];
    ASSERT_EQ(peer_read_exact(fd, mode, 8, kWait), 0);
    EXPECT_EQ(mode[0], 7);
    EXPECT_EQ(mode[1], 0);
    EXPECT_NE(mode[2] | (mode[3] << 8), 0); // the connection id
    EXPECT_EQ(mode[4], 1);
    EXPECT_EQ(mode[5], 3);
    EXPECT_EQ(mode[6], 0x88);
    EXPECT_EQ(mode[7], 0);
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, &e));
    EXPECT_EQ(e.number, svc);
    EXPECT_EQ(e.remote, "tester");
}

TEST_F(ServerWire, ConnectionIdsDifferPerConnection)
{
    ASSERT_NE(startService("ids"), 0);
    peer_packet a, b;
    int fa = attach("ids", "a", &a);
    int fb = attach("ids", "b", &b);
    (void)fa;
    (void)fb;
    EXPECT_NE(a.id, b.id);
}

TEST_F(ServerWire, MaximumClients)
{
    ASSERT_NE(startService("one", IPN_OPT_CALLBACK, 0x370, 1), 0);
    ASSERT_NE(startService("none", IPN_OPT_CALLBACK, 0x370, 0), 0);
    attach("one");
    int second = open();
    char reply[256];
    EXPECT_EQ(peer_client_handshake(second, "b", "one", reply, sizeof reply, kWait), 212);
    EXPECT_EQ(std::string(reply), reply212());
    EXPECT_TRUE(peer_wait_closed(second, kWait));
    int third = open();
    EXPECT_EQ(peer_client_handshake(third, "c", "none", reply, sizeof reply, kWait), 212);
}

TEST_F(ServerWire, MaximumAboveFiftyIsFifty)
{
    ASSERT_NE(startService("many", IPN_OPT_CALLBACK, 0x370, 1000), 0);
    for (int i = 0; i < 50; ++i)
        attach("many");
    int extra = open();
    char reply[256];
    EXPECT_EQ(peer_client_handshake(extra, "x", "many", reply, sizeof reply, kWait), 212);
}

TEST_F(ServerWire, ServiceNamesMatchWithoutCaseInTableOrder)
{
    int32_t first = startService("Dup");
    int32_t second = startService("dup");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    attach("DUP");
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, &e));
    EXPECT_EQ(e.number, first);
}

TEST_F(ServerWire, DataIsDeliveredAndAcknowledgedWithTheResult)
{
    Recorder::get().setHook([](stIpnNotify *n) {
        if (n->event == IPN_EV_DATA)
            n->result = 42;
        return 1;
    });
    ASSERT_NE(startService("res", IPN_OPT_CALLBACK | IPN_OPT_RESULT), 0);
    peer_packet mode;
    int fd = attach("res", "tester", &mode);
    sendData(fd, 1, "hello");
    peer_packet ack = packet(fd);
    EXPECT_EQ(ack.type, 6);
    EXPECT_EQ(ack.id, mode.id);
    EXPECT_EQ(ack.a, 1); // the server has sent no data yet: its next number is 1
    EXPECT_EQ(ack.b, 42);
    const uint8_t want[12] = {6, 0, uint8_t(mode.id), uint8_t(mode.id >> 8), 1, 0, 0, 0, 42, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(ack.head, want, 12));
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DATA, &e));
    EXPECT_EQ(e.data, "hello");
    EXPECT_EQ(e.value, 5);
    EXPECT_EQ(e.remote, "tester");
}

TEST_F(ServerWire, ThrowingCallbackEndsOnlyItsDelivery)
{
    // The application's exception stays inside the library: the creating call returns
    // its number, and the connection goes on after a delivery that threw.
    Recorder::get().setHook([](stIpnNotify *n) -> int32_t {
        if (n->event == IPN_EV_CREATE)
            throw std::runtime_error("create");
        if (n->event == IPN_EV_DATA && n->value == 4 && std::memcmp(n->data, "boom", 4) == 0)
            throw std::runtime_error("data");
        if (n->event == IPN_EV_DATA)
            n->result = 7;
        return 1;
    });
    stIpnCreate rec = createRecord("throws", IPN_OPT_CALLBACK | IPN_OPT_RESULT, 0x72);
    int32_t svc = 0;
    EXPECT_NO_THROW(svc = IPNsrvcdo(0, IPN_OP_CREATE, &rec));
    ASSERT_NE(svc, 0);
    ASSERT_EQ(IPNsrvcdo(svc, IPN_OP_RUN, nullptr), 1);
    int fd = attach("throws");
    sendData(fd, 1, "boom");
    peer_packet first = packet(fd);
    EXPECT_EQ(first.type, 6);
    EXPECT_EQ(first.b, 0); // the result field as the callback left it
    sendData(fd, 2, "fine");
    peer_packet second = packet(fd);
    EXPECT_EQ(second.type, 6);
    EXPECT_EQ(second.b, 7);
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DATA, &e));
    EXPECT_EQ(e.data, "fine");
}

TEST_F(ServerWire, AckFirstThenResult)
{
    Recorder::get().setHook([](stIpnNotify *n) {
        n->result = 9;
        return 1;
    });
    ASSERT_NE(startService("af", IPN_OPT_CALLBACK | IPN_OPT_ACKFIRST | IPN_OPT_RESULT), 0);
    int fd = attach("af");
    sendData(fd, 1, "x");
    EXPECT_EQ(packet(fd).b, 1);
    EXPECT_EQ(packet(fd).b, 9);
}

TEST_F(ServerWire, NoAcknowledgementWithoutAckOptions)
{
    ASSERT_NE(startService("plain"), 0);
    int fd = attach("plain");
    sendData(fd, 1, "x");
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DATA));
    EXPECT_TRUE(peer_quiet(fd, 300));
}

TEST_F(ServerWire, ApplicationAcknowledgement)
{
    static std::atomic<int32_t> service{0};
    static std::atomic<int32_t> bogus{-1};
    Recorder::get().setHook([](stIpnNotify *n) {
        if (n->event != IPN_EV_DATA)
            return 1;
        stIpnNotify fake{};
        stIpnAck wrong{int32_t(sizeof(stIpnAck)), &fake, 5};
        bogus = IPNsrvcdo(service, IPN_OP_ACK, &wrong);
        std::thread([n] {
            std::this_thread::sleep_for(100ms);
            stIpnAck ack{int32_t(sizeof(stIpnAck)), n, 77};
            IPNsrvcdo(service, IPN_OP_ACK, &ack);
        }).detach();
        return 1;
    });
    service = startService("app", IPN_OPT_CALLBACK | IPN_OPT_APPACK);
    ASSERT_NE(service.load(), 0);
    int fd = attach("app");
    sendData(fd, 1, "x");
    peer_packet ack = packet(fd);
    EXPECT_EQ(ack.type, 6);
    EXPECT_EQ(ack.b, 77);
    EXPECT_EQ(bogus.load(), 0);
}

TEST_F(ServerWire, BadPacketsEndTheConnection)
{
    ASSERT_NE(startService("bad"), 0);
    int zero = attach("bad");
    sendData(zero, 1, "");
    EXPECT_TRUE(peer_wait_closed(zero, kWait));

    int negative = attach("bad");
    uint8_t head[12];
    peer_data_packet(head, 0, 1, nullptr, -3);
    ASSERT_EQ(peer_write(negative, head, 12), 0);
    EXPECT_TRUE(peer_wait_closed(negative, kWait));

    int type = attach("bad");
    const uint8_t weird[12] = {9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(peer_write(type, weird, 12), 0);
    EXPECT_TRUE(peer_wait_closed(type, kWait));
    EXPECT_EQ(Recorder::get().count(IPN_EV_DATA), 0);
}

TEST_F(ServerWire, LargestPayload)
{
    ASSERT_NE(startService("big"), 0);
    int fd = attach("big");
    std::string payload(1050356, 'p');
    payload[0] = 'a';
    payload.back() = 'z';
    sendData(fd, 1, payload);
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DATA, &e, 1, 20000));
    EXPECT_EQ(e.value, 1050356);
    EXPECT_EQ(e.data, payload);

    int over = attach("big");
    sendData(over, 1, std::string(1050357, 'q'), true);
    EXPECT_TRUE(peer_wait_closed(over, 20000));
    EXPECT_EQ(Recorder::get().count(IPN_EV_DATA), 1);
}

TEST_F(ServerWire, PausedAndCreatedServicesAnswerWithTheirState)
{
    int32_t svc = startService("pz");
    ASSERT_NE(svc, 0);
    int fd = attach("pz");
    ASSERT_EQ(IPNsrvcdo(svc, IPN_OP_STOP, nullptr), 1);
    sendData(fd, 1, "x");
    peer_packet st = packet(fd);
    EXPECT_EQ(st.type, 7);
    EXPECT_EQ(st.kind, 1);
    EXPECT_EQ(st.code, 4);
    EXPECT_EQ(st.value, 0);
    ASSERT_EQ(IPNsrvcdo(svc, IPN_OP_RUN, nullptr), 1);
    sendData(fd, 2, "y");
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DATA, &e));
    EXPECT_EQ(e.data, "y");
    EXPECT_EQ(Recorder::get().count(IPN_EV_DATA), 1);

    stIpnCreate rec = createRecord("idle", IPN_OPT_CALLBACK, 0x70);
    ASSERT_NE(IPNsrvcdo(0, IPN_OP_CREATE, &rec), 0); // created, never run
    int idle = attach("idle");
    sendData(idle, 1, "z");
    st = packet(idle);
    EXPECT_EQ(st.type, 7);
    EXPECT_EQ(st.code, 2);
    EXPECT_FALSE(peer_wait_closed(idle, 200));
}

TEST_F(ServerWire, DestroyingAServiceClosesItsClients)
{
    int32_t svc = startService("gone", IPN_OPT_CALLBACK, 0x376);
    ASSERT_NE(svc, 0);
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CREATE));
    int a = attach("gone");
    int b = attach("gone");
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, nullptr, 2));
    ASSERT_EQ(IPNsrvcdo(svc, IPN_OP_CLOSE, nullptr), 1);
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_RUN, nullptr), 0); // being destroyed
    EXPECT_TRUE(peer_wait_closed(a, kWait));
    EXPECT_TRUE(peer_wait_closed(b, kWait));
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DESTROY));
    EXPECT_EQ(Recorder::get().count(IPN_EV_DISCONNECT), 2);
    int late = openPastBanner();
    EXPECT_EQ(ask(late, "connect gone"), reply210());
    // The slot is free again once the destruction has finished.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(startService("again"), svc);
}

TEST_F(ServerWire, KeepAliveAfterFifteenQuietSeconds)
{
    ASSERT_NE(startService("ka"), 0);
    int fd = attach("ka");
    auto start = std::chrono::steady_clock::now();
    peer_packet p = packet(fd, 20000);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(p.type, 7);
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.code, 4);
    EXPECT_EQ(p.value, 0);
    EXPECT_GT(waited, 14.0);
    EXPECT_LT(waited, 17.5);
}

TEST_F(ServerWire, SendToOneClient)
{
    int32_t svc = startService("to1");
    ASSERT_NE(svc, 0);
    peer_packet mode;
    int fd = attach("to1", "tester", &mode);
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, &e));
    stIpnSend s{int32_t(sizeof(stIpnSend)), e.context, "abc", 3};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, &s), 1);
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, &s), 2);
    uint8_t got[15];
    ASSERT_EQ(peer_read_exact(fd, got, 15, kWait), 0);
    const uint8_t want[15] = {5, 0, uint8_t(mode.id), uint8_t(mode.id >> 8), 1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(0, std::memcmp(got, want, 15));
    peer_packet second = packet(fd);
    EXPECT_EQ(second.a, 2);

    // Refused records: nothing is sent.
    int local = 0;
    stIpnSend bogus{int32_t(sizeof(stIpnSend)), &local, "abc", 3};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, &bogus), 0);
    stIpnSend negative{int32_t(sizeof(stIpnSend)), e.context, "abc", -1};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, &negative), 0);
    stIpnSend huge{int32_t(sizeof(stIpnSend)), e.context, "abc", IPN_MAX_PAYLOAD + 1};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, &huge), 0);
    stIpnSend empty{int32_t(sizeof(stIpnSend)), e.context, "abc", 0};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, &empty), 0);
    stIpnSend null{int32_t(sizeof(stIpnSend)), e.context, nullptr, 3};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, &null), 0);
    stIpnSend wrongSize{16, e.context, "abc", 3};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, &wrongSize), 0);
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_SEND, nullptr), 0);
    // Another service cannot address this client.
    int32_t other = startService("other");
    EXPECT_EQ(IPNsrvcdo(other, IPN_OP_SEND, &s), 0);
    EXPECT_TRUE(peer_quiet(fd, 200));
}

TEST_F(ServerWire, ConcurrentSendsNeverInterleave)
{
    int32_t svc = startService("mt");
    ASSERT_NE(svc, 0);
    int fd = attach("mt");
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, &e));
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            std::string payload(size_t(1000 + t * 7000), char('A' + t));
            stIpnSend s{int32_t(sizeof(stIpnSend)), e.context, payload.data(), int32_t(payload.size())};
            for (int i = 0; i < kEach; ++i)
                EXPECT_NE(IPNsrvcdo(svc, IPN_OP_SEND, &s), 0);
        });
    int32_t expectSeq = 1;
    for (int i = 0; i < kThreads * kEach; ++i) {
        peer_packet p;
        ASSERT_EQ(peer_read_packet(fd, &p, kWait), 0);
        ASSERT_EQ(p.type, 5);
        EXPECT_EQ(p.a, expectSeq++);
        int t = p.payload[0] - 'A';
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(p.length, size_t(1000 + t * 7000));
        EXPECT_EQ(std::string(reinterpret_cast<char *>(p.payload), p.length), std::string(p.length, char('A' + t)));
        peer_packet_free(&p);
    }
    for (auto &t : senders)
        t.join();
}

TEST_F(ServerWire, BroadcastReachesEveryClient)
{
    int32_t svc = startService("all");
    ASSERT_NE(svc, 0);
    int a = attach("all");
    int b = attach("all");
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, nullptr, 2));
    stIpnSendAll s{int32_t(sizeof(stIpnSendAll)), nullptr, 4, "news"};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_BROADCAST, &s), 1);
    for (int fd : {a, b}) {
        peer_packet p = packet(fd);
        EXPECT_EQ(p.type, 5);
        EXPECT_EQ(p.a, 1);
        ASSERT_EQ(p.length, 4u);
        EXPECT_EQ(std::memcmp(p.payload, "news", 4), 0);
        peer_packet_free(&p);
    }
    stIpnSendAll bad{int32_t(sizeof(stIpnSendAll)), nullptr, -4, "news"};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_BROADCAST, &bad), 0);
}

TEST_F(ServerWire, DisconnectingAClient)
{
    int32_t svc = startService("kick");
    int fd = attach("kick");
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, &e));
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_DISCONNECT, nullptr), 0);
    int dummy;
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_DISCONNECT, &dummy), 0);
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_DISCONNECT, e.context), 1);
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DISCONNECT));
    // The context is gone with its connection.
    stIpnSend s{int32_t(sizeof(stIpnSend)), e.context, "x", 1};
    EXPECT_TRUE(eventually([&] { return IPNsrvcdo(svc, IPN_OP_SEND, &s) == 0; }));
}

TEST_F(ServerWire, AckAndInfoPacketsReachTheApplication)
{
    ASSERT_NE(startService("notes", IPN_OPT_CALLBACK, 0x370), 0);
    int fd = attach("notes");
    uint8_t ack[12], info[8];
    peer_ack_packet(ack, 0, 3, 0x01020304);
    peer_info_packet(info, 0, 2, 1, 0);
    ASSERT_EQ(peer_write(fd, ack, 12), 0);
    ASSERT_EQ(peer_write(fd, info, 8), 0);
    Event a, i;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_ACK, &a));
    EXPECT_EQ(a.value, 4);
    EXPECT_EQ(a.data, std::string("\x04\x03\x02\x01", 4));
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_INFO, &i));
    EXPECT_EQ(i.data, std::string("\x02\x01\x00\x00", 4));
    EXPECT_FALSE(peer_wait_closed(fd, 200));
}

TEST_F(ServerWire, Queries)
{
    struct Answers {
        int32_t r1 = -1, r2 = -1, r3 = -1, r4 = -1, r5 = -1, r9 = -1, r10 = -1, r11 = -1, r99 = -1;
        int32_t badSize = -1, nullBuf = -1, smallBuf = -1, copy = -1, copyBad = -1;
        char local[64] = "", remote[64] = "", cut[4] = "";
        void *ctx = nullptr, *given = nullptr;
        int32_t copied = -1;
        char data[16] = "";
        int32_t owner = -1;
    };
    static Answers ans;
    static std::atomic<int32_t> svc{0};
    Recorder::get().setHook([](stIpnNotify *n) {
        auto q = [n](int32_t type, void *buf, int32_t size) {
            stIpnQuery r{int32_t(sizeof(stIpnQuery)), n, type, buf, size};
            return IPNsrvcdo(svc, IPN_OP_QUERY, &r);
        };
        if (n->event == IPN_EV_CONNECT) {
            ans.r1 = q(IPN_Q_LOCALNAME, ans.local, sizeof ans.local);
            ans.r2 = q(IPN_Q_REMOTENAME, ans.remote, sizeof ans.remote);
            q(IPN_Q_REMOTENAME, ans.cut, sizeof ans.cut);
            ans.r3 = q(IPN_Q_LOCALADDR, nullptr, 0);
            ans.r4 = q(IPN_Q_REMOTEADDR, nullptr, 0);
            ans.r5 = q(IPN_Q_CONTEXT, &ans.ctx, sizeof ans.ctx);
            ans.given = n->context;
            ans.r9 = q(IPN_Q_OWNER, nullptr, 0);
            ans.r10 = q(IPN_Q_LOCALPORT, nullptr, 0);
            ans.r11 = q(IPN_Q_REMOTEPORT, nullptr, 0);
            ans.r99 = q(7, ans.local, sizeof ans.local);
            stIpnQuery r{12, n, IPN_Q_LOCALNAME, ans.local, sizeof ans.local};
            ans.badSize = IPNsrvcdo(svc, IPN_OP_QUERY, &r);
            ans.nullBuf = q(IPN_Q_LOCALNAME, nullptr, 10);
            void *tiny[1];
            ans.smallBuf = q(IPN_Q_CONTEXT, tiny, 4);
            ans.owner = IPNsrvcdo(svc, IPN_OP_OWNER, n);
        }
        if (n->event == IPN_EV_DATA) {
            stIpnCopy c{int32_t(sizeof(stIpnCopy)), 10, -1, ans.data};
            ans.copy = q(IPN_Q_COPYDATA, &c, sizeof c);
            ans.copied = c.copied;
            stIpnCopy nodest{int32_t(sizeof(stIpnCopy)), 10, -1, nullptr};
            ans.copyBad = q(IPN_Q_COPYDATA, &nodest, sizeof nodest);
        }
        return 1;
    });
    svc = startService("query");
    ASSERT_NE(svc.load(), 0);
    int fd = attach("query", "remote-name");
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    getsockname(fd, reinterpret_cast<sockaddr *>(&mine), &len);
    sendData(fd, 1, "data");
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DATA));

    EXPECT_EQ(ans.r1, 1);
    EXPECT_STREQ(ans.local, "query");
    EXPECT_EQ(ans.r2, 1);
    EXPECT_STREQ(ans.remote, "remote-name");
    EXPECT_STREQ(ans.cut, "rem");
    EXPECT_EQ(uint32_t(ans.r3), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(uint32_t(ans.r4), htonl(INADDR_LOOPBACK));
    EXPECT_EQ(ans.r5, 1);
    EXPECT_EQ(ans.ctx, ans.given);
    EXPECT_EQ(ans.r9, svc.load());
    EXPECT_EQ(ans.owner, svc.load());
    EXPECT_EQ(uint16_t(ans.r10), htons(port));
    EXPECT_EQ(uint16_t(ans.r11), mine.sin_port);
    EXPECT_EQ(ans.r99, 0);
    EXPECT_EQ(ans.badSize, 0);
    EXPECT_EQ(ans.nullBuf, 0);
    EXPECT_EQ(ans.smallBuf, 0);
    EXPECT_EQ(ans.copy, 1);
    EXPECT_EQ(ans.copied, 4);
    EXPECT_EQ(std::string(ans.data, 4), "data");
    EXPECT_EQ(ans.copyBad, 0);

    // Outside a delivery the data can no longer be copied.
    stIpnNotify stale{};
    stale.context = ans.given;
    stIpnCopy c{int32_t(sizeof(stIpnCopy)), 10, -1, ans.data};
    stIpnQuery r{int32_t(sizeof(stIpnQuery)), &stale, IPN_Q_COPYDATA, &c, sizeof c};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_QUERY, &r), 0);
    // A context pointer that is no live context is refused.
    int local = 0;
    stale.context = &local;
    stIpnQuery r2{int32_t(sizeof(stIpnQuery)), &stale, IPN_Q_OWNER, nullptr, 0};
    EXPECT_EQ(IPNsrvcdo(svc, IPN_OP_QUERY, &r2), 0);
}

TEST_F(ServerWire, StoppedServerLeavesConnectionsInTheBacklog)
{
    ASSERT_EQ(IPNsrvdo(server, IPN_OP_STOP, 0), 1);
    std::this_thread::sleep_for(100ms);
    int fd = open();
    EXPECT_TRUE(peer_quiet(fd, 300));
    ASSERT_EQ(IPNsrvdo(server, IPN_OP_RUN, 0), 1);
    EXPECT_TRUE(skipBanner(fd));
}

TEST_F(ServerWire, AcceptSurvivesRunningOutOfDescriptors)
{
    // Fill the descriptor table so that accept() fails with EMFILE, let a client wait
    // in the backlog meanwhile, then free the descriptors: it must be served.
    int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 4096);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> hogs;
    for (;;) {
        int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        hogs.push_back(fd);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int rc = ::connect(client, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    std::this_thread::sleep_for(400ms); // accept fails meanwhile
    for (int fd : hogs)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(skipBanner(client));
    peer_close(client);
    int later = open();
    EXPECT_TRUE(skipBanner(later));
}
