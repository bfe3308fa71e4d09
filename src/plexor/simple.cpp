// The simple interface (one service, one client slot, messages to a window) and the
// redirector service, both built on the four operation functions.

#include "runtime.h"

#include <cstring>
#include <map>

namespace plexor {

namespace {

constexpr const char *kSimpleService = "qv_ipdll_service";
constexpr const char *kSimpleClient = "qv_ipdll_client";
// The same mask is used for the server, the client and the redirector, so each receives only
// connect, disconnect and data notifications.
constexpr uint32_t kSimpleMask = IPN_EV_CONNECT | IPN_EV_DISCONNECT | IPN_EV_DATA; // 0x70
// The frame buffer in sendFrame holds a 4-byte header plus at most this many bytes, and validText
// keeps text lengths within it.
constexpr size_t kSimpleTextMax = 1024;

// Indexes into Side::stat. copyTo writes the eight counters to stIpnStat in this order.
enum StatField { kReceived, kBytesReceived, kSent, kBytesSent, kReserved1, kConnections, kReserved2, kLastResult };

// State of one side. The counters are statistics, updated from the library's threads
// and the application's; atomics keep them free of torn values.
struct Side {
    std::atomic<int32_t> stat[8] = {};
    std::atomic<void *> window{nullptr};
    std::atomic<uint32_t> message{0};
    // The number returned by the operation function's create call. 0 means the side is not
    // initialised, and the send, close and stat functions check it first.
    std::atomic<int32_t> number{0};
    // The server counts its open connections here; the client keeps only 0 or 1.
    std::atomic<int32_t> connected{0};

