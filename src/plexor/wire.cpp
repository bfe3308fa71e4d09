/*
 * Implements the wire protocol without sockets: the reply texts to "connect", a byte-at-a-time
 * line reader, command normalising and prefix matching, the server's handshake steps, packet
 * encoders and a decoder, client target parsing and option negotiation. A server's text phase
 * passes each received line to handshakeStep, which normalises and matches it, charges it against
 * the ServerHandshake counters and returns the reply and the next step. After the handshake,
 * PacketDecoder::read turns a byte stream into Packet records that point into the decoder's own
 * buffer. All multi-byte fields are little-endian, through putU16/putU32 and getU16/getU32.
 */
#include "wire.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace plexor {

namespace {

// Reply texts of "connect", in Windows-1251 as the peers expect them on the wire.
struct ReplyText {
    int code;
    const char *english;
    const char *russian;
};
constexpr ReplyText kReplyTexts[] = {
    {kReplyNoInfo, "No information",
     "\xcd\xe5\xf2\x20\xe8\xed\xf4\xee\xf0\xec\xe0\xf6\xe8\xe8"},
    {kReplyConnected, "Connection completed",
     "\xd1\xee\xe5\xe4\xe8\xed\xe5\xed\xe8\xe5\x20\xf3\xf1\xf2\xe0\xed\xee\xe2\xeb\xe5\xed\xee"},
    {kReplyNoService, "No such service",
     "\xcd\xe5\xf2\x20\xf2\xe0\xea\xee\xe9\x20\xf1\xeb\xf3\xe6\xe1\xfb"},
    {kReplyServiceError, "Service system error",
     "\xd1\xe8\xf1\xf2\xe5\xec\xed\xe0\xff\x20\xee\xf8\xe8\xe1\xea\xe0\x20\xe2\x20\xf1\xeb\xf3\xe6\xe1\xe5"},
    {kReplyTooMany, "Maximum connections limit :(",
     "\xc4\xee\xf1\xf2\xe8\xe3\xed\xf3\xf2\x20\xec\xe0\xea\xf1\xe8\xec\xf3\xec\x20"
     "\xf1\xee\xe5\xe4\xe8\xed\xe5\xed\xe8\xe9"},
};

struct CommandName {
    const char *name;
    CommandCode code;
};
// In the order in which the server tries them.
constexpr CommandName kCommands[] = {
    {"hello", kCmdHello},   {"connect", kCmdConnect}, {"disconnect", kCmdDisconnect},
    {"info", kCmdInfo},     {"ping", kCmdPing},       {"message", kCmdMessage},
    {"login", kCmdLogin},   {"password", kCmdPassword},
};

// Only space and tab count as blanks; CR and LF are handled by normaliseCommand before this test.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// An explicit ASCII range test, so the result does not depend on the locale, unlike isalnum.
bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Copies at most n bytes; a shorter input is copied whole.
std::string cut(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

} // namespace

// Codes not in the table get only the numeric head; for example 212 gives "0212 " followed by its
// text, and 5 gives "0005 ". The 16-byte head fits any int, since the most negative int takes 11
// characters plus the space and the terminator.
std::string connectReply(int code)
{
    const char *text = "";
    for (const ReplyText &r : kReplyTexts)
        if (r.code == code)
            text = r.russian;
    char head[16];
    std::snprintf(head, sizeof head, "%04d ", code);
    return std::string(head) + text;
}

int parseReplyCode(std::string_view line)
{
    // The copy bounds the scan to kConnectReplyMax bytes and gives sscanf a terminated string.
    // "%4d" reads at most four characters, so "0200 ..." gives 200 and "12345" gives 1234; a line
    // without leading digits gives -1.
    std::string copy(line.substr(0, kConnectReplyMax));
    int code = -1;
    if (std::sscanf(copy.c_str(), "%4d", &code) != 1)
        return -1;
    return code;
}

// Returns true with a partial line when `limit` bytes arrive without LF, and returns true at once
// with an empty line when limit is 0. A NUL byte ends the line without being stored. On a failed
// read it returns false, and line keeps whatever bytes came before the failure.
bool readLine(ByteSource &src, size_t limit, std::string &line)
{
    line.clear();
    while (line.size() < limit) {
        int c = src.getByte();
        if (c < 0)
            return false;
        if (c == 0)
            return true;
        line.push_back(char(c));
        if (c == '\n')
            return true;
    }
    return true;
}

std::string normaliseCommand(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    bool previousBlank = false;
    // A run of blanks keeps only its first character, and LF becomes a blank before that test. For
    // example "hello  bob\r\n" becomes "hello bob".
    for (char c : line) {
        if (c == '\r')
            continue;
        if (c == '\n')
            c = ' ';
        bool blank = isBlank(c);
        if (blank && previousBlank)
            continue;
        out.push_back(c);
        previousBlank = blank;
    }
    while (!out.empty() && isBlank(out.back()))
        out.pop_back();
    return out;
}

// The word runs up to the first blank. The argument is everything after that single separator,
// further blanks included, so "conn my svc" gives connect with "my svc". A word longer than every
// name, such as "pinger", matches nothing and gives kCmdNone.
Command matchCommand(std::string_view normalised)
{
    Command cmd;
    size_t end = 0;
    while (end < normalised.size() && !isBlank(normalised[end]))
        ++end;
    std::string_view word = normalised.substr(0, end);
    for (const CommandName &c : kCommands) {
        if (std::string_view(c.name).starts_with(word)) {
            cmd.code = c.code;
            break;
        }
    }
    // hasArgument is set only when at least one character follows the separator; trailing blanks
    // are already gone, so "hello" alone has no argument.
    if (end + 1 < normalised.size()) {
        cmd.argument = std::string(normalised.substr(end + 1));
        cmd.hasArgument = true;
    }
    return cmd;
}

// ping echoes the normalised line and costs nothing. info, hello, login and password each spend
// one unit of budget, and "message" spends one unit of refused. connect and disconnect return
// before the budget test. With the initial budget of 10, the tenth charged command still gets its
// reply, but the action also says Close.
HandshakeAction handshakeStep(ServerHandshake &st, std::string_view line)
{
    HandshakeAction act;
    std::string norm = normaliseCommand(line);
    Command cmd = matchCommand(norm);
    act.command = cmd.code;
    switch (cmd.code) {
    case kCmdPing:
        act.reply = true;
        act.text = norm;
        return act;
    case kCmdInfo:
        act.reply = true;
        act.text = kVersionLine;
        --st.budget;
        break;
    case kCmdHello:
        // Without an argument the stored name is empty, and the reply shows the placeholder text
        // instead.
        st.client = cut(cmd.argument, kNameMax);
        act.reply = true;
        act.text = "Hello, " + (cmd.hasArgument ? st.client : std::string(kAnonymous)) + " !";
        --st.budget;
        break;
    case kCmdLogin:
        st.user = cut(cmd.argument, kUserMax);
        act.reply = true;
        act.text = "User <" + (cmd.hasArgument ? st.user : std::string(kNoName)) + "> accepted !";
        --st.budget;
        break;
    case kCmdPassword:
        st.password = cut(cmd.argument, kUserMax);
        act.reply = true;
        act.text = "Password <" + (cmd.hasArgument ? st.password : std::string(kNoPassword)) +
                   "> accepted !";
        --st.budget;
        break;
    case kCmdConnect:
        st.service = cut(cmd.argument, kNameMax);
        act.next = HandshakeStep::Connect;
        return act;
    case kCmdDisconnect:
        act.next = HandshakeStep::Close;
        return act;
    case kCmdMessage:
        act.reply = true;
        act.text = kUnknownCommand;
        --st.refused;
        break;
    // An unrecognised word ends the text phase at once, after the reply.
    case kCmdNone:
        act.reply = true;
        act.text = kUnknownCommand;
        act.next = HandshakeStep::Close;
        return act;
    }
    // Either counter reaching zero closes the handshake after this reply is sent.
    if (st.budget <= 0 || st.refused <= 0)
        act.next = HandshakeStep::Close;
    return act;
}

// Layout: type, a zero byte, the connection id in 2 bytes, the sequence number in 4 and the
// payload length in 4, which is 12 bytes in all.
void encodeDataHeader(uint8_t out[kDataHeaderSize], uint16_t connId, uint32_t seq, uint32_t length)
{
    out[0] = kPacketData;
    out[1] = 0;
    putU16(out + 2, connId);
    putU32(out + 4, seq);
    putU32(out + 8, length);
}

void encodeAck(uint8_t out[kAckSize], uint16_t connId, uint32_t counter, int32_t value)
{
    out[0] = kPacketAck;
    out[1] = 0;
    putU16(out + 2, connId);
    putU32(out + 4, counter);
    putU32(out + 8, uint32_t(value));
}

// The 8-byte info packet carries kind and code at offsets 4 and 5 and a 16-bit value at offset 6.
void encodeInfo(uint8_t out[kInfoSize], uint16_t connId, uint8_t kind, uint8_t code, uint16_t value)
{
    out[0] = kPacketInfo;
    out[1] = 0;
    putU16(out + 2, connId);
    out[4] = kind;
    out[5] = code;
    putU16(out + 6, value);
}

// The buffer comes from malloc and realloc, so it must be given back with std::free.
void PacketDecoder::Free::operator()(uint8_t *p) const { std::free(p); }

PacketDecoder::PacketDecoder() : buffer_(static_cast<uint8_t *>(std::malloc(kRecvBufferInitial)))
{
    if (!buffer_)
        throw std::bad_alloc();
    capacity_ = kRecvBufferInitial;
}

// realloc may move the block and has already freed the old one when it succeeds. The old pointer
// is therefore released without being freed before the new one is adopted. On failure the old
// buffer stays owned and valid.
bool PacketDecoder::resize(size_t size)
{
    auto *p = static_cast<uint8_t *>(std::realloc(buffer_.get(), size));
    if (!p)
        return false;
    (void)buffer_.release();
    buffer_.reset(p);
    capacity_ = size;
    return true;
}

void PacketDecoder::release()
{
    if (capacity_ > kRecvBufferInitial)
        resize(kRecvBufferInitial); // on failure the larger buffer simply stays
}

// out is reset only after the first two bytes arrive, so a failure at that point leaves out
// untouched. Data and ack packets need 10 more bytes (12 in all) and info packets need 6 more (8
// in all).
DecodeResult PacketDecoder::read(ExactReader &in, Packet &out)
{
    uint8_t *b = buffer_.get();
    if (!in.readExact(b, 2))
        return DecodeResult::ReadFailed;
    out = Packet{};
    out.type = b[0];
    switch (out.type) {
    case kPacketData:
    case kPacketAck:
        if (!in.readExact(b + 2, 10))
            return DecodeResult::ReadFailed;
        break;
    case kPacketInfo:
        if (!in.readExact(b + 2, 6))
            return DecodeResult::ReadFailed;
        break;
    default:
        return DecodeResult::BadType;
    }
    out.connId = getU16(b + 2);
    if (out.type == kPacketInfo) {
        out.infoKind = b[4];
        out.infoCode = b[5];
        out.infoValue = getU16(b + 6);
        out.bytes = b;
        out.size = kInfoSize;
        out.payload = b + 4;
        out.payloadSize = 4;
        return DecodeResult::Ok;
    }
    out.seq = int32_t(getU32(b + 4));
    out.value = int32_t(getU32(b + 8));
    if (out.type == kPacketAck) {
        out.bytes = b;
        out.size = kAckSize;
        out.payload = b + 8;
        out.payloadSize = 4;
        return DecodeResult::Ok;
    }
    // value is signed, so both zero and lengths with the top bit set are refused here.
    if (out.value <= 0)
        return DecodeResult::BadLength;
    // The limit holds whatever size the buffer has grown to.
    if (uint64_t(uint32_t(out.value)) > kMaxRecvPayload)
        return DecodeResult::TooLarge;
    const size_t length = size_t(uint32_t(out.value));
    const size_t whole = kDataHeaderSize + length;
    // When the whole packet fits below the current capacity, the buffer does not grow; a 1000-byte
    // payload needs 1012 bytes, which is below 65792. A 200000-byte payload gives whole 200012,
    // and the target becomes min(200012 + 1024, 1051392) = 201036.
    const size_t target =
        whole >= capacity_ ? std::min(whole + kRecvBufferSlack, kRecvBufferMax) : capacity_;
    size_t got = 0;
    while (got < length) {
        // room is the buffer space left after the header and the payload bytes already received.
        size_t room = capacity_ - kDataHeaderSize - got;
        if (room == 0) {
            // Only what has arrived makes the buffer grow. A step that holds the whole
            // packet goes straight to the final size.
            size_t next = std::min(capacity_ * 2, target);
            if (next >= whole)
                next = target;
            if (!resize(next))
                return DecodeResult::NoMemory;
            b = buffer_.get();
            continue;
        }
        size_t piece = std::min(room, length - got);
        if (!in.readExact(b + kDataHeaderSize + got, piece))
            return DecodeResult::ReadFailed;
        got += piece;
    }
    // This case arises when whole equals the capacity exactly; a 65780-byte payload fills the
    // buffer without room ever reaching 0, so the buffer still grows to its 66816-byte target. b
    // is reloaded because realloc may move the data.
    if (capacity_ < target) {
        if (!resize(target))
            return DecodeResult::NoMemory;
        b = buffer_.get();
    }
    // These pointers stay valid only until the next read or release.
    out.bytes = b;
    out.size = whole;
    out.payload = b + kDataHeaderSize;
    out.payloadSize = length;
    return DecodeResult::Ok;
}

bool parseTarget(std::string_view text, Target &out)
{
    out = Target{};
    std::string_view s = text.substr(0, kTargetMax);
    if (s.empty() || !isAsciiAlnum(s[0]))
        return false;

    size_t scheme = s.find("://");
    if (scheme != std::string_view::npos && s.find('/') == scheme + 1)
        s.remove_prefix(scheme + 3);

    size_t at = s.find('@');
    size_t slash = s.find('/');
    // An '@' counts only when it comes before the first slash. The credentials split at their
    // first ':'; without a colon only the user is set. Both parts are cut to kUserMax.
    if (at != std::string_view::npos && (slash == std::string_view::npos || at < slash)) {
        std::string_view credentials = s.substr(0, at);
        size_t colon = credentials.find(':');
        out.user = cut(credentials.substr(0, colon), kUserMax);
        if (colon != std::string_view::npos)
            out.password = cut(credentials.substr(colon + 1), kUserMax);
        s.remove_prefix(at + 1);
    }

    size_t hostEnd = s.find_first_of(":/");
    out.host = std::string(s.substr(0, hostEnd));
    // A text without ':' or '/' after the host keeps the default port and an empty service.
    if (hostEnd == std::string_view::npos)
        return true;
    s.remove_prefix(hostEnd);
    if (s[0] == ':') {
        size_t portEnd = s.find('/');
        std::string port(s.substr(1, portEnd == std::string_view::npos ? std::string_view::npos
                                                                        : portEnd - 1));
        long p = std::strtol(port.c_str(), nullptr, 10);
        // A port that is missing, not numeric or outside 1..65535 falls back to kDefaultPort;
        // ":0", ":abc" and ":70000" all give 21300.
        out.port = (p > 0 && p <= 65535) ? int(p) : kDefaultPort;
        if (portEnd == std::string_view::npos)
            return true;
        s.remove_prefix(portEnd);
    }
    // s starts with '/'
    s.remove_prefix(1);
    // The service ends at the first '?' and is cut to kNameMax.
    out.service = cut(s.substr(0, s.find('?')), kNameMax);
    return true;
}

// Only the low four server bits count. Client 0 with server 0x01 gives 0x04, because the server
// waits for acks and the client sends none. Client 0x40 with server 0x02 gives 0x41. Client 0 with
// server 0x03 gives 0x05, since both rules apply.
uint32_t negotiateOptions(uint32_t client, uint32_t server)
{
    uint32_t s = server & 0x0F;
    uint32_t c = client;
    if ((client == 0 || (client & kOptAuto)) && (s & kOptAcknowledges))
        c |= kOptWaitAck;
    if ((s & kOptWaitAck) && !(c & kOptAcknowledges))
        c |= kOptAckFirst;
    return c;
}

} // namespace plexor
