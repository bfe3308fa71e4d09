/*
 * Keeps the shared state that the library's servers, services and clients build on. A registry
 * maps each raw context pointer handed to the application back to its shared Context. Connection
 * owns one socket and sends every packet under a timed write lock. deliver hands a notification to
 * the application by callback, eventfd or message procedure, and can wait for operation 15 to
 * acknowledge it. Endpoint::notify builds the stIpnNotify on the receiving thread's stack and
 * passes it through deliver, which lists it as in flight so queries and acknowledgements can find
 * it until deliver returns. ThreadSet tracks worker threads, and the exported C functions plus the
 * load and unload hooks sit at the end.
 */
#include "runtime.h"

#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <exception>
#include <unordered_map>

namespace plexor {

// ---------------------------------------------------------------- contexts

namespace {

// Turns the raw pointer the application sees in stIpnNotify.context back into an owning reference,
// so a pointer whose context was unregistered finds nothing instead of a destroyed object.
struct ContextRegistry {
    std::mutex m;
    std::unordered_map<const void *, std::shared_ptr<Context>> live;
};
ContextRegistry &contexts()
{
    // Allocated once and never deleted, so it stays usable while the unload hook runs at process
    // exit.
    static auto *r = new ContextRegistry;
    return *r;
}

} // namespace

void registerContext(const std::shared_ptr<Context> &ctx)
{
    std::lock_guard<std::mutex> g(contexts().m);
    // Keyed by the object's own address, which is the same value notify puts into
    // stIpnNotify.context. The registry holds a strong reference until unregisterContext.
    contexts().live[ctx.get()] = ctx;
}

void unregisterContext(const Context *ctx)
{
    if (!ctx)
        return;
    std::lock_guard<std::mutex> g(contexts().m);
    // Dropping the registry's reference may destroy the context here if nothing else holds it.
    contexts().live.erase(ctx);
}

std::shared_ptr<Context> findContext(const void *pointer)
{
    if (!pointer)
        return nullptr;
    std::lock_guard<std::mutex> g(contexts().m);
    auto it = contexts().live.find(pointer);
    // Returns a new owning reference, so the caller can keep using the context after the lock is
    // released, even if it is unregistered meanwhile.
    return it == contexts().live.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- connections

Connection::Connection() : label(nextConnectionLabel()) {}

bool Connection::attach(UniqueFd fd)
{
    // Taken so that no packet is between numbering and writing while the counter starts
    // again. The previous socket is closed by now, so writers fail at once and it comes
    // free quickly; the caller gives the new socket up when it does not.
    std::unique_lock<TimedMutex> writing(writeLock_, kWriteLockWait);
    if (!writing.owns_lock())
        return false;
    // Shared so that a writer that copied socket_ keeps the descriptor open until its write
    // returns. Replacing socket_ only drops this object's reference.
    auto socket = std::make_shared<const UniqueFd>(std::move(fd));
    {
        std::lock_guard<std::mutex> g(fdMutex_);
        socket_ = socket;
        // Both addresses are captured once here, and queries answer from these copies. The results
        // of getsockname and getpeername are not checked, so on failure the zeroed structures
        // remain.
        socklen_t len = sizeof local_;
        std::memset(&local_, 0, sizeof local_);
        std::memset(&remote_, 0, sizeof remote_);
        ::getsockname(socket->get(), reinterpret_cast<sockaddr *>(&local_), &len);
        len = sizeof remote_;
        ::getpeername(socket->get(), reinterpret_cast<sockaddr *>(&remote_), &len);
    }
    seq.reset();
    return true;
}

void Connection::closeSocket()
{
    std::shared_ptr<const UniqueFd> socket;
    {
        std::lock_guard<std::mutex> g(fdMutex_);
        if (!socket_)
            return;
        ::shutdown(socket_->get(), SHUT_RDWR);
        // Shutting down before dropping the reference wakes any thread blocked on this descriptor.
        // From here on socket_ is null, so isOpen and ownerFd report the connection as closed.
        socket = std::move(socket_);
    }
    // Closed here, or by a writer still holding it: on the shut-down socket its write
    // fails at once.
}

int Connection::ownerFd() const
{
    std::lock_guard<std::mutex> g(fdMutex_);
    // Gives -1 when no socket is attached.
    return socket_ ? socket_->get() : -1;
}

// Unlike closeSocket, keeps socket_ and the descriptor, so isOpen stays true.
// ThreadSet::shutdownAll uses it to end blocking I/O on connection threads.
void Connection::shutdownSocket()
{
    std::lock_guard<std::mutex> g(fdMutex_);
    if (socket_)
        ::shutdown(socket_->get(), SHUT_RDWR);
}

bool Connection::isOpen() const
{
    std::lock_guard<std::mutex> g(fdMutex_);
    return socket_ != nullptr;
}

bool Connection::addresses(sockaddr_in &local, sockaddr_in &remote) const
{
    std::lock_guard<std::mutex> g(fdMutex_);
    // False without a socket. The addresses are the ones recorded by attach.
    if (!socket_)
        return false;
    local = local_;
    remote = remote_;
    return true;
}

// Every caller holds writeLock_. Only the short copy of socket_ takes fdMutex_, so a slow write
// never blocks closeSocket or the address queries.
bool Connection::writeLocked(const uint8_t *head, size_t headSize, const void *payload, size_t payloadSize)
{
    std::shared_ptr<const UniqueFd> socket;
    {
        std::lock_guard<std::mutex> g(fdMutex_);
        socket = socket_;
    }
    if (!socket)
        return false;
    iovec iov[2] = {{const_cast<uint8_t *>(head), headSize},
                    {const_cast<void *>(payload), payloadSize}};
    // An empty payload sends only the first iovec.
    bool ok = net::writeAll(socket->get(), iov, payloadSize ? 2 : 1, kWriteWaitMs);
    if (log::enabled.load(std::memory_order_relaxed)) {
        if (!ok)
            log::trace(log::kSocket, "cli#%d: socket write error %d", label, errno);
        // Only packets whose first byte is a data, ack or info type are dumped, with header and
        // payload joined into one buffer.
        if (head[0] == kPacketData || head[0] == kPacketAck || head[0] == kPacketInfo) {
            std::string packet(reinterpret_cast<const char *>(head), headSize);
            packet.append(static_cast<const char *>(payload), payloadSize);
            log::dump(log::kDump, "send_packet", packet.data(), packet.size());
        }
    }
    return ok;
}

// Returns the packet's sequence number, or 0 when the write lock is not obtained within
// kWriteLockWait or the write fails. The number is taken before writing, so a failed write still
// uses one up.
uint32_t Connection::sendData(const void *payload, size_t size)
{
    std::unique_lock<TimedMutex> lock(writeLock_, kWriteLockWait);
    if (!lock.owns_lock())
        return 0;
    uint32_t number = seq.take();
    uint8_t head[kDataHeaderSize];
    encodeDataHeader(head, connId, number, uint32_t(size));
    return writeLocked(head, sizeof head, payload, size) ? number : 0;
}

bool Connection::sendAck(int32_t value)
{
    std::unique_lock<TimedMutex> lock(writeLock_, kWriteLockWait);
    if (!lock.owns_lock())
        return false;
    uint8_t p[kAckSize];
    // peek does not advance the counter: an acknowledgement carries the current sequence value and
    // uses up no number.
    encodeAck(p, connId, seq.peek(), value);
    return writeLocked(p, sizeof p, nullptr, 0);
}

bool Connection::sendInfo(uint8_t kind, uint8_t code, uint16_t value)
{
    std::unique_lock<TimedMutex> lock(writeLock_, kWriteLockWait);
    if (!lock.owns_lock())
        return false;
    uint8_t p[kInfoSize];
    encodeInfo(p, connId, kind, code, value);
    return writeLocked(p, sizeof p, nullptr, 0);
}

bool Connection::sendLine(std::string_view text)
{
    std::string line(text);
    line += "\r\n";
    // Goes through sendRaw, so the whole line is one write under the write lock and never lands
    // between the parts of a packet.
    return sendRaw(line.data(), line.size());
}

bool Connection::sendRaw(const void *data, size_t size)
{
    std::unique_lock<TimedMutex> lock(writeLock_, kWriteLockWait);
    if (!lock.owns_lock())
        return false;
    return writeLocked(static_cast<const uint8_t *>(data), size, nullptr, 0);
}

// ---------------------------------------------------------------- deliveries

namespace {

// owner limits acknowledgements to the endpoint that made the delivery. data and size let a
// COPYDATA query copy the payload while the delivery runs. acked is set by acknowledgeDelivery.
struct InFlight {
    const Endpoint *owner;
    const void *data;
    size_t size;
    bool acked;
};

struct Deliveries {
    std::mutex m;
    std::condition_variable cv;
    // Keyed by the address of the stIpnNotify on the delivering thread's stack. An entry exists
    // only between the start and the end of deliver.
    std::unordered_map<const stIpnNotify *, InFlight> live;
};
Deliveries &deliveries()
{
    static auto *d = new Deliveries;
    return *d;
}

} // namespace

// The notification is listed before the application is called, so a query or operation 15 made
// from inside the callback already finds it. Only one way of delivering is used, in this order:
// callback, event, message. If none applies, the result is 1 and nothing waits.
int32_t deliver(const Sink &sink, stIpnNotify &n, const Endpoint *owner, const void *data, size_t size,
                bool awaitAck)
{
    Deliveries &d = deliveries();
    {
        std::lock_guard<std::mutex> g(d.m);
        d.live[&n] = InFlight{owner, data, size, false};
    }
    const uint32_t o = sink.options;
    int32_t result = 1;
    bool wait = false;
    // n.result is read under d.m because acknowledgeDelivery writes it under the same mutex from
    // another thread.
    auto fieldResult = [&] {
        std::lock_guard<std::mutex> g(d.m);
        return n.result;
    };
    // Needs a non-null callback as well as the option. Otherwise the event way is tried next.
    if ((o & IPN_OPT_CALLBACK) && sink.callback) {
        PLEXOR_LOG(log::kSteps, "%sSendMsg_func вызов callback", sink.label);
        // An exception from the application's code ends its delivery, not the thread
        // that carries the connection.
        guard("callback", [&] { sink.callback(&n); });
        if (o & IPN_OPT_RESULT)
            result = fieldResult();
        wait = (o & IPN_OPT_APPACK) != 0;
        if (wait && awaitAck)
            PLEXOR_LOG(log::kSteps, "%sSendMsg_func ожидание подтверждения", sink.label);
    } else if ((o & IPN_OPT_EVENT) && sink.dataEvent >= 0) {
        PLEXOR_LOG(log::kSteps, "%sSendMsg_event установка события", sink.label);
        uint64_t one = 1;
        (void)!::write(sink.dataEvent, &one, sizeof one);
        // An event carries no return path except operation 15, so IPN_OPT_RESULT alone also makes
        // it wait.
        wait = (o & (IPN_OPT_APPACK | IPN_OPT_RESULT)) != 0;
        if (wait && awaitAck)
            PLEXOR_LOG(log::kSteps, "%sSendMsg_event ожидание подтверждения", sink.label);
    } else if (o & IPN_OPT_MESSAGE) {
        PLEXOR_LOG(log::kSteps, "%sSendMsg_message посылка сообщения", sink.label);
        // With no message procedure registered nothing is called, but the wait below still
        // applies.
        if (IpnMessageProc proc = messageProc())
            guard("message", [&] { proc(sink.window, sink.message, reinterpret_cast<uintptr_t>(&n), 0); });
        if (o & IPN_OPT_RESULT)
            result = fieldResult();
        wait = (o & IPN_OPT_APPACK) != 0;
        if (wait && awaitAck)
            PLEXOR_LOG(log::kSteps, "%sSendMsg_message ожидание подтверждения", sink.label);
    }
    std::unique_lock<std::mutex> lock(d.m);
    // With APPACK, a callback that returns is followed by a wait of up to kAckWait. If operation
    // 15 arrives with value 7, deliver returns 7; if it never arrives, deliver returns 0. An
    // acknowledgement made during the callback satisfies the predicate at once. Without awaitAck,
    // the result stays 1 or the field's value.
    if (wait && awaitAck) {
        bool acked = d.cv.wait_for(lock, kAckWait, [&] { return d.live[&n].acked; });
        result = acked ? n.result : 0;
    }
    // Ends the window for COPYDATA and acknowledgements, before n goes out of scope on the
    // caller's stack.
    d.live.erase(&n);
    return result;
}

// Fails once the delivery has returned or timed out, or when another endpoint tries to acknowledge
// it. The const_cast writes into the delivering thread's own non-const record, under the mutex
// that fieldResult uses.
bool acknowledgeDelivery(const Endpoint *owner, const stIpnNotify *n, int32_t value)
{
    Deliveries &d = deliveries();
    std::lock_guard<std::mutex> g(d.m);
    auto it = d.live.find(n);
    if (it == d.live.end() || it->second.owner != owner)
        return false;
    const_cast<stIpnNotify *>(n)->result = value;
    it->second.acked = true;
    d.cv.notify_all();
    return true;
}

int32_t ownerOf(const stIpnNotify *n)
{
    // Gives 0 for a null record or a context that is no longer registered.
    if (!n)
        return 0;
    auto ctx = findContext(n->context);
    if (!ctx)
        return 0;
    std::lock_guard<std::mutex> g(ctx->m);
    return ctx->ownerNumber;
}

int32_t runQuery(void *record)
{
    auto *q = static_cast<stIpnQuery *>(record);
    // The record must carry its exact declared size and a notification whose context is still
    // registered.
    if (!q || q->size != int32_t(sizeof(stIpnQuery)) || !q->notify)
        return 0;
    auto ctx = findContext(q->notify->context);
    if (!ctx)
        return 0;
    switch (q->type) {
    case IPN_Q_LOCALNAME:
    case IPN_Q_REMOTENAME: {
        if (!q->buffer || q->bufferSize < 1)
            return 0;
        std::string name = q->type == IPN_Q_LOCALNAME ? ctx->localName() : ctx->remoteName();
        // Truncated to bufferSize - 1 and always terminated. With bufferSize 4, the name "alpha"
        // becomes "alp".
        size_t k = std::min(name.size(), size_t(q->bufferSize) - 1);
        std::memcpy(q->buffer, name.data(), k);
        static_cast<char *>(q->buffer)[k] = 0;
        return 1;
    }
    case IPN_Q_LOCALADDR:
    case IPN_Q_REMOTEADDR:
    case IPN_Q_LOCALPORT:
    case IPN_Q_REMOTEPORT: {
        auto conn = ctx->connection.lock();
        sockaddr_in local{}, remote{};
        if (!conn || !conn->addresses(local, remote))
            return 0;
        switch (q->type) {
        // Returned as stored, in network byte order. On a little-endian host, port 21300 (0x5334)
        // reads as 0x3453, and 0 means no connection or no socket.
        case IPN_Q_LOCALADDR: return int32_t(local.sin_addr.s_addr);
        case IPN_Q_REMOTEADDR: return int32_t(remote.sin_addr.s_addr);
        case IPN_Q_LOCALPORT: return int32_t(local.sin_port);
        default: return int32_t(remote.sin_port);
        }
    }
    case IPN_Q_CONTEXT: {
        if (!q->buffer || q->bufferSize < int32_t(sizeof(void *)))
            return 0;
        // The same pointer the notification carries in its context field.
        void *p = ctx.get();
        std::memcpy(q->buffer, &p, sizeof p);
        return 1;
    }
    case IPN_Q_COPYDATA: {
        auto *c = static_cast<stIpnCopy *>(q->buffer);
        // Works only while the notification is still being delivered. copied = min(capacity,
        // payload size): capacity 100 with a 250-byte payload copies 100. Capacity 0 copies
        // nothing and allows a null destination.
        if (!c || c->size != int32_t(sizeof(stIpnCopy)) || c->capacity < 0)
            return 0;
        Deliveries &d = deliveries();
        std::lock_guard<std::mutex> g(d.m);
        auto it = d.live.find(q->notify);
        if (it == d.live.end())
            return 0;
        size_t k = std::min(size_t(c->capacity), it->second.size);
        if (k > 0 && !c->destination)
            return 0;
        if (k > 0)
            std::memcpy(c->destination, it->second.data, k);
        c->copied = int32_t(k);
        return 1;
    }
    case IPN_Q_OWNER: {
        std::lock_guard<std::mutex> g(ctx->m);
        return ctx->ownerNumber;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- endpoints

bool Endpoint::configure(int objectNumber, const stIpnCreate &rec)
{
    // On eventfd failure it returns false with only number set.
    number = objectNumber;
    if (rec.options & IPN_OPT_EVENT) {
        dataEvent = makeEvent();
        if (!dataEvent.valid())
            return false;
    }
    // Cut to kNameMax characters. A null name gives the decimal number, so object 7 is named "7".
    name = rec.name ? std::string(rec.name).substr(0, kNameMax) : std::to_string(number);
    // Keeps the low byte: kind 0x1234 is stored as 0x34.
    kind = uint8_t(rec.kind);
    options.store(rec.options);
    mask = rec.mask;
    if (rec.options & IPN_OPT_CALLBACK)
        callback = rec.callback;
    if (rec.options & IPN_OPT_MESSAGE) {
        window = rec.window;
        message = rec.message;
    }
    return true;
}

// deliver works on this copy. Options are loaded once, so a concurrent operation 4 or 5 cannot
// change the delivery halfway.
Sink Endpoint::sink() const
{
    Sink s;
    s.options = options.load();
    s.callback = callback;
    s.window = window;
    s.message = message;
    s.dataEvent = dataEvent.get();
    s.label = label;
    return s;
}

int32_t Endpoint::notify(int32_t event, const std::shared_ptr<Context> &ctx, int32_t value, const void *data,
                         size_t size, const void *packet, bool awaitAck)
{
    // The copy lives in this frame, so remoteName's c_str stays valid for the whole deliver call.
    std::string remote = ctx ? ctx->remoteName() : std::string();
    stIpnNotify n{};
    n.event = event;
    n.number = number;
    n.remoteName = remote.c_str();
    n.value = value;
    n.data = data;
    n.packet = packet;
    n.context = ctx.get();
    n.result = 0;
    return deliver(sink(), n, this, data, size, awaitAck);
}

// Operations shared by services and clients. Operation 7 gives the eventfd descriptor, or 0 when
// the endpoint has none.
int32_t commonOperation(Endpoint &e, int32_t op, void *record)
{
    switch (op) {
    case IPN_OP_QUERY:
        return runQuery(record);
    case IPN_OP_OWNER:
        return ownerOf(static_cast<const stIpnNotify *>(record));
    case IPN_OP_SPARE_SET:
        e.options.fetch_or(IPN_OPT_SPARE);
        return 1;
    case IPN_OP_SPARE_CLR:
        e.options.fetch_and(~IPN_OPT_SPARE);
        return 1;
    case IPN_OP_EVENT:
        return e.dataEvent.valid() ? e.dataEvent.get() : 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- threads

void ThreadSet::start(const char *name, std::function<void()> body, std::weak_ptr<Connection> conn)
{
    // Joins finished threads first, so the list only holds threads that may still run.
    sweep();
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Held while the thread starts and its Entry is added. The thread's last step takes m_ too, so
    // its completion signal cannot come before the Entry is listed.
    std::lock_guard<std::mutex> g(m_);
    std::thread t([this, name, body = std::move(body), done] {
        // The first guard catches exceptions from the body. The second marks the thread done under
        // m_ and wakes shutdownAll's wait.
        guard(name, body);
        guard(name, [&] {
            std::lock_guard<std::mutex> g2(m_);
            done->store(true);
            cv_.notify_all();
        });
    });
    entries_.push_back(Entry{std::move(t), done, std::move(conn)});
}

void ThreadSet::sweep()
{
    std::list<Entry> finished;
    {
        std::lock_guard<std::mutex> g(m_);
        for (auto it = entries_.begin(); it != entries_.end();) {
            auto next = std::next(it);
            if (it->done->load())
                finished.splice(finished.end(), entries_, it);
            it = next;
        }
    }
    for (Entry &e : finished)
        if (e.thread.joinable())
            e.thread.join();
}

void ThreadSet::shutdownAll(std::chrono::milliseconds wait)
{
    std::unique_lock<std::mutex> lock(m_);
    // Ends blocking I/O on every connection that still exists. Entries without a connection are
    // only waited for.
    for (Entry &e : entries_)
        if (auto c = e.conn.lock())
            c->shutdownSocket();
    auto self = std::this_thread::get_id();
    // Waits up to `wait` (2000 ms at unload) for every thread except the calling one, which cannot
    // wait for itself.
    cv_.wait_for(lock, wait, [&] {
        for (Entry &e : entries_)
            if (!e.done->load() && e.thread.get_id() != self)
                return false;
        return true;
    });
    std::list<Entry> all;
    all.swap(entries_);
    lock.unlock();
    for (Entry &e : all) {
        if (!e.thread.joinable())
            continue;
        // Finished threads are joined. Threads still running, and the caller's own thread, are
        // detached, since joining them would block or deadlock.
        if (e.done->load() && e.thread.get_id() != self)
            e.thread.join();
        else
            e.thread.detach();
    }
}

ThreadSet &threads()
{
    // Never deleted, like the other singletons, so the unload hook can still use it.
    static auto *t = new ThreadSet;
    return *t;
}

// ---------------------------------------------------------------- small shared state

namespace {

struct Globals {
    std::mutex startMutex;
    std::atomic<bool> started{false};
    TimedMutex idMutex;
    // 16-bit ids start at 1 and skip 0 on wraparound: after 65535 comes 1.
    uint16_t nextId = 1;
    std::atomic<int> nextLabel{1};
    std::atomic<IpnMessageProc> proc{nullptr};
};
Globals &globals()
{
    static auto *g = new Globals;
    return *g;
}

} // namespace

bool nextId(uint16_t &id)
{
    Globals &g = globals();
    // Gives up with false when the lock is not obtained within kIdWait.
    if (!g.idMutex.try_lock_for(kIdWait))
        return false;
    id = g.nextId++;
    if (g.nextId == 0)
        g.nextId = 1;
    g.idMutex.unlock();
    return true;
}

// Labels start at 1 and only grow. They name connections in log lines.
int nextConnectionLabel() { return globals().nextLabel.fetch_add(1); }

IpnMessageProc messageProc() { return globals().proc.load(); }

// Counter starts at 0, blocking, close-on-exec. If eventfd fails, the result is invalid, which
// configure checks.
UniqueFd makeEvent() { return UniqueFd(::eventfd(0, EFD_CLOEXEC)); }

// Must run inside a catch handler, because the bare throw rethrows the exception being handled.
// The outer try keeps a failing log call from escaping a noexcept function.
void reportEscape(const char *where) noexcept
{
    try {
        try {
            throw;
        } catch (const std::exception &e) {
            PLEXOR_LOG(log::kOps, "%s: исключение: %s", where, e.what());
        } catch (...) {
            PLEXOR_LOG(log::kOps, "%s: исключение неизвестного типа", where);
        }
    } catch (...) {
        // Nothing more can be done: not even the log line could be written.
    }
}

int32_t startLibrary()
{
    Globals &g = globals();
    std::lock_guard<std::mutex> lock(g.startMutex);
    // A second start returns 1 without opening the log again.
    if (g.started.load())
        return 1;
    log::open();
    PLEXOR_LOG(log::kOps, "IPNdo: запуск библиотеки");
    g.started.store(true);
    return 1;
}

bool libraryStarted() { return globals().started.load(); }

// ---------------------------------------------------------------- the C boundary

// plexor.h and the wire layer both name the protocol's numbers; they must agree.
static_assert(IPN_DEFAULT_PORT == kDefaultPort);
static_assert(IPN_MAX_PAYLOAD == kMaxSendPayload);
static_assert(IPN_MAX_RECEIVED == kMaxRecvPayload);
static_assert(IPN_OPT_WAITACK == kOptWaitAck && IPN_OPT_APPACK == kOptAppAck &&
              IPN_OPT_ACKFIRST == kOptAckFirst && IPN_OPT_RESULT == kOptResult && IPN_OPT_AUTO == kOptAuto);
// The receive buffer's upper bound equals the largest payload a send accepts.
static_assert(kRecvBufferMax == kMaxSendPayload);
static_assert(IPN_SRVC_CREATED == 2 && IPN_SRVC_PAUSED == 4 && IPN_SRVC_DYING == 5,
              "service states travel in state packets");

// The records' fields in their documented order, at the places C compilers put them on
// this platform (LP64). tests/plexor/test_c_header.c checks the same from C.
#define PLEXOR_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)
// The offsets below hold only for 8-byte pointers and 4-byte int32_t.
static_assert(sizeof(void *) == 8 && sizeof(int32_t) == 4);
PLEXOR_AT(stIpnNotify, event, 0);
PLEXOR_AT(stIpnNotify, number, 4);
PLEXOR_AT(stIpnNotify, remoteName, 8);
// value sits at 16 right after the pointer at 8. Four bytes of padding follow it so data is
// aligned to 8.
PLEXOR_AT(stIpnNotify, value, 16);
PLEXOR_AT(stIpnNotify, data, 24);
PLEXOR_AT(stIpnNotify, packet, 32);
PLEXOR_AT(stIpnNotify, context, 40);
PLEXOR_AT(stIpnNotify, result, 48);
static_assert(sizeof(stIpnNotify) == 56);
PLEXOR_AT(stIpnCreate, kind, 0);
PLEXOR_AT(stIpnCreate, options, 4);
PLEXOR_AT(stIpnCreate, mask, 8);
PLEXOR_AT(stIpnCreate, callback, 16);
PLEXOR_AT(stIpnCreate, window, 24);
PLEXOR_AT(stIpnCreate, message, 32);
PLEXOR_AT(stIpnCreate, name, 40);
PLEXOR_AT(stIpnCreate, maximum, 48);
static_assert(sizeof(stIpnCreate) == 56);
PLEXOR_AT(stIpnSend, size, 0);
// Four bytes of padding follow size, so context is 8-aligned.
PLEXOR_AT(stIpnSend, context, 8);
PLEXOR_AT(stIpnSend, data, 16);
PLEXOR_AT(stIpnSend, length, 24);
static_assert(sizeof(stIpnSend) == 32);
PLEXOR_AT(stIpnSendAll, size, 0);
PLEXOR_AT(stIpnSendAll, reserved, 8);
// Same 32 bytes as stIpnSend, but length comes before data.
PLEXOR_AT(stIpnSendAll, length, 16);
PLEXOR_AT(stIpnSendAll, data, 24);
static_assert(sizeof(stIpnSendAll) == sizeof(stIpnSend));
PLEXOR_AT(stIpnQuery, size, 0);
PLEXOR_AT(stIpnQuery, notify, 8);
PLEXOR_AT(stIpnQuery, type, 16);
PLEXOR_AT(stIpnQuery, buffer, 24);
PLEXOR_AT(stIpnQuery, bufferSize, 32);
static_assert(sizeof(stIpnQuery) == 40);
PLEXOR_AT(stIpnCopy, size, 0);
PLEXOR_AT(stIpnCopy, capacity, 4);
PLEXOR_AT(stIpnCopy, copied, 8);
// The three int32 fields fill 0..11, and the pointer is padded up to 16.
PLEXOR_AT(stIpnCopy, destination, 16);
static_assert(sizeof(stIpnCopy) == 24);
PLEXOR_AT(stIpnAck, size, 0);
PLEXOR_AT(stIpnAck, notify, 8);
PLEXOR_AT(stIpnAck, value, 16);
static_assert(sizeof(stIpnAck) == 24);
PLEXOR_AT(stIpnStat, received, 0);
PLEXOR_AT(stIpnStat, bytesReceived, 4);
PLEXOR_AT(stIpnStat, sent, 8);
PLEXOR_AT(stIpnStat, bytesSent, 12);
PLEXOR_AT(stIpnStat, reserved1, 16);
PLEXOR_AT(stIpnStat, connections, 20);
PLEXOR_AT(stIpnStat, reserved2, 24);
PLEXOR_AT(stIpnStat, lastResult, 28);
static_assert(sizeof(stIpnStat) == 32);
#undef PLEXOR_AT

} // namespace plexor

// ---------------------------------------------------------------- exports

using namespace plexor;

extern "C" {

PLEXOR_API int32_t IPNdo(int32_t operation)
{
    // guard turns an exception into 0.
    return guard("IPNdo", 0, [&]() -> int32_t {
        switch (operation) {
        case IPN_OP_CREATE:
            return startLibrary();
        case IPN_OP_CLOSE:
            PLEXOR_LOG(log::kOps, "IPNdo: остановка библиотеки");
            // Only the log is closed. started stays true, so a later operation 6 returns 1 without
            // reopening it.
            log::close();
            return 1;
        case IPN_OP_DEFAULT:
            return ensureDefaultServer();
        case IPN_OP_REDIR_ON:
            return redirectorCreate();
        case IPN_OP_REDIR_OFF:
            return redirectorDestroy();
        default:
            return 0;
        }
    });
}

PLEXOR_API int32_t IPNsrvdo(int32_t server, int32_t operation, int32_t port)
{
    return guard("IPNsrvdo", 0, [&] { return serverDo(server, operation, port); });
}

PLEXOR_API int32_t IPNsrvcdo(int32_t service, int32_t operation, void *record)
{
    return guard("IPNsrvcdo", 0, [&] {
        // Every service operation first makes sure the default server exists.
        if (!libraryStarted() || !hasDefaultServer())
            ensureDefaultServer();
        return serviceDo(service, operation, record);
    });
}

PLEXOR_API int32_t IPNcclido(int32_t client, int32_t operation, void *record)
{
    return guard("IPNcclido", 0, [&] {
        // Client operations only need the library started, not a server.
        if (!libraryStarted())
            startLibrary();
        return clientDo(client, operation, record);
    });
}

PLEXOR_API IpnMessageProc IPNsetmsgproc(IpnMessageProc proc)
{
    // deliver reads the procedure again for each message delivery, so a change applies from the
    // next one.
    return globals().proc.exchange(proc); // cannot throw
}

} // extern "C"

namespace {

__attribute__((constructor)) void plexorLoaded()
{
    // Starts the library at load, before the application can call anything.
    IPNdo(IPN_OP_CREATE);
}

// At unload (process exit): stop accepting, ask every connection and client to end,
// give their threads a short time, and close the log.
__attribute__((destructor)) void plexorUnloaded()
{
    guard("unload", [] {
        // Servers stop first, so no new connection arrives while clients and services end. The log
        // closes last, so each earlier step can still write to it.
        shutdownServers();
        shutdownClients();
        shutdownServices();
        threads().shutdownAll(std::chrono::milliseconds(2000));
        plexor::log::close();
    });
}

} // namespace
