// Client slots: one outgoing connection each, driven by a thread that connects,
// performs the handshake, receives packets and reconnects after failures.

#include "runtime.h"

#include <arpa/inet.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace plexor {

namespace {

constexpr auto kAckSpin = std::chrono::microseconds(20);

inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

struct Client : Endpoint {
    Client() : Endpoint("CClient") {}

    UniqueFd wake; // eventfd that interrupts the thread's waits

    RecursiveTimedMutex lock; // the slot lock: packet handling, connect, close
    std::shared_ptr<Connection> conn;

    std::mutex targetMutex; // target, address, hasTarget, thread
    Target target;
    sockaddr_in address{};
    bool hasTarget = false;
    std::thread thread;

    std::atomic<bool> closing{false};       // being destroyed: the thread ends
    std::atomic<bool> stopRequested{false}; // close the connection (new target, disconnect)
    std::atomic<int> pauseSteps{0};
    std::atomic<bool> connected{false};     // completed "connect"
    std::atomic<uint32_t> serverOptions{0};

    // Acknowledgements of sends.
    TimedMutex sendLock; // one acknowledged send at a time
    std::mutex ackMutex; // ackArrived, generation, lastAck
    std::condition_variable ackCv;
    bool ackArrived = false;
    uint64_t generation = 0; // counts connections closed, so that a waiting sender gives up
    std::atomic<uint32_t> ackSignals{0}; // bumped with ackArrived and generation, for spinning
    UniqueFd ackEvent;                   // eventfd: wakes a sender that waits on the socket
    std::atomic<bool> senderPolling{false};

    // The receiving side of the connection. The slot's thread reads packets; a sender
    // waiting for an acknowledgement may read that acknowledgement itself when it is the
    // next packet (see send), which saves a thread hop per round trip.
    std::mutex readerMutex; // in, inFd, decoder, packet
    std::unique_ptr<net::BufferedReader> in;
    int inFd = -1;
    PacketDecoder decoder;
    Packet packet;
    int32_t lastAck = 0;

    int32_t notify(int32_t event, int32_t value = 0, const void *data = nullptr, size_t size = 0,
                   const void *packet = nullptr)
    {
        return Endpoint::notify(event, conn->ctx, value, data, size, packet);
    }
};

using Clients = SlotTable<Client, kMaxClients>;

Clients &clients()
{
    static auto *c = new Clients;
    return *c;
}

std::shared_ptr<Client> lookup(int32_t number)
{
    auto cl = clients().at(number);
    if (!cl || cl->closing.load())
        return nullptr;
    return cl;
}

// Under targetMutex: shuts the connection's socket down and tells the slot's thread,
// which closes the connection, then reconnects, idles without a target, or ends.
void stopConnectionLocked(Client &cl)
{
    cl.stopRequested.store(true);
    cl.conn->shutdownSocket();
    net::signalWake(cl.wake.get());
}

// Forgets the target and ends the slot's thread (closing is set), waiting for it unless
// called from it.
void endThread(Client &cl)
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> g(cl.targetMutex);
        cl.hasTarget = false;
        stopConnectionLocked(cl);
        worker = std::move(cl.thread);
    }
    if (!worker.joinable())
        return;
    if (worker.get_id() == std::this_thread::get_id())
        worker.detach();
    else
        worker.join();
}

void wakeSenders(Client &cl)
{
    std::lock_guard<std::mutex> g(cl.ackMutex);
    ++cl.generation;
    cl.ackSignals.fetch_add(1, std::memory_order_release);
    cl.ackCv.notify_all();
    if (cl.senderPolling.load())
        net::signalWake(cl.ackEvent.get());
}

// Closes the connection; with a reason, the peer is told first. Client thread only.
void closeConnection(Client &cl, int reason)
{
    // Without the slot lock after its limit (a callback of this slot hangs on another
    // thread) the connection is closed all the same: this thread is the only one that
    // closes it, and a dead socket must not stay open for the hung callback's sake.
    std::unique_lock<RecursiveTimedMutex> lock(cl.lock, kObjectWait);
    if (cl.connected.exchange(false)) {
        if (reason)
            cl.conn->sendInfo(kInfoDisconnect, uint8_t(reason), 0);
        if (cl.mask & IPN_EV_DISCONNECT)
            cl.notify(IPN_EV_DISCONNECT);
    }
    cl.conn->closeSocket();
    wakeSenders(cl);
}

