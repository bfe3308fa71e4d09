// The client side of the protocol against a scripted server written with the peer.

#include "support.h"

#include <arpa/inet.h>
#include <sys/socket.h>

#include <atomic>
#include <future>

using namespace plexortest;

namespace {

// Each test gets a fresh loopback listener on a port chosen by peer_listen, which plays the
// server. Every connection accepted through serve is recorded in fds so TearDown closes it along
// with the listener.
class ClientWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        listener = peer_listen(&port);
        ASSERT_GE(listener, 0);
    }
    void TearDown() override
    {
        for (int fd : fds)
            peer_close(fd);
        peer_close(listener);
    }

    int32_t makeClient(const char *name, uint32_t options, uint32_t mask = 0x370)
    {
        // If creation fails, the handle is 0. Every later call with it then fails instead of
        // touching another slot.
        stIpnCreate rec = createRecord(name, options, mask);
        int32_t n = IPNcclido(0, IPN_OP_CREATE, &rec);
        EXPECT_NE(n, 0);
        return n;
    }
    std::string target(const std::string &service, const std::string &prefix = "")
    {
        return prefix + "127.0.0.1:" + std::to_string(port) + "/" + service;
    }
    int32_t point(int32_t client, const std::string &text)
    {
        return IPNcclido(client, IPN_OP_TARGET, const_cast<char *>(text.c_str()));
    }

    // Accepts the client and plays the server's part of the text phase.
    int serve(uint16_t serverOptions = 0, int code = 200, peer_packet *clientMode = nullptr,
              int timeoutMs = kWait)
    {
        // The list is reset per connection, so after serve it holds only this handshake's lines.
        commands.clear();
        int fd = peer_accept(listener, timeoutMs);
        EXPECT_GE(fd, 0);
        if (fd < 0)
            return -1;
        fds.push_back(fd);
        std::string b = banner();
        EXPECT_EQ(peer_write(fd, b.data(), b.size()), 0);
        for (;;) {
            std::string line = readLine(fd);
            commands.push_back(line);
            // Every command gets "ok" until the client sends its connect line or the read yields
            // "<failed>".
            if (line.rfind("connect", 0) == 0 || line == "<failed>")
                break;
            EXPECT_EQ(peer_write_line(fd, "ok"), 0);
        }
        char reply[64];
        // The code is zero-padded to four digits, so 200 becomes "0200 whatever". Any code other
        // than 200 returns at once, without the mode exchange.
        std::snprintf(reply, sizeof reply, "%04d whatever", code);
        EXPECT_EQ(peer_write_line(fd, reply), 0);
        if (code != 200)
            return fd;
        peer_packet mode;
        // The client's mode packet is read and can be handed back. The server then answers with
        // its own 8-byte info packet, carrying serverOptions.
        EXPECT_EQ(peer_read_packet(fd, &mode, kWait), 0);
        if (clientMode)
            *clientMode = mode;
        uint8_t ours[8];
        peer_info_packet(ours, 77, 1, 3, serverOptions);
        EXPECT_EQ(peer_write(fd, ours, 8), 0);
        return fd;
    }
    // The receiver may close before an oversize packet is written whole: then the write
    // fails, which mayFail allows.
    void sendData(int fd, int32_t seq, const std::string &payload, bool mayFail = false)
    {
        std::vector<uint8_t> buf(12 + payload.size());
        size_t n = peer_data_packet(buf.data(), 77, seq, payload.data(), int32_t(payload.size()));
        int rc = peer_write(fd, buf.data(), n);
        // ASSERT_EQ in a void helper only returns from sendData; the calling test goes on.
        if (!mayFail) {
            ASSERT_EQ(rc, 0);
        }
    }
    int32_t send(int32_t client, const std::string &payload)
    {
        stIpnSendAll s{int32_t(sizeof(stIpnSendAll)), nullptr, int32_t(payload.size()), payload.data()};
        return IPNcclido(client, IPN_OP_SEND, &s);
    }

    int listener = -1;
    uint16_t port = 0;
    std::vector<int> fds;
    std::vector<std::string> commands;
};

} // namespace