    // Resets the counters and the connection state but keeps window, message and number.
    void clear()
    {
        for (auto &s : stat)
            s.store(0);
        connected.store(0);
    }
    // Each counter is loaded atomically on its own, so the copy is not a single consistent
    // snapshot of all eight.
    void copyTo(stIpnStat *out) const
    {
        int32_t v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = stat[i].load();
        std::memcpy(out, v, sizeof v);
    }
};

Side &serverSide()
{
    // Allocated on first use and never deleted, so the object stays valid during static
    // destruction.
    static auto *s = new Side;
    return *s;
}

Side &clientSide()
{
    static auto *s = new Side;
    return *s;
}

// Returns 0 only for a null notification and 1 for every other, including unknown events.
int32_t simpleNotification(Side &side, bool server, stIpnNotify *n)
{
    if (!n)
        return 0;
    switch (n->event) {
    case IPN_EV_CONNECT:
        if (server)
            side.connected.fetch_add(1);
        else
            side.connected.store(1);
        side.stat[kConnections].fetch_add(1);
        break;
    case IPN_EV_DISCONNECT:
        if (server)
            side.connected.fetch_sub(1);
        else
            side.connected.store(0);
        break;
    case IPN_EV_DATA: {
        // count is the total after this message, so the third data message passes 3.
        int32_t count = side.stat[kReceived].fetch_add(1) + 1;
        side.stat[kBytesReceived].fetch_add(n->value);
        // The message procedure receives the side's window and message, the running count and a
        // pointer that skips the first two bytes of the received data.
        if (IpnMessageProc proc = messageProc())
            proc(side.window.load(), side.message.load(), uintptr_t(count),
                 reinterpret_cast<intptr_t>(static_cast<const uint8_t *>(n->data) + 2));
        break;
    }
    default:
        break;
    }
    return 1;
}

int32_t serverCallback(stIpnNotify *n) { return simpleNotification(serverSide(), true, n); }
int32_t clientCallback(stIpnNotify *n) { return simpleNotification(clientSide(), false, n); }

// The header is the type, a zero byte and a little-endian 16-bit value. SrvSendCOM(5), for
// example, sends the 4 bytes 01 00 05 00. Callers keep size within kSimpleTextMax.
int32_t sendFrame(int32_t (*sendBuf)(const void *, int32_t), uint8_t type, uint16_t value,
                  const void *data, size_t size)
{
    uint8_t frame[4 + kSimpleTextMax];
    frame[0] = type;
    frame[1] = 0;
    putU16(frame + 2, value);
    if (size)
        std::memcpy(frame + 4, data, size);
    return sendBuf(frame, int32_t(4 + size));
}

// A text frame's length: 0..1024 bytes, refused when negative or longer.
bool validText(const void *data, int32_t length)
{
    // The length is widened to 64 bits, so the addition cannot overflow. A length of 1024 gives
    // 1028 and passes, 1025 fails, and -1 fails. A null data pointer is accepted only with length
    // 0.
    int64_t n = length;
    return n >= 0 && uint64_t(n) + 4 <= 4 + kSimpleTextMax && (n == 0 || data);
}

// ---- redirector

struct Redirector {
    // Guards the other fields against concurrent use by redirectorCallback, redirectorCreate and
    // redirectorDestroy.
    std::mutex m;
    int32_t number = 0;
    int32_t connections = 0;
    int64_t messages = 0;
    int64_t bytes = 0;
    // Keyed by connection number. erase(key) removes every entry with that number, duplicates
    // included.
    std::multimap<int32_t, std::string> hosts;
    std::multimap<int32_t, std::string> services;
};

Redirector &redirector()
{
    static auto *r = new Redirector;
    return *r;
}

int32_t redirectorCallback(stIpnNotify *n)
{
    if (!n)
        return 0;
    Redirector &r = redirector();
    std::lock_guard<std::mutex> g(r.m);
    switch (n->event) {
    case IPN_EV_CONNECT:
        ++r.connections;
        // A null remote name is stored as an empty string.
        r.hosts.emplace(n->number, n->remoteName ? n->remoteName : "");
        break;
    case IPN_EV_DISCONNECT:
        --r.connections;
        r.hosts.erase(n->number);
        r.services.erase(n->number);
        break;
    case IPN_EV_DATA:
        ++r.messages;
        r.bytes += n->value;
        break;
    default:
        break;
    }
    return 1;
}

// Serialises create and destroy as whole operations, while r.m is held only briefly, so the
// callback, which takes r.m, is not blocked during their service calls and the wait.
std::mutex &redirectorOps()
{
    static auto *m = new std::mutex;
    return *m;
}

// The server and client halves of the simple interface differ only in the operation
// function and the send code they call.
using Operation = int32_t (*)(int32_t, int32_t, void *);

// The sent counters are raised before op is called, so they include sends that op then fails. The
// record carries its own size as its first field.
int32_t sendBuffer(Side &s, Operation op, int32_t sendCode, const void *data, int32_t length)
{
    int32_t n = s.number.load();
    if (!n || !validPayload(data, length))
        return 0;
    s.stat[kSent].fetch_add(1);
    s.stat[kBytesSent].fetch_add(length);
    stIpnSendAll rec{int32_t(sizeof(stIpnSendAll)), nullptr, length, data};
    int32_t r = op(n, sendCode, &rec);
    s.stat[kLastResult].store(r);
    return r;
}

int32_t closeSide(Side &s, Operation op)
{
    // exchange clears the number first, so later sends and stat calls see the side as closed, and
    // a second close returns 0.
    int32_t n = s.number.exchange(0);
    if (!n)
        return 0;
    int32_t r = op(n, IPN_OP_CLOSE, nullptr);
    s.stat[kLastResult].store(r);
    return r;
}

int32_t statOf(Side &s, stIpnStat *stat)
{
    // Returns -1 before initialisation; otherwise it returns the connection state and fills stat
    // only when it is non-null.
    if (!s.number.load())
        return -1;
    if (stat)
        s.copyTo(stat);
    return s.connected.load();
}

} // namespace

// Returns 1 when the redirector already exists, 0 when creation fails and 2 when it was created
// now.
int32_t redirectorCreate()
{
    std::lock_guard<std::mutex> ops(redirectorOps());
    Redirector &r = redirector();
    {
        std::lock_guard<std::mutex> g(r.m);
        if (r.number)
            return 1;
    }
    stIpnCreate rec{};
    rec.kind = 1;
    rec.options = IPN_OPT_CALLBACK;
    rec.mask = kSimpleMask;
    rec.callback = redirectorCallback;
    rec.name = "redirector";
    // The redirector accepts at most 10 connections.
    rec.maximum = 10;
    int32_t number = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
    if (!number)
        return 0;
    // The result of the run call is not checked.
    IPNsrvcdo(number, IPN_OP_RUN, nullptr);
    std::lock_guard<std::mutex> g(r.m);
    r.number = number;
    return 2;
}

int32_t redirectorDestroy()
{
    std::lock_guard<std::mutex> ops(redirectorOps());
    Redirector &r = redirector();
    int32_t number;
    {
        std::lock_guard<std::mutex> g(r.m);
        number = r.number;
        r.number = 0;
    }
    if (!number)
        return 1;
    IPNsrvcdo(number, IPN_OP_CLOSE, nullptr);
    // Waits about one second (100 × 10 ms) after the close before clearing the tables and
    // counters.
    for (int i = 0; i < 100; ++i)
        std::this_thread::sleep_for(10ms);
    std::lock_guard<std::mutex> g(r.m);
    r.hosts.clear();
    r.services.clear();
    r.connections = 0;
    r.messages = 0;
    r.bytes = 0;
    return 2;
}

} // namespace plexor

using namespace plexor;