// "command argument"; an argument with a line break would smuggle in another line.
bool sendCommand(Connection &c, const char *command, const std::string &argument)
{
    if (argument.find_first_of("\r\n") != std::string::npos)
        return false;
    return c.sendLine(std::string(command) + " " + argument);
}

bool clientHandshake(Client &cl, const Target &t)
{
    PLEXOR_LOG(log::kSteps, "CliHandShake start");
    Connection &c = *cl.conn;
    net::LineSource src(c.ownerFd());
    std::string line;
    auto fail = [] {
        PLEXOR_LOG(log::kSteps, "CliHandShake error");
        return false;
    };
    PLEXOR_LOG(log::kSteps, "CliHandShake read hello string");
    for (;;) {
        if (!readLine(src, kCommandLineMax, line))
            return fail();
        if (line.empty() || line[0] == '\r' || line[0] == '\n')
            break;
    }
    PLEXOR_LOG(log::kSteps, "CliHandShake NC_HELLO exchange");
    if (!sendCommand(c, "hello", cl.name) || !readLine(src, kCommandLineMax, line))
        return fail();
    if (!t.user.empty()) {
        PLEXOR_LOG(log::kSteps, "CliHandShake login exchange");
        if (!sendCommand(c, "login", t.user) || !readLine(src, kCommandLineMax, line))
            return fail();
    }
    if (!t.password.empty()) {
        PLEXOR_LOG(log::kSteps, "CliHandShake password exchange");
        if (!sendCommand(c, "password", t.password) || !readLine(src, kCommandLineMax, line))
            return fail();
    }
    PLEXOR_LOG(log::kSteps, "CliHandShake success");
    return true;
}

bool serviceRequest(Client &cl, const Target &t)
{
    std::unique_lock<RecursiveTimedMutex> lock(cl.lock, kObjectWait);
    if (!lock.owns_lock())
        return false;
    Connection &c = *cl.conn;
    net::LineSource src(c.ownerFd());
    std::string line;
    if (!sendCommand(c, "connect", t.service) || !readLine(src, kConnectReplyMax, line))
        return false;
    if (parseReplyCode(line) != kReplyConnected)
        return false;
    if (!c.sendInfo(kInfoState, kInfoMode, uint16_t(cl.options.load() & 0xFFFF)))
        return false;
    cl.connected.store(true);
    if (cl.mask & IPN_EV_CONNECT)
        cl.notify(IPN_EV_CONNECT);
    return true;
}

// Stores an acknowledgement's value and wakes the waiting sender.
void storeAck(Client &cl, uint32_t options, int32_t value)
{
    std::lock_guard<std::mutex> g(cl.ackMutex);
    cl.lastAck = value;
    if ((options & IPN_OPT_WAITACK) && !(options & IPN_OPT_NOLOCK)) {
        cl.ackArrived = true;
        cl.ackSignals.fetch_add(1, std::memory_order_release);
        cl.ackCv.notify_all();
        if (cl.senderPolling.load())
            net::signalWake(cl.ackEvent.get());
    }
}