TEST_F(ClientWire, HandshakeWithCredentials)
{
    int32_t cl = makeClient("kiosk", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("vorta_srv?x=1", "tcp://user1:pw1@")), 1);
    peer_packet mode;
    int fd = serve(0, 200, &mode);
    ASSERT_GE(fd, 0);
    // The credentials from the target become login and password commands. The connect line carries
    // only the service name, without "?x=1", and the hello carries the client's name.
    std::vector<std::string> want = {"hello kiosk\r\n", "login user1\r\n", "password pw1\r\n", "connect vorta_srv\r\n"};
    EXPECT_EQ(commands, want);
    const uint8_t wantMode[8] = {7, 0, 0, 0, 1, 3, 0x80, 0};
    EXPECT_EQ(0, std::memcmp(mode.head, wantMode, 8));
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, &e));
    EXPECT_EQ(e.number, cl);
    EXPECT_EQ(e.remote, "vorta_srv");
}

TEST_F(ClientWire, NoLoginWithoutCredentials)
{
    int32_t cl = makeClient(nullptr, IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    serve();
    // With no name given, the hello line carries the slot number instead.
    std::vector<std::string> want = {"hello " + std::to_string(cl) + "\r\n", "connect svc\r\n"};
    EXPECT_EQ(commands, want);
}

TEST_F(ClientWire, SendsNumberedDataPackets)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    // Sending before any connection returns 0. Once connected, each send returns the next sequence
    // number: 1, 2, 3.
    EXPECT_EQ(send(cl, "early"), 0); // never connected
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    EXPECT_EQ(send(cl, "one"), 1);
    EXPECT_EQ(send(cl, "two"), 2);
    EXPECT_EQ(send(cl, "three"), 3);
    uint8_t first[15];
    // The first packet is checked byte for byte (a 12-byte header plus "one"); the next two only
    // by the field a and the payload.
    ASSERT_EQ(peer_read_exact(fd, first, 15, kWait), 0);
    const uint8_t want[15] = {5, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 0, 'o', 'n', 'e'};
    EXPECT_EQ(0, std::memcmp(first, want, 15));
    peer_packet p;
    ASSERT_EQ(peer_read_packet(fd, &p, kWait), 0);
    EXPECT_EQ(p.a, 2);
    peer_packet_free(&p);
    ASSERT_EQ(peer_read_packet(fd, &p, kWait), 0);
    EXPECT_EQ(p.a, 3);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(p.payload), p.length), "three");
    peer_packet_free(&p);

    // Refused lengths and records.
    stIpnSendAll negative{int32_t(sizeof(stIpnSendAll)), nullptr, -1, "x"};
    EXPECT_EQ(IPNcclido(cl, IPN_OP_SEND, &negative), 0);
    stIpnSendAll huge{int32_t(sizeof(stIpnSendAll)), nullptr, IPN_MAX_PAYLOAD + 1, "x"};
    EXPECT_EQ(IPNcclido(cl, IPN_OP_SEND, &huge), 0);
    stIpnSendAll wrong{16, nullptr, 1, "x"};
    EXPECT_EQ(IPNcclido(cl, IPN_OP_SEND, &wrong), 0);
    EXPECT_TRUE(peer_quiet(fd, 200));
}

TEST_F(ClientWire, NegotiatedWaitForAcknowledgement)
{
    int32_t cl = makeClient("c", 0, 0);
    ASSERT_EQ(point(cl, target("svc")), 1);
    // The client was created with options 0, yet server option 0x02 makes send block until an
    // acknowledgement arrives. The send then returns the acknowledgement's value, 4242, instead of
    // a sequence number.
    int fd = serve(0x02);
    // The pause lets the client thread take the server's info packet before sending, so the
    // negotiated option is already in force.
    std::this_thread::sleep_for(300ms); // the client thread reads the mode packet
    auto result = std::async(std::launch::async, [&] { return send(cl, "ask"); });
    peer_packet p;
    ASSERT_EQ(peer_read_packet(fd, &p, kWait), 0);
    EXPECT_EQ(p.type, 5);
    peer_packet_free(&p);
    ASSERT_EQ(result.wait_for(300ms), std::future_status::timeout); // still waiting
    uint8_t ack[12];
    peer_ack_packet(ack, 77, 1, 4242);
    ASSERT_EQ(peer_write(fd, ack, 12), 0);
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), 4242);
}

