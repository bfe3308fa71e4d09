#pragma once
// The wire protocol of plexor without any socket: texts, the command line reader and
// matcher, the server's handshake steps, packet layouts and their decoder, client
// targets and option negotiation. Everything here is pure and can be fed from memory
// (unit tests, the fuzzer) or from a socket (net.h).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plexor {

inline constexpr int kDefaultPort = 21300;

inline constexpr const char *kBannerLine = "VORTA server, kernel v.1.1";
inline constexpr const char *kVersionLine = "[Qv]1.1.0";
inline constexpr const char *kUnknownCommand = "Unknown or unprivileged command";
inline constexpr const char *kAnonymous = "anonymous";
inline constexpr const char *kNoName = "<noname>";
inline constexpr const char *kNoPassword = "<nopasswd>";

inline constexpr size_t kCommandLineMax = 210;  // commands and replies before "connect"
inline constexpr size_t kConnectReplyMax = 159; // the reply to "connect"
inline constexpr int kLineWaitMs = 120000;      // per byte of a text line
inline constexpr size_t kNameMax = 60;          // client name, service name
inline constexpr size_t kUserMax = 20;          // user name, password
inline constexpr size_t kTargetMax = 200;
inline constexpr int kCommandBudget = 10;
inline constexpr int kRefusedBudget = 3;

enum ReplyCode : int {
    kReplyNoInfo = 0,
    kReplyConnected = 200,
    kReplyNoService = 210,
    kReplyServiceError = 211,
    kReplyTooMany = 212,
};

enum PacketType : uint8_t { kPacketData = 5, kPacketAck = 6, kPacketInfo = 7 };
enum InfoKind : uint8_t { kInfoState = 1, kInfoDisconnect = 2 };
enum InfoCode : uint8_t { kInfoMode = 3, kInfoKeepAlive = 4 };
enum DisconnectReason : uint8_t { kReasonReadFailed = 1, kReasonRefused = 2 };

inline constexpr size_t kDataHeaderSize = 12;
inline constexpr size_t kAckSize = 12;
inline constexpr size_t kInfoSize = 8;
inline constexpr uint32_t kMaxSendPayload = 1051392;
inline constexpr size_t kRecvBufferInitial = 65792;
inline constexpr size_t kRecvBufferMax = 1051392;
inline constexpr size_t kRecvBufferSlack = 1024;
inline constexpr uint32_t kMaxRecvPayload = kRecvBufferMax - kDataHeaderSize - kRecvBufferSlack;
inline constexpr int kKeepAliveMs = 15000;
inline constexpr int kWriteWaitMs = 10000;

// Option bits that the protocol looks at (the full set is in plexor.h).
inline constexpr uint32_t kOptWaitAck = 0x01, kOptAppAck = 0x02, kOptAckFirst = 0x04,
                          kOptResult = 0x08, kOptAuto = 0x40;
inline constexpr uint32_t kOptAcknowledges = kOptAppAck | kOptAckFirst | kOptResult;

// ---- texts ----

// "%04d %s" with the Windows-1251 text of the code (empty for codes not in the table).
std::string connectReply(int code);
// The code at the start of a reply to "connect" ("%4d"), -1 when there is none.
int parseReplyCode(std::string_view line);

// ---- text lines ----

// One byte at a time; -1 when nothing came in time or the peer closed.
struct ByteSource {
    virtual ~ByteSource() = default;
    virtual int getByte() = 0;
};

// Reads a line: stops after LF (kept), at a NUL byte (dropped) or when `limit` bytes
// have been read. False when a byte could not be read.
bool readLine(ByteSource &src, size_t limit, std::string &line);

// CR dropped, LF as a blank, runs of blanks (space, tab) reduced to their first
// character, trailing blanks removed.
std::string normaliseCommand(std::string_view line);

enum CommandCode : char {
    kCmdHello = 'H', kCmdConnect = 'C', kCmdDisconnect = 'D', kCmdInfo = 'I',
    kCmdPing = 'P', kCmdMessage = 'M', kCmdLogin = 'L', kCmdPassword = 'K', kCmdNone = 0,
};

struct Command {
    CommandCode code = kCmdNone;
    bool hasArgument = false;
    std::string argument;
};
// Matches a normalised line: its leading word is tried as a prefix of each command name.
Command matchCommand(std::string_view normalised);

// ---- the server's side of the text phase ----