// Handles one received packet; 0 means it could not be handled.
int32_t handlePacket(Client &cl, const Packet &p)
{
    std::unique_lock<RecursiveTimedMutex> lock(cl.lock, kObjectWait);
    if (!lock.owns_lock())
        return 0;
    Connection &c = *cl.conn;
    PLEXOR_LOG(log::kSteps, "CClientTreatPkt cid#%d '%s'<-'%s' тип %d", cl.number, cl.name.c_str(),
               c.ctx->remoteName().c_str(), p.type);
    PLEXOR_DUMP(log::kDump, "CClientTreatPkt", p.bytes, p.size);
    int32_t result = 1;
    switch (p.type) {
    case kPacketData: {
        uint32_t o = cl.options.load();
        if (o & IPN_OPT_ACKFIRST)
            c.sendAck(1);
        result = cl.notify(IPN_EV_DATA, int32_t(p.payloadSize), p.payload, p.payloadSize, p.bytes);
        if (o & (IPN_OPT_APPACK | IPN_OPT_RESULT))
            c.sendAck(result);
        break;
    }
    case kPacketAck: {
        uint32_t o = cl.options.load();
        storeAck(cl, o, p.value);
        if ((o & IPN_OPT_WAITACK) && (cl.mask & IPN_EV_ACK))
            result = cl.notify(IPN_EV_ACK, 4, p.payload, 4, p.bytes);
        break;
    }
    case kPacketInfo:
        if (p.infoKind == kInfoState && p.infoCode == kInfoMode) {
            uint32_t before = cl.options.load();
            uint32_t after = negotiateOptions(before, p.infoValue);
            cl.serverOptions.store(p.infoValue);
            cl.options.store(after);
            PLEXOR_LOG(log::kSteps, "CClientTreatPkt информация о режиме работы, опции srv: %X cli: %X->%X",
                       p.infoValue, before, after);
        }
        if (cl.mask & IPN_EV_INFO)
            result = cl.notify(IPN_EV_INFO, 4, p.payload, 4, p.bytes);
        break;
    }
    PLEXOR_LOG(log::kSteps, "OK CClientTreatPkt результат %d", result);
    return result;
}

void pause(Client &cl, int steps)
{
    cl.pauseSteps.store(steps);
}

// Set while the slot's thread holds the reader lock (callbacks run then): a send from
// such a callback must not try to read its acknowledgement itself.
thread_local const Client *tlsReading = nullptr;

struct ReaderLock {
    explicit ReaderLock(Client &cl) : lock(cl.readerMutex) { tlsReading = &cl; }
    ~ReaderLock() { release(); }
    void release()
    {
        if (lock.owns_lock()) {
            tlsReading = nullptr;
            lock.unlock();
        }
    }
    std::unique_lock<std::mutex> lock;
};

// Forgets the reader of a closed connection and closes it. Client thread only.
void dropConnection(Client &cl, int reason)
{
    ReaderLock reader(cl);
    cl.in.reset();
    cl.inFd = -1;
    cl.decoder.release(); // a packet cut short may have made it grow
    closeConnection(cl, reason);
}