TEST_F(ClientWire, AutomaticNegotiationAndAckNotice)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK | IPN_OPT_AUTO, 0x370);
    ASSERT_EQ(point(cl, target("svc")), 1);
    // With IPN_OPT_AUTO the server's 0x08 also makes the send wait. The acknowledgement is
    // additionally reported as an IPN_EV_ACK event whose four data bytes are compared raw.
    int fd = serve(0x08);
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_INFO)); // the mode packet, after negotiation
    auto result = std::async(std::launch::async, [&] { return send(cl, "ask"); });
    peer_packet p;
    ASSERT_EQ(peer_read_packet(fd, &p, kWait), 0);
    peer_packet_free(&p);
    uint8_t ack[12];
    peer_ack_packet(ack, 77, 1, 5);
    ASSERT_EQ(peer_write(fd, ack, 12), 0);
    EXPECT_EQ(result.get(), 5);
    Event a;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_ACK, &a));
    EXPECT_EQ(a.value, 4);
    EXPECT_EQ(a.data, std::string("\x05\x00\x00\x00", 4));
}

TEST_F(ClientWire, WithoutAutoTheOptionsStay)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    // Without IPN_OPT_AUTO the server's 0x02 changes nothing, and the send returns sequence number
    // 1 at once.
    int fd = serve(0x02);
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(send(cl, "x"), 1); // a sequence number: no waiting
    (void)fd;
}

TEST_F(ClientWire, AcknowledgesFirstWhenTheServerWaits)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    // Under server option 0x01 the client answers the data packet with a type-6 packet: b echoes
    // sequence 1 and id is 0. The data is still delivered, and the quiet check proves only one
    // acknowledgement goes out.
    int fd = serve(0x01);
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    std::this_thread::sleep_for(200ms);
    sendData(fd, 1, "payload");
    peer_packet ack;
    ASSERT_EQ(peer_read_packet(fd, &ack, kWait), 0);
    EXPECT_EQ(ack.type, 6);
    EXPECT_EQ(ack.b, 1);
    EXPECT_EQ(ack.id, 0);
    Event d;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DATA, &d));
    EXPECT_EQ(d.data, "payload");
    EXPECT_TRUE(peer_quiet(fd, 200)); // acknowledged once
}

TEST_F(ClientWire, RefusedServiceIsRetriedAfterASecond)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    // Answering with code 210 refuses the service. After closing, the client reconnects between
    // 0.8 and 3 seconds later, measured from the refusal.
    int first = serve(0, 210);
    ASSERT_GE(first, 0);
    auto refused = std::chrono::steady_clock::now();
    EXPECT_TRUE(peer_wait_closed(first, kWait));
    int second = serve(0, 200, nullptr, 5000);
    double gap = std::chrono::duration<double>(std::chrono::steady_clock::now() - refused).count();
    ASSERT_GE(second, 0);
    EXPECT_GT(gap, 0.8);
    EXPECT_LT(gap, 3.0);
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
}