struct ServerHandshake {
    int budget = kCommandBudget;
    int refused = kRefusedBudget;
    std::string client;   // name from "hello" (at most kNameMax)
    std::string user;     // from "login" (at most kUserMax)
    std::string password; // from "password" (at most kUserMax)
    std::string service;  // from "connect" (at most kNameMax)
};

enum class HandshakeStep { Continue, Connect, Close };

struct HandshakeAction {
    HandshakeStep next = HandshakeStep::Continue;
    CommandCode command = kCmdNone;
    bool reply = false;
    std::string text; // the reply line without CR LF
};

// Handles one received line (as read, before normalising).
HandshakeAction handshakeStep(ServerHandshake &state, std::string_view line);

// ---- packets ----

inline void putU16(uint8_t *p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
inline void putU32(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline uint16_t getU16(const uint8_t *p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t getU32(const uint8_t *p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void encodeDataHeader(uint8_t out[kDataHeaderSize], uint16_t connId, uint32_t seq, uint32_t length);
void encodeAck(uint8_t out[kAckSize], uint16_t connId, uint32_t counter, int32_t value);
void encodeInfo(uint8_t out[kInfoSize], uint16_t connId, uint8_t kind, uint8_t code, uint16_t value);

// A connection end's sequence counter: starts at 1, never hands out 0.
class SequenceCounter {
public:
    uint32_t take()
    {
        uint32_t v = next_.fetch_add(1, std::memory_order_relaxed);
        while (v == 0)
            v = next_.fetch_add(1, std::memory_order_relaxed);
        return v;
    }
    uint32_t peek() const
    {
        uint32_t v = next_.load(std::memory_order_relaxed);
        return v == 0 ? 1 : v;
    }
    void reset(uint32_t v = 1) { next_.store(v, std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> next_{1};
};

// Reads exactly n bytes or fails.
struct ExactReader {
    virtual ~ExactReader() = default;
    virtual bool readExact(void *dst, size_t n) = 0;
};

struct Packet {
    uint8_t type = 0;
    uint16_t connId = 0;
    int32_t seq = 0;        // data: sequence number; ack: the sender's counter
    int32_t value = 0;      // data: payload length; ack: acknowledgement value
    uint8_t infoKind = 0, infoCode = 0;
    uint16_t infoValue = 0;
    const uint8_t *bytes = nullptr; // whole packet
    size_t size = 0;
    const uint8_t *payload = nullptr; // data: payload; ack: the value; info: kind, code, value
    size_t payloadSize = 0;
};

enum class DecodeResult { Ok, ReadFailed, BadType, BadLength, TooLarge, NoMemory };

// Receive buffer and decoder of one connection end. A packet read stays valid until the
// next read or release.
//
// The buffer starts at kRecvBufferInitial bytes. A data packet whose length plus header
// reaches the buffer's size leaves it at length + header + kRecvBufferSlack (at most
// kRecvBufferMax), but the buffer gets there in steps as the payload arrives: it doubles
// only when what has arrived fills it. A header alone therefore commits no memory, and
// whatever the buffer holds is at most twice what the peer actually sent.
class PacketDecoder {
public:
    PacketDecoder();
    PacketDecoder(const PacketDecoder &) = delete;
    PacketDecoder &operator=(const PacketDecoder &) = delete;

    DecodeResult read(ExactReader &in, Packet &out);
    size_t capacity() const { return capacity_; }
    // Gives back what large packets made the buffer grow by. Connections call it when
    // they have been quiet for the keep-alive period, so that an idle connection holds
    // the initial size only; not after every packet, since growing again costs a page
    // fault for every page of the next large packet.
    void release();

private:
    bool resize(size_t size);
    struct Free {
        void operator()(uint8_t *p) const;
    };
    std::unique_ptr<uint8_t, Free> buffer_; // not zero-filled: pages are committed as written
    size_t capacity_ = 0;
};

// ---- client targets ----

struct Target {
    std::string host;
    int port = kDefaultPort;
    std::string service;  // at most kNameMax
    std::string user;     // at most kUserMax
    std::string password; // at most kUserMax
};
// False when the text does not begin with a letter or a digit.
bool parseTarget(std::string_view text, Target &out);

// The client's options after the server's mode packet (server bits S, client bits C).
uint32_t negotiateOptions(uint32_t client, uint32_t server);

} // namespace plexor