void clientThread(std::shared_ptr<Client> cl)
{
    Connection &c = *cl->conn;
    PLEXOR_LOG(log::kOps, "Старт client_client_thread cli#%d", c.label);
    while (!cl->closing.load()) {
        if (cl->pauseSteps.load() > 0) {
            net::Wait w = net::waitReadable(cl->wake.get(), kPauseStepMs);
            if (w == net::Wait::Ready)
                net::drainWake(cl->wake.get());
            if (cl->stopRequested.load() || cl->closing.load())
                cl->pauseSteps.store(0);
            else
                cl->pauseSteps.fetch_sub(1);
            continue;
        }
        if (cl->stopRequested.exchange(false)) {
            PLEXOR_LOG(log::kSteps, "client_client_thread do_terminate");
            dropConnection(*cl, 0);
        }
        if (!c.isOpen()) {
            Target t;
            sockaddr_in address{};
            bool has;
            {
                std::lock_guard<std::mutex> g(cl->targetMutex);
                has = cl->hasTarget;
                t = cl->target;
                address = cl->address;
            }
            if (log::enabled.load(std::memory_order_relaxed)) {
                char host[INET_ADDRSTRLEN] = "";
                ::inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
                log::trace(log::kSteps, "client_client_thread::ClientConnect cli#%d %s:%d %s:%s %s", c.label,
                           host, ntohs(address.sin_port), t.user.c_str(),
                           t.password.empty() ? "" : log::kHidden, t.service.c_str());
            }
            net::drainWake(cl->wake.get()); // signals that came before this attempt
            bool woken = false;
            UniqueFd socket = has ? net::connectTo(address, kConnectTimeoutMs, cl->wake.get(), &woken) : UniqueFd();
            const int fd = socket.get();
            if (!socket.valid() || !c.attach(std::move(socket))) {
                if (woken) {
                    net::drainWake(cl->wake.get());
                    continue; // a new target or the end: no pause
                }
                PLEXOR_LOG(log::kSteps, "client_client_thread::ClientConnect облом, уход на паузу");
                pause(*cl, kPauseAfterConnectFailure);
                continue;
            }
            {
                // Reads end when the socket is shut down; the wake descriptor is only
                // polled between packets, where a stale signal costs nothing.
                std::lock_guard<std::mutex> g(cl->readerMutex);
                cl->in = std::make_unique<net::BufferedReader>(fd);
                cl->inFd = fd;
            }
            if (!clientHandshake(*cl, t)) {
                PLEXOR_LOG(log::kSteps, "client_client_thread::CliHandShake облом, уход на паузу");
                dropConnection(*cl, 0);
                pause(*cl, kPauseAfterRefusal);
                continue;
            }
            if (!serviceRequest(*cl, t)) {
                PLEXOR_LOG(log::kSteps, "client_client_thread::CClientConnectSrvc облом, уход на паузу");
                dropConnection(*cl, 0);
                pause(*cl, kPauseAfterRefusal);
                continue;
            }
        }
        bool buffered;
        {
            std::lock_guard<std::mutex> g(cl->readerMutex);
            buffered = cl->in && cl->in->hasBuffered();
        }
        if (!buffered) {
            net::Wait w = net::waitReadable(c.ownerFd(), kKeepAliveMs, cl->wake.get());
            if (w == net::Wait::Timeout) {
                {
                    // Quiet for a while: a large packet's room goes back.
                    std::lock_guard<std::mutex> g(cl->readerMutex);
                    cl->decoder.release();
                }
                c.sendInfo(kInfoState, kInfoKeepAlive, 0);
                continue;
            }
            if (w == net::Wait::Woken) {
                net::drainWake(cl->wake.get());
                continue;
            }
            if (w == net::Wait::Failed) {
                PLEXOR_LOG(log::kSocket, "client_client_thread: select error");
                dropConnection(*cl, kReasonReadFailed);
                continue;
            }
        }
        ReaderLock reader(*cl);
        // A waiting sender may have taken what was there.
        if (!cl->in || (!cl->in->hasBuffered() && net::waitReadable(cl->inFd, 0) != net::Wait::Ready))
            continue;
        Packet &p = cl->packet;
        DecodeResult r = cl->decoder.read(*cl->in, p);
        if (r != DecodeResult::Ok) {
            reader.release();
            if (cl->stopRequested.load() || cl->closing.load())
                continue; // woken to stop: no notice
            PLEXOR_LOG(log::kSocket, "client_client_thread cli#%d: чтение не удалось (%d)", c.label, int(r));
            dropConnection(*cl, kReasonReadFailed);
            continue;
        }
        PLEXOR_LOG(log::kSocket, "client_client_thread cli#%d считано %zu байт типа %d", c.label, p.size, p.type);
        int32_t handled = handlePacket(*cl, p);
        reader.release();
        if (handled == 0)
            dropConnection(*cl, kReasonRefused);
    }
    dropConnection(*cl, 0);
    PLEXOR_LOG(log::kOps, "Стоп client_client_thread cli#%d", c.label);
}

// ---- operations

int32_t create(const stIpnCreate *rec)
{
    if (!rec || rec->kind == 0)
        return 0;
    Clients &all = clients();
    std::unique_lock<RecursiveTimedMutex> table(all.m, kTableWait);
    if (!table.owns_lock())
        return 0;
    int index = all.freeIndex();
    if (index < 0)
        return 0;
    auto cl = std::make_shared<Client>();
    cl->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    cl->ackEvent.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!cl->wake.valid() || !cl->ackEvent.valid() || !cl->configure(index + 1, *rec))
        return 0;
    cl->conn = std::make_shared<Connection>();
    cl->conn->ctx = std::make_shared<Context>();
    cl->conn->ctx->connection = cl->conn;
    {
        Context &ctx = *cl->conn->ctx;
        std::lock_guard<std::mutex> g(ctx.m);
        ctx.local = cl->name;
        ctx.ownerKind = OwnerKind::Client;
        ctx.ownerNumber = cl->number;
    }
    // A lock just made, of a slot nobody else can find yet.
    std::unique_lock<RecursiveTimedMutex> own(cl->lock, std::try_to_lock);
    if (!own.owns_lock())
        return 0;
    all.slots[index] = cl;
    registerContext(cl->conn->ctx);
    table.unlock();
    PLEXOR_LOG(log::kOps, "OK ClientCreate cid#%d '%s' тип: %X опт: %X события: %X", cl->number, cl->name.c_str(),
               unsigned(rec->kind), rec->options, rec->mask);
    if (cl->mask & IPN_EV_CREATE)
        cl->notify(IPN_EV_CREATE);
    return cl->number;
}