TEST_F(ClientWire, ZeroResultDropsAndReopens)
{
    // With IPN_OPT_RESULT every handled packet's result is the field: 0 for data only.
    Recorder::get().setHook([](stIpnNotify *n) {
        // Data events get result 0 and every other event 1. Under IPN_OPT_RESULT that result is
        // used for the packet instead of the callback's return.
        n->result = n->event == IPN_EV_DATA ? 0 : 1;
        return 1;
    });
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK | IPN_OPT_RESULT);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    sendData(fd, 1, "bad");
    peer_packet ack, notice;
    // A zero result yields an acknowledgement with b=0, then an 8-byte notice, then a close and a
    // disconnect event. The client connects again without waiting, hence the count of 2 connects.
    ASSERT_EQ(peer_read_packet(fd, &ack, kWait), 0);
    EXPECT_EQ(ack.type, 6);
    EXPECT_EQ(ack.b, 0);
    ASSERT_EQ(peer_read_packet(fd, &notice, kWait), 0);
    const uint8_t want[8] = {7, 0, 0, 0, 2, 2, 0, 0};
    EXPECT_EQ(0, std::memcmp(notice.head, want, 8));
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DISCONNECT));
    int again = serve(0, 200, nullptr, 3000); // opened again at once
    EXPECT_GE(again, 0);
    EXPECT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, nullptr, 2));
}

TEST_F(ClientWire, ServerClosingMakesTheClientReconnect)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    ::shutdown(fd, SHUT_RDWR);
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DISCONNECT));
    EXPECT_EQ(send(cl, "x"), 0);
    EXPECT_GE(serve(0, 200, nullptr, 3000), 0);
    EXPECT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT, nullptr, 2));
}

TEST_F(ClientWire, KeepAliveAfterFifteenQuietSeconds)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    auto start = std::chrono::steady_clock::now();
    peer_packet p;
    // With no traffic, the first packet the client sends is the 8-byte keep-alive, arriving
    // between 14 and 17.5 seconds after the handshake.
    ASSERT_EQ(peer_read_packet(fd, &p, 20000), 0);
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const uint8_t want[8] = {7, 0, 0, 0, 1, 4, 0, 0};
    EXPECT_EQ(0, std::memcmp(p.head, want, 8));
    EXPECT_GT(waited, 14.0);
    EXPECT_LT(waited, 17.5);
}

TEST_F(ClientWire, BadTargetsAreRefused)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    // A null target, an empty host, a leading space and a host that does not resolve are all
    // refused with 0.
    EXPECT_EQ(IPNcclido(cl, IPN_OP_TARGET, nullptr), 0);
    EXPECT_EQ(point(cl, "/svc"), 0);
    EXPECT_EQ(point(cl, " 127.0.0.1/svc"), 0);
    EXPECT_EQ(point(cl, "nosuchhost.invalid/svc"), 0);
}

TEST_F(ClientWire, RetriesAFailedConnectAfterTenSeconds)
{
    // Nobody listens on the port at first.
    peer_close(listener);
    listener = -1;
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(point(cl, target("svc")), 1);
    std::this_thread::sleep_for(1s);
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) < 0 || ::listen(listener, 4) < 0)
        GTEST_SKIP() << "the port was taken meanwhile";
    int fd = peer_accept(listener, 15000);
    double gap = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_GE(fd, 0);
    peer_close(fd);
    EXPECT_GT(gap, 9.0);
    EXPECT_LT(gap, 12.5);
}

TEST_F(ClientWire, DestroyClosesWithoutNotice)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK, 0x70);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    // Only the first close succeeds. The peer sees end of stream without any bytes, yet
    // IPN_EV_DESTROY is reported even though it is outside mask 0x70.
    EXPECT_EQ(IPNcclido(cl, IPN_OP_CLOSE, nullptr), 1);
    EXPECT_EQ(IPNcclido(cl, IPN_OP_CLOSE, nullptr), 0);
    char c;
    EXPECT_EQ(peer_read_exact(fd, &c, 1, kWait), -1); // closed, nothing sent
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DESTROY)); // whatever the mask
    // Once the slot is released, calls on the old number return 0, and the next create gets the
    // same number back.
    EXPECT_TRUE(eventually([&] { return IPNcclido(cl, IPN_OP_SPARE_SET, nullptr) == 0; }));
    EXPECT_EQ(makeClient("d", IPN_OPT_CALLBACK), cl); // the slot is free again
}

TEST_F(ClientWire, DisconnectLeavesTheSlotIdle)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    EXPECT_EQ(IPNcclido(cl, IPN_OP_DISCONNECT, nullptr), 1);
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DISCONNECT));
    // After an explicit disconnect the client does not reconnect within 1.5 seconds, and sends
    // return 0.
    EXPECT_EQ(peer_accept(listener, 1500), -1);
    EXPECT_EQ(send(cl, "x"), 0);
}