extern "C" {

// ---- server side

PLEXOR_API int32_t SrvInit(void *window, uint32_t message, int32_t, int32_t maximum)
{
    return guard("SrvInit", 0, [&]() -> int32_t {
        Side &s = serverSide();
        // A repeated call returns the existing number and leaves window and message unchanged.
        if (int32_t n = s.number.load())
            return n;
        s.clear();
        s.window.store(window);
        s.message.store(message);
        stIpnCreate rec{};
        rec.kind = 1;
        rec.options = IPN_OPT_CALLBACK;
        rec.mask = kSimpleMask;
        rec.callback = serverCallback;
        rec.name = kSimpleService;
        rec.maximum = maximum;
        int32_t n = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
        if (!n)
            return 0;
        s.stat[kLastResult].store(IPNsrvcdo(n, IPN_OP_RUN, nullptr));
        // The number is published only after create and run, so the send and stat functions treat
        // the side as initialised only from here on.
        s.number.store(n);
        return n;
    });
}

PLEXOR_API int32_t SrvSendBuf(const void *data, int32_t length)
{
    return guard("SrvSendBuf", 0, [&]() -> int32_t {
        return sendBuffer(serverSide(), IPNsrvcdo, IPN_OP_BROADCAST, data, length);
    });
}

PLEXOR_API int32_t SrvSend(const void *data, int32_t length)
{
    return guard("SrvSend", 0, [&]() -> int32_t {
        if (!serverSide().number.load() || !validText(data, length))
            return 0;
        // The frame goes through SrvSendBuf, so the byte counter records length + 4. A length of
        // at most 1024 always fits the 16-bit value.
        return sendFrame(SrvSendBuf, 3, uint16_t(length), data, size_t(length));
    });
}

PLEXOR_API int32_t SrvSendCOM(int32_t command)
{
    return guard("SrvSendCOM", 0, [&]() -> int32_t {
        if (!serverSide().number.load())
            return 0;
        // command is truncated to 16 bits; 0x10001 is sent as 1.
        return sendFrame(SrvSendBuf, 1, uint16_t(command), nullptr, 0);
    });
}

PLEXOR_API int32_t SrvClose(void)
{
    return guard("SrvClose", 0, [&]() -> int32_t {
        return closeSide(serverSide(), IPNsrvcdo);
    });
}

PLEXOR_API int32_t SrvGetStat(stIpnStat *stat)
{
    return guard("SrvGetStat", -1, [&]() -> int32_t {
        return statOf(serverSide(), stat);
    });
}

// Ignores its argument and always returns 0.
PLEXOR_API int32_t SrvSetDebug(int32_t) { return 0; }

// ---- client side

PLEXOR_API int32_t CliInit(void *window, uint32_t message, const char *server, int32_t)
{
    return guard("CliInit", 0, [&]() -> int32_t {
        Side &s = clientSide();
        // The client is created only once, but each call sets the target again, so calling CliInit
        // again changes the server.
        int32_t n = s.number.load();
        if (!n) {
            s.clear();
            s.window.store(window);
            s.message.store(message);
            stIpnCreate rec{};
            rec.kind = 1;
            rec.options = IPN_OPT_CALLBACK;
            rec.mask = kSimpleMask;
            rec.callback = clientCallback;
            rec.name = kSimpleClient;
            n = IPNcclido(0, IPN_OP_CREATE, &rec);
            if (!n)
                return 0;
            s.number.store(n);
        }
        // A null server gives "/qv_ipdll_service".
        std::string target = std::string(server ? server : "") + "/" + kSimpleService;
        // The result is offset by 10; a target result of 0 returns 10, and 1 returns 11.
        int32_t r = 10 + IPNcclido(n, IPN_OP_TARGET, const_cast<char *>(target.c_str()));
        s.stat[kLastResult].store(r);
        return r;
    });
}

PLEXOR_API int32_t CliSendBuf(const void *data, int32_t length)
{
    return guard("CliSendBuf", 0, [&]() -> int32_t {
        return sendBuffer(clientSide(), IPNcclido, IPN_OP_SEND, data, length);
    });
}

PLEXOR_API int32_t CliSend(const void *data, int32_t length)
{
    return guard("CliSend", 0, [&]() -> int32_t {
        if (!clientSide().number.load() || !validText(data, length))
            return 0;
        return sendFrame(CliSendBuf, 3, uint16_t(length), data, size_t(length));
    });
}

PLEXOR_API int32_t CliSendUPD(int32_t value)
{
    return guard("CliSendUPD", 0, [&]() -> int32_t {
        if (!clientSide().number.load())
            return 0;
        // value is truncated to 16 bits, as in SrvSendCOM.
        return sendFrame(CliSendBuf, 4, uint16_t(value), nullptr, 0);
    });
}

PLEXOR_API int32_t CliClose(void)
{
    return guard("CliClose", 0, [&]() -> int32_t {
        Side &s = clientSide();
        if (!s.number.load())
            return 0;
        int32_t r = closeSide(s, IPNcclido);
        // The connection flag is cleared here directly, not only by a disconnect notification.
        s.connected.store(0);
        return r;
    });
}

PLEXOR_API int32_t CliGetStat(stIpnStat *stat)
{
    return guard("CliGetStat", -1, [&]() -> int32_t {
        return statOf(clientSide(), stat);
    });
}

PLEXOR_API int32_t CliSetDebug(int32_t) { return 0; }

} // extern "C"
