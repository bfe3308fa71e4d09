// Unit tests of the protocol functions, fed from memory.

#include "wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace plexor;

namespace {

struct MemorySource : ByteSource, ExactReader {
    explicit MemorySource(std::string bytes) : data(std::move(bytes)) {}
    int getByte() override { return at < data.size() ? (unsigned char)data[at++] : -1; }
    bool readExact(void *dst, size_t n) override
    {
        if (data.size() - at < n)
            return false;
        std::memcpy(dst, data.data() + at, n);
        at += n;
        return true;
    }
    std::string data;
    size_t at = 0;
};

std::string dataPacket(int32_t seq, int32_t length, const std::string &payload)
{
    uint8_t head[12];
    encodeDataHeader(head, 0, uint32_t(seq), uint32_t(length));
    return std::string(reinterpret_cast<char *>(head), 12) + payload;
}

} // namespace

TEST(WireLine, StopsAfterLfAtNulAndWhenFull)
{
    MemorySource src(std::string("ab\r\ncd\0ef\n", 10) + std::string(300, 'x'));
    std::string line;
    ASSERT_TRUE(readLine(src, kCommandLineMax, line));
    EXPECT_EQ(line, "ab\r\n");
    ASSERT_TRUE(readLine(src, kCommandLineMax, line));
    EXPECT_EQ(line, "cd");
    ASSERT_TRUE(readLine(src, kCommandLineMax, line));
    EXPECT_EQ(line, "ef\n");
    ASSERT_TRUE(readLine(src, kCommandLineMax, line));
    EXPECT_EQ(line.size(), 210u);
    EXPECT_FALSE(readLine(src, kCommandLineMax, line)); // 90 bytes, then the source is dry
}

TEST(WireLine, Normalise)
{
    EXPECT_EQ(normaliseCommand("ping  a \t b  \r\n"), "ping a b");
    EXPECT_EQ(normaliseCommand("p\t\tx"), "p\tx");
    EXPECT_EQ(normaliseCommand("  hello"), " hello");
    EXPECT_EQ(normaliseCommand("a\r \r b"), "a b");
    EXPECT_EQ(normaliseCommand("\r\n"), "");
}

TEST(WireLine, MatchesPrefixesInTableOrder)
{
    EXPECT_EQ(matchCommand("p").code, kCmdPing);
    EXPECT_EQ(matchCommand("pa x").code, kCmdPassword);
    EXPECT_EQ(matchCommand("").code, kCmdHello);
    EXPECT_EQ(matchCommand(" x").code, kCmdHello);
    EXPECT_EQ(matchCommand(" x").argument, "x");
    EXPECT_EQ(matchCommand("c").code, kCmdConnect);
    EXPECT_EQ(matchCommand("d").code, kCmdDisconnect);
    EXPECT_EQ(matchCommand("m").code, kCmdMessage);
    EXPECT_EQ(matchCommand("l").code, kCmdLogin);
    EXPECT_EQ(matchCommand("CONNECT x").code, kCmdNone);
    EXPECT_EQ(matchCommand("pings").code, kCmdNone);
    Command c = matchCommand("hello my name");
    EXPECT_TRUE(c.hasArgument);
    EXPECT_EQ(c.argument, "my name");
    EXPECT_FALSE(matchCommand("hello").hasArgument);
}

TEST(WireHandshake, BudgetsAndReplies)
{
    ServerHandshake st;
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(handshakeStep(st, "ping x\r\n").next, HandshakeStep::Continue);
    for (int i = 0; i < 9; ++i) {
        HandshakeAction a = handshakeStep(st, "info\r\n");
        EXPECT_EQ(a.text, kVersionLine);
        EXPECT_EQ(a.next, HandshakeStep::Continue);
    }
    HandshakeAction last = handshakeStep(st, "hello\r\n");
    EXPECT_TRUE(last.reply);
    EXPECT_EQ(last.text, "Hello, anonymous !");
    EXPECT_EQ(last.next, HandshakeStep::Close);

    ServerHandshake refused;
    EXPECT_EQ(handshakeStep(refused, "message").next, HandshakeStep::Continue);
    EXPECT_EQ(handshakeStep(refused, "message").next, HandshakeStep::Continue);
    HandshakeAction third = handshakeStep(refused, "message");
    EXPECT_EQ(third.text, kUnknownCommand);
    EXPECT_EQ(third.next, HandshakeStep::Close);

    ServerHandshake s;
    EXPECT_EQ(handshakeStep(s, "login").text, "User <<noname>> accepted !");
    EXPECT_EQ(handshakeStep(s, "password").text, "Password <<nopasswd>> accepted !");
    EXPECT_EQ(handshakeStep(s, "login " + std::string(30, 'u')).text,
              "User <" + std::string(20, 'u') + "> accepted !");
    EXPECT_EQ(s.user, std::string(20, 'u'));
    HandshakeAction c = handshakeStep(s, "connect " + std::string(70, 's') + "\r\n");
    EXPECT_EQ(c.next, HandshakeStep::Connect);
    EXPECT_FALSE(c.reply);
    EXPECT_EQ(s.service, std::string(60, 's'));
    EXPECT_EQ(handshakeStep(s, "disconnect").next, HandshakeStep::Close);
    EXPECT_EQ(handshakeStep(s, "Hello").next, HandshakeStep::Close);
}