int32_t setTarget(const std::shared_ptr<Client> &cl, const char *text)
{
    if (!text)
        return 0;
    Target t;
    if (!parseTarget(text, t))
        return 0;
    in_addr host{};
    if (!net::resolveIPv4(t.host, host))
        return 0;
    {
        std::lock_guard<std::mutex> g(cl->targetMutex);
        cl->target = t;
        cl->address = sockaddr_in{};
        cl->address.sin_family = AF_INET;
        cl->address.sin_addr = host;
        cl->address.sin_port = htons(uint16_t(t.port));
        cl->hasTarget = true;
        {
            std::lock_guard<std::mutex> cg(cl->conn->ctx->m);
            cl->conn->ctx->remote = t.service;
            cl->conn->ctx->user = t.user;
            cl->conn->ctx->password = t.password;
        }
        stopConnectionLocked(*cl);
        if (!cl->thread.joinable())
            cl->thread = std::thread([cl] { guard("client_client_thread", [&cl] { clientThread(cl); }); });
    }
    return 1;
}

int32_t disconnect(const std::shared_ptr<Client> &cl)
{
    std::lock_guard<std::mutex> g(cl->targetMutex);
    cl->hasTarget = false;
    stopConnectionLocked(*cl);
    return 1;
}

// Waits for the acknowledgement of a send; 0 when none comes in time or the connection
// closes. When the acknowledgement is the next packet and no notification is due for it,
// the waiting thread reads it itself instead of waiting for the slot's thread to wake up
// and pass it on: on loopback that thread hop is a good part of a round trip.
int32_t awaitAck(Client &cl, uint32_t options, uint64_t generation, uint32_t signals)
{
    const bool readItself = !(cl.mask & IPN_EV_ACK) && tlsReading != &cl;
    const auto deadline = std::chrono::steady_clock::now() + kAckWait;
    for (;;) {
        {
            std::lock_guard<std::mutex> g(cl.ackMutex);
            if (cl.generation != generation)
                return 0;
            if (cl.ackArrived)
                return cl.lastAck;
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return 0;
        if (readItself) {
            int fd = -1;
            {
                std::unique_lock<std::mutex> reader(cl.readerMutex, std::try_to_lock);
                bool current;
                {
                    std::lock_guard<std::mutex> g(cl.ackMutex);
                    current = cl.generation == generation; // not a later connection's reader
                }
                if (reader.owns_lock() && cl.in && current) {
                    uint8_t type = 0;
                    if (cl.in->peek(type)) {
                        if (type == kPacketAck) {
                            Packet &p = cl.packet;
                            if (cl.decoder.read(*cl.in, p) == DecodeResult::Ok) {
                                PLEXOR_DUMP(log::kDump, "CClientTreatPkt", p.bytes, p.size);
                                storeAck(cl, options, p.value);
                                if (cl.in->hasBuffered())
                                    net::signalWake(cl.wake.get());
                                continue;
                            }
                        }
                        // Something else comes first: the slot's thread handles it.
                    } else {
                        fd = cl.inFd;
                    }
                    // What the peek pulled in is no longer signalled by the socket.
                    if (cl.in->hasBuffered())
                        net::signalWake(cl.wake.get());
                }
            }
            if (fd >= 0) {
                // Nothing there yet: wait for it on the socket, or for the slot's thread
                // to say that it has taken it (a stale descriptor or signal only makes the
                // wait return early).
                cl.senderPolling.store(true);
                {
                    std::lock_guard<std::mutex> g(cl.ackMutex);
                    if (cl.ackArrived || cl.generation != generation) {
                        cl.senderPolling.store(false);
                        continue;
                    }
                }
                if (net::waitReadable(fd, 100, cl.ackEvent.get()) == net::Wait::Woken)
                    net::drainWake(cl.ackEvent.get());
                cl.senderPolling.store(false);
                continue;
            }
            // The slot's thread is reading: the acknowledgement is close, watch for it.
            auto spinEnd = std::chrono::steady_clock::now() + kAckSpin;
            while (cl.ackSignals.load(std::memory_order_acquire) == signals &&
                   std::chrono::steady_clock::now() < spinEnd)
                cpuRelax();
        }
        std::unique_lock<std::mutex> lock(cl.ackMutex);
        cl.ackCv.wait_for(lock, readItself ? std::chrono::milliseconds(1) : std::chrono::milliseconds(kAckWait),
                          [&] { return cl.ackArrived || cl.generation != generation; });
    }
}

int32_t send(const std::shared_ptr<Client> &cl, const stIpnSendAll *rec)
{
    if (!rec || rec->size != int32_t(sizeof(stIpnSendAll)) || !validPayload(rec->data, rec->length))
        return 0;
    if (!cl->connected.load())
        return 0;
    uint32_t o = cl->options.load();
    bool waitAck = (o & IPN_OPT_WAITACK) && !(o & IPN_OPT_RAWSEND);
    PLEXOR_LOG(log::kOps, "CClientSend cli#%d %d байт", cl->conn->label, rec->length);
    PLEXOR_DUMP(log::kDump, "CClientSend", rec->data, size_t(rec->length));
    std::unique_lock<TimedMutex> sending(cl->sendLock, std::defer_lock);
    uint64_t generation = 0;
    uint32_t signals = 0;
    if (waitAck) {
        if (!sending.try_lock_for(kWriteLockWait))
            return 0;
        std::lock_guard<std::mutex> g(cl->ackMutex);
        cl->ackArrived = false;
        generation = cl->generation;
        signals = cl->ackSignals.load(std::memory_order_relaxed);
    }
    uint32_t seq = cl->conn->sendData(rec->data, size_t(rec->length));
    if (!seq || !waitAck)
        return int32_t(seq);
    return awaitAck(*cl, o, generation, signals);
}

void destroyInThread(std::shared_ptr<Client> cl)
{
    PLEXOR_LOG(log::kOps, "CClientDestroyInThread cli#%d", cl->conn->label);
    PLEXOR_LOG(log::kSteps, "CClientDestroy cli#%d::CClientDisconnect", cl->conn->label);
    endThread(*cl);
    if (cl->conn->isOpen())
        cl->conn->closeSocket();
    wakeSenders(*cl);
    Clients &all = clients();
    // The slot's thread has ended and only it takes the slot lock, so both locks come at
    // once unless a table operation hangs elsewhere. The destruction goes on without
    // them after their limits (nothing else uses the slot any more); without the table
    // lock the slot merely stays taken.
    std::unique_lock<RecursiveTimedMutex> table(all.m, kTableWait);
    std::unique_lock<RecursiveTimedMutex> own(cl->lock, kObjectWait);
    PLEXOR_LOG(log::kSteps, "CClientDestroy cli#%d::CClientSendMsg", cl->conn->label);
    cl->notify(IPN_EV_DESTROY);
    PLEXOR_LOG(log::kSteps, "CClientDestroy cli#%d::ei_cclients", cl->conn->label);
    if (table.owns_lock() && all.slots[cl->number - 1] == cl)
        all.slots[cl->number - 1].reset();
    unregisterContext(cl->conn->ctx.get());
}

int32_t destroy(const std::shared_ptr<Client> &cl)
{
    PLEXOR_LOG(log::kOps, "CClientDestroy cli#%d", cl->conn->label);
    if (cl->closing.exchange(true))
        return 0;
    threads().start("CClientDestroyInThread", [cl] { destroyInThread(cl); });
    return 1;
}

} // namespace

int32_t clientDo(int32_t number, int32_t op, void *record)
{
    if (op == IPN_OP_CREATE)
        return create(static_cast<const stIpnCreate *>(record));
    auto cl = lookup(number);
    if (!cl)
        return 0;
    switch (op) {
    case IPN_OP_TARGET:
        return setTarget(cl, static_cast<const char *>(record));
    case IPN_OP_DISCONNECT:
        return disconnect(cl);
    case IPN_OP_SEND:
        return send(cl, static_cast<const stIpnSendAll *>(record));
    case IPN_OP_CLOSE:
        return destroy(cl);
    default:
        return commonOperation(*cl, op, record);
    }
}

void shutdownClients()
{
    for (auto &cl : clients().all()) {
        cl->closing.store(true);
        endThread(*cl);
    }
}

} // namespace plexor