TEST_F(ClientWire, RetargetMovesToTheNewServer)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    uint16_t port2 = 0;
    int listener2 = peer_listen(&port2);
    ASSERT_GE(listener2, 0);
    std::string t2 = "127.0.0.1:" + std::to_string(port2) + "/other";
    // Retargeting closes the current connection and connects to the new server. The swap makes
    // serve accept on the new listener and leaves the old one for the close below.
    ASSERT_EQ(point(cl, t2), 1);
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
    std::swap(listener, listener2);
    serve();
    EXPECT_EQ(commands.back(), "connect other\r\n");
    peer_close(listener2);
}

TEST_F(ClientWire, WaitingSenderGivesUpWhenTheConnectionCloses)
{
    // With IPN_OPT_WAITACK the send blocks for an acknowledgement. Closing the connection instead
    // releases it with 0.
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK | IPN_OPT_WAITACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    auto result = std::async(std::launch::async, [&] { return send(cl, "x"); });
    peer_packet p;
    ASSERT_EQ(peer_read_packet(fd, &p, kWait), 0);
    peer_packet_free(&p);
    ::shutdown(fd, SHUT_RDWR);
    ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
}

TEST_F(ClientWire, LargestPayloadReceived)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    // A payload of 1050356 bytes is delivered whole, its length in value; one byte more is
    // refused. The 20-second waits leave room for the transfer.
    sendData(fd, 1, std::string(1050356, 'a'));
    Event e;
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_DATA, &e, 1, 20000));
    EXPECT_EQ(e.value, 1050356);
    sendData(fd, 2, std::string(1050357, 'b'), true);
    // The client refuses it: a disconnect notice with reason 1, then the socket closes.
    peer_packet notice;
    ASSERT_EQ(peer_read_packet(fd, &notice, 20000), 0);
    EXPECT_EQ(notice.type, 7);
    EXPECT_EQ(notice.kind, 2);
    EXPECT_EQ(notice.code, 1);
    EXPECT_TRUE(peer_wait_closed(fd, kWait));
}

TEST_F(ClientWire, CreateNotificationOnTheCreatingThread)
{
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK, 0x372);
    Event e;
    // The create event is looked for with no waiting, so it must already be recorded when
    // IPNcclido returns, and it must have come from the calling thread.
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CREATE, &e, 1, 0));
    EXPECT_EQ(e.number, cl);
    EXPECT_EQ(e.thread, std::this_thread::get_id());
}

TEST_F(ClientWire, DataRightBehindAnAcknowledgementIsDeliveredAtOnce)
{
    // The waiting sender may read the acknowledgement itself; whatever came with it must
    // still reach the slot's thread without waiting for the next packet.
    int32_t cl = makeClient("c", IPN_OPT_CALLBACK | IPN_OPT_WAITACK);
    ASSERT_EQ(point(cl, target("svc")), 1);
    int fd = serve();
    ASSERT_TRUE(Recorder::get().waitFor(IPN_EV_CONNECT));
    for (int round = 1; round <= 20; ++round) {
        auto result = std::async(std::launch::async, [&] { return send(cl, "ask"); });
        peer_packet p;
        ASSERT_EQ(peer_read_packet(fd, &p, kWait), 0);
        peer_packet_free(&p);
        // Each round writes an acknowledgement and a data packet in one write. The send must
        // return 100 plus the round number, and the round's data event must follow within a
        // second, so the count of data events equals the round.
        uint8_t both[12 + 12 + 4];
        peer_ack_packet(both, 77, round, 100 + round);
        peer_data_packet(both + 12, 77, round, "news", 4);
        ASSERT_EQ(peer_write(fd, both, sizeof both), 0);
        ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(result.get(), 100 + round);
        EXPECT_TRUE(Recorder::get().waitFor(IPN_EV_DATA, nullptr, round, 1000)) << round;
    }
}