TEST(WireTexts, ConnectReplies)
{
    EXPECT_EQ(connectReply(200), "0200 \xd1\xee\xe5\xe4\xe8\xed\xe5\xed\xe8\xe5 \xf3\xf1\xf2\xe0\xed\xee\xe2\xeb\xe5\xed\xee");
    EXPECT_EQ(connectReply(7), "0007 ");
    EXPECT_EQ(parseReplyCode("0200 x"), 200);
    EXPECT_EQ(parseReplyCode("0212"), 212);
    EXPECT_EQ(parseReplyCode("12345"), 1234);
    EXPECT_EQ(parseReplyCode("abc"), -1);
}

TEST(WirePackets, Layouts)
{
    uint8_t d[12], a[12], i[8];
    encodeDataHeader(d, 0x1234, 0x01020304, 5);
    const uint8_t wantD[12] = {5, 0, 0x34, 0x12, 4, 3, 2, 1, 5, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(d, wantD, 12));
    encodeAck(a, 1, 7, -1);
    const uint8_t wantA[12] = {6, 0, 1, 0, 7, 0, 0, 0, 0xff, 0xff, 0xff, 0xff};
    EXPECT_EQ(0, std::memcmp(a, wantA, 12));
    encodeInfo(i, 2, 1, 3, 0x0288);
    const uint8_t wantI[8] = {7, 0, 2, 0, 1, 3, 0x88, 0x02};
    EXPECT_EQ(0, std::memcmp(i, wantI, 8));
}

TEST(WirePackets, DecoderLimits)
{
    PacketDecoder dec;
    Packet p;
    EXPECT_EQ(dec.capacity(), kRecvBufferInitial);
    {
        MemorySource in(dataPacket(1, 65779, std::string(65779, 'a')));
        ASSERT_EQ(dec.read(in, p), DecodeResult::Ok);
        EXPECT_EQ(dec.capacity(), kRecvBufferInitial);
    }
    {
        MemorySource in(dataPacket(2, 65780, std::string(65780, 'b')));
        ASSERT_EQ(dec.read(in, p), DecodeResult::Ok);
        EXPECT_EQ(dec.capacity(), 65780u + 12 + 1024);
        EXPECT_EQ(p.payloadSize, 65780u);
        EXPECT_EQ(p.seq, 2);
    }
    {
        MemorySource in(dataPacket(3, 1050356, std::string(1050356, 'c')));
        ASSERT_EQ(dec.read(in, p), DecodeResult::Ok);
        EXPECT_EQ(p.payloadSize, 1050356u);
        EXPECT_EQ(dec.capacity(), kRecvBufferMax);
    }
    {
        MemorySource in(dataPacket(4, 1050357, std::string(1050357, 'd')));
        EXPECT_EQ(dec.read(in, p), DecodeResult::TooLarge);
    }
    {
        MemorySource in(dataPacket(5, 0, ""));
        EXPECT_EQ(dec.read(in, p), DecodeResult::BadLength);
    }
    {
        MemorySource in(dataPacket(6, -5, ""));
        EXPECT_EQ(dec.read(in, p), DecodeResult::BadLength);
    }
    {
        MemorySource in(std::string("\x09\x00", 2) + std::string(20, '\0'));
        EXPECT_EQ(dec.read(in, p), DecodeResult::BadType);
    }
    {
        MemorySource in(std::string("\x07\x00\x05\x00\x01\x04\x00\x00", 8));
        ASSERT_EQ(dec.read(in, p), DecodeResult::Ok);
        EXPECT_EQ(p.type, kPacketInfo);
        EXPECT_EQ(p.connId, 5);
        EXPECT_EQ(p.infoKind, 1);
        EXPECT_EQ(p.infoCode, 4);
        EXPECT_EQ(p.size, 8u);
    }
    {
        MemorySource in(dataPacket(7, 10, "short"));
        EXPECT_EQ(dec.read(in, p), DecodeResult::ReadFailed);
    }
}

TEST(WirePackets, BufferGrowsOnlyWithWhatArrives)
{
    // A header announcing the largest payload, followed by only part of it: the buffer
    // holds at most twice what came, never the announced size.
    const uint32_t announced = kMaxRecvPayload;
    for (size_t sent : {size_t(0), size_t(100), size_t(70000), size_t(300000)}) {
        PacketDecoder dec;
        Packet p;
        MemorySource in(dataPacket(1, int32_t(announced), std::string(sent, 'x')));
        EXPECT_EQ(dec.read(in, p), DecodeResult::ReadFailed) << sent;
        EXPECT_LE(dec.capacity(), std::max(kRecvBufferInitial, 2 * (kDataHeaderSize + sent))) << sent;
        EXPECT_LT(dec.capacity(), kRecvBufferMax) << sent;
    }
}

TEST(WirePackets, BufferIsGivenBackAfterALargePacket)
{
    PacketDecoder dec;
    Packet p;
    std::string big(kMaxRecvPayload, 'b');
    big.front() = 'B';
    big.back() = 'E';
    MemorySource in(dataPacket(1, int32_t(big.size()), big) + dataPacket(2, 3, "abc") +
                    dataPacket(3, 200000, std::string(200000, 'c')));
    ASSERT_EQ(dec.read(in, p), DecodeResult::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.payload), p.payloadSize), big);
    EXPECT_EQ(dec.capacity(), kRecvBufferMax);
    dec.release();
    EXPECT_EQ(dec.capacity(), kRecvBufferInitial);
    ASSERT_EQ(dec.read(in, p), DecodeResult::Ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.payload), p.payloadSize), "abc");
    dec.release(); // nothing to give back
    EXPECT_EQ(dec.capacity(), kRecvBufferInitial);
    ASSERT_EQ(dec.read(in, p), DecodeResult::Ok);
    EXPECT_EQ(p.payloadSize, 200000u);
    EXPECT_EQ(p.seq, 3);
    EXPECT_EQ(dec.capacity(), 200000u + 12 + 1024);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p.payload), p.payloadSize), std::string(200000, 'c'));
}

TEST(WireSequence, StartsAtOneAndSkipsZero)
{
    SequenceCounter s;
    EXPECT_EQ(s.take(), 1u);
    EXPECT_EQ(s.take(), 2u);
    s.reset(std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(s.peek(), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(s.take(), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(s.peek(), 1u);
    EXPECT_EQ(s.take(), 1u);
    EXPECT_EQ(s.take(), 2u);
}

TEST(WireTarget, Parts)
{
    Target t;
    ASSERT_TRUE(parseTarget("server", t));
    EXPECT_EQ(t.host, "server");
    EXPECT_EQ(t.port, 21300);
    EXPECT_EQ(t.service, "");

    ASSERT_TRUE(parseTarget("tcp://ivan:secret@10.0.0.5:4000/vorta_srv?x=1", t));
    EXPECT_EQ(t.user, "ivan");
    EXPECT_EQ(t.password, "secret");
    EXPECT_EQ(t.host, "10.0.0.5");
    EXPECT_EQ(t.port, 4000);
    EXPECT_EQ(t.service, "vorta_srv");

    ASSERT_TRUE(parseTarget("host/svc@x", t));
    EXPECT_EQ(t.user, "");
    EXPECT_EQ(t.host, "host");
    EXPECT_EQ(t.service, "svc@x");

    ASSERT_TRUE(parseTarget("user@host:", t));
    EXPECT_EQ(t.user, "user");
    EXPECT_EQ(t.password, "");
    EXPECT_EQ(t.port, 21300);
    for (const char *bad : {"h:0/s", "h:-4/s", "h:abc/s", "h:70000/s"}) {
        ASSERT_TRUE(parseTarget(bad, t));
        EXPECT_EQ(t.port, 21300) << bad;
        EXPECT_EQ(t.service, "s");
    }

    EXPECT_FALSE(parseTarget("", t));
    EXPECT_FALSE(parseTarget("/svc", t));
    EXPECT_FALSE(parseTarget(" host", t));

    std::string longTarget = "h:5/" + std::string(300, 's');
    ASSERT_TRUE(parseTarget(longTarget, t));
    EXPECT_EQ(t.service, std::string(60, 's'));
    ASSERT_TRUE(parseTarget(std::string(196, 'a') + ":1234", t)); // cut at 200 characters
    EXPECT_EQ(t.port, 123);
}

TEST(WireNegotiation, Rules)
{
    EXPECT_EQ(negotiateOptions(0, 0x02), 0x01u);
    EXPECT_EQ(negotiateOptions(0, 0x08), 0x01u);
    EXPECT_EQ(negotiateOptions(0x40, 0x04), 0x41u);
    EXPECT_EQ(negotiateOptions(0x80, 0x02), 0x80u);          // not automatic: unchanged
    EXPECT_EQ(negotiateOptions(0x80, 0x01), 0x84u);          // server waits: acknowledge first
    EXPECT_EQ(negotiateOptions(0x88, 0x01), 0x88u);          // already acknowledges
    EXPECT_EQ(negotiateOptions(0, 0x0B), 0x05u);             // server acks and waits
    EXPECT_EQ(negotiateOptions(0, 0x01), 0x04u);
    EXPECT_EQ(negotiateOptions(0x40, 0xF0), 0x40u);          // only bits 0x01..0x08 count
}
