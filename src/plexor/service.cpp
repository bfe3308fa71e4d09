// Services, and the threads of the connections that servers accept for them.

#include "runtime.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace plexor {

namespace {

// Extends the shared Endpoint with what a service needs while it runs: its state, the connections
// it has admitted and its own context. The recursive lock lets a callback running under it call
// back into an operation of the same service on the same thread without deadlocking.
struct Service : Endpoint {
    Service() : Endpoint("Service") {}

    // Starts FREE and is set to CREATING before the service enters the table. Lookups by number or
    // by name skip FREE, CREATING and DYING, so only CREATED, RUNNING and PAUSED services are
    // reachable.
    std::atomic<int> state{IPN_SRVC_FREE};
    RecursiveTimedMutex lock; // serialises deliveries and state changes
    std::mutex listMutex;     // clients
    // Filled by serviceRequest and emptied by leave. Readers copy it under listMutex and then work
    // on the copy, so no socket call is made while the list lock is held.
    std::vector<std::shared_ptr<Connection>> clients;
    // Clamped to 0 .. kMaxServiceClients at creation. With 0, every connect is refused as too
    // many, because a size of 0 is already >= 0.
    int maximum = 0;
    uint16_t id = 0;
    std::shared_ptr<Context> ctx; // the service's own context
    // The exchange in finish makes the teardown run once, whether destroy or the last leaving
    // connection reaches it first.
    std::atomic<bool> finished{false};

    // Tells every connected client's connection to stop; how many there were.
    size_t stopClients()
    {
        // Copied so that shutdownSocket runs without listMutex. Each connection thread takes that
        // lock in leave once its read fails.
        std::vector<std::shared_ptr<Connection>> list;
        {
            std::lock_guard<std::mutex> g(listMutex);
            list = clients;
        }
        for (auto &c : list)
            c->shutdownSocket();
        return list.size();
    }
};

using Services = SlotTable<Service, kMaxServices>;

Services &services()
{
    // Allocated with new and never deleted, so the table outlives static destruction at unload.
    static auto *s = new Services;
    return *s;
}

// Compares at most the first kNameMax characters and folds only ASCII A–Z. For example, "Echo"
// matches "ECHO", while "Echo" and "Echo2" differ in length and do not match.
bool equalNoCase(std::string_view a, std::string_view b)
{
    a = a.substr(0, kNameMax);
    b = b.substr(0, kNameMax);
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
        if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
        if (x != y)
            return false;
    }
    return true;
}

// A live service by number: not free, not being created, not being destroyed.
std::shared_ptr<Service> lookup(int32_t number)
{
    // Null for a number outside 1 .. kMaxServices, for a free slot, or when the table lock did not
    // come within kTableWait.
    auto svc = services().at(number);
    if (!svc)
        return nullptr;
    int st = svc->state.load();
    if (st == IPN_SRVC_FREE || st == IPN_SRVC_CREATING || st == IPN_SRVC_DYING)
        return nullptr;
    return svc;
}

// Delivers with the service lock held, unless the service has IPN_OPT_NOLOCK.
int32_t notifyLocked(Service &svc, int32_t event, const std::shared_ptr<Context> &ctx, int32_t value = 0,
                     const void *data = nullptr, size_t size = 0, const void *packet = nullptr)
{
    // Only data deliveries wait for the application's acknowledgement; connect, ack, info and
    // disconnect notifications do not.
    const bool awaitAck = event == IPN_EV_DATA;
    if (svc.options.load() & IPN_OPT_NOLOCK)
        return svc.notify(event, ctx, value, data, size, packet, awaitAck);
    std::unique_lock<RecursiveTimedMutex> lock(svc.lock, kObjectWait);
    if (!lock.owns_lock()) {
        PLEXOR_LOG(log::kSocket, "sid#%d: service lock not obtained, notification %d dropped", svc.number, event);
        return 0;
    }
    return svc.notify(event, ctx, value, data, size, packet, awaitAck);
}

// Sends the DESTROY notification first, while the service is still registered. It then frees the
// table slot, marks the service FREE, closes its data event and unregisters its context.
void finish(const std::shared_ptr<Service> &svc)
{
    if (svc->finished.exchange(true))
        return;
    if (svc->mask & IPN_EV_DESTROY)
        svc->notify(IPN_EV_DESTROY, svc->ctx);
    Services &all = services();
    std::unique_lock<RecursiveTimedMutex> lock(all.m, kTableWait);
    // Without the table lock after its limit the slot stays taken for good (the table is
    // one entry smaller); the service itself is finished all the same.
    if (!lock.owns_lock())
        PLEXOR_LOG(log::kOps, "ServiceDestroy sid#%d: table lock not obtained", svc->number);
    // The slot is reset only if it still holds this very service object.
    if (lock.owns_lock() && all.slots[svc->number - 1] == svc)
        all.slots[svc->number - 1].reset();
    svc->state.store(IPN_SRVC_FREE);
    svc->dataEvent.reset();
    unregisterContext(svc->ctx.get());
    PLEXOR_LOG(log::kOps, "OK ServiceDestroy sid#%d", svc->number);
}

// ---- accepted connections

bool serverHandshake(Connection &c, ServerHandshake &hs)
{
    PLEXOR_LOG(log::kSteps, "SrvHandShake start");
    // The banner line and the version line, each ended by CRLF, followed by an empty line.
    std::string banner = std::string(kBannerLine) + "\r\n" + kVersionLine + "\r\n\r\n";
    if (!c.sendRaw(banner.data(), banner.size())) {
        PLEXOR_LOG(log::kSteps, "SrvHandShake failed");
        return false;
    }
    net::LineSource src(c.ownerFd());
    std::string line;
    for (;;) {
        // Each client line may be at most kCommandLineMax long; a read failure or an overlong line
        // ends the handshake as a failure.
        if (!readLine(src, kCommandLineMax, line)) {
            PLEXOR_LOG(log::kSteps, "SrvHandShake failed");
            return false;
        }
        // handshakeStep decides the reply and the next step. The loop repeats until a step says
        // Connect or Close.
        HandshakeAction act = handshakeStep(hs, line);
        // The command name is worked out only when logging is on.
        if (log::enabled.load(std::memory_order_relaxed)) {
            const char *name = "UNKNOWN";
            switch (act.command) {
            case kCmdPing: name = "PING"; break;
            case kCmdInfo: name = "INFO"; break;
            case kCmdHello: name = "HELLO"; break;
            case kCmdLogin: name = "LOGIN"; break;
            case kCmdPassword: name = "PASSWORD"; break;
            case kCmdConnect: name = "CONNECT"; break;
            case kCmdDisconnect: name = "DISCONNECT"; break;
            default: break;
            }
            log::trace(log::kSteps, "SrvHandShake cmd_%s", name);
        }
        if (act.reply && !c.sendLine(act.text)) {
            PLEXOR_LOG(log::kSteps, "SrvHandShake failed");
            return false;
        }
        if (act.next == HandshakeStep::Connect) {
            PLEXOR_LOG(log::kSteps, "SrvHandShake success");
            return true;
        }
        if (act.next == HandshakeStep::Close) {
            PLEXOR_LOG(log::kSteps, "SrvHandShake failed");
            return false;
        }
    }
}

std::shared_ptr<Service> findByName(const std::string &name)
{
    Services &all = services();
    std::unique_lock<RecursiveTimedMutex> lock(all.m, kTableWait);
    if (!lock.owns_lock())
        return nullptr;
    for (auto &svc : all.slots) {
        if (!svc)
            continue;
        int st = svc->state.load();
        if (st == IPN_SRVC_FREE || st == IPN_SRVC_CREATING || st == IPN_SRVC_DYING)
            continue;
        if (equalNoCase(svc->name, name))
            return svc;
    }
    return nullptr;
}

// Looks the service up, adds the connection to it and answers "connect".
std::shared_ptr<Service> serviceRequest(const std::shared_ptr<Connection> &c, const ServerHandshake &hs)
{
    PLEXOR_LOG(log::kSteps, "ServiceConnect '%s'<-'%s'", hs.service.c_str(), hs.client.c_str());
    // The refusal reply is sent without checking the result. The null return makes
    // connectionThread close the connection either way.
    auto refuse = [&](int code, const char *why) {
        PLEXOR_LOG(log::kSteps, "%s", why);
        c->sendLine(connectReply(code));
        return nullptr;
    };
    auto svc = findByName(hs.service);
    if (!svc)
        return refuse(kReplyNoService, "Service not found");
    // Holding the service lock across the state check and the admission means destroy, which marks
    // DYING under the same lock, either sees this connection in the list or makes this check fail.
    std::unique_lock<RecursiveTimedMutex> lock(svc->lock, kObjectWait);
    if (!lock.owns_lock())
        return refuse(kReplyNoService, "Service blocked");
    int st = svc->state.load();
    if (st == IPN_SRVC_FREE || st == IPN_SRVC_DYING)
        return refuse(kReplyNoService, "Service not found");
    {
        std::lock_guard<std::mutex> g(svc->listMutex);
        // For example, with maximum 3 and three connections already listed, the fourth is refused
        // with kReplyTooMany.
        if (int(svc->clients.size()) >= svc->maximum) {
            lock.unlock();
            return refuse(kReplyTooMany, "Too many connections");
        }
        {
            // Other threads read these fields through remoteName and localName, so they are
            // written under the context's own lock.
            std::lock_guard<std::mutex> cg(c->ctx->m);
            c->ctx->local = svc->name;
            c->ctx->ownerKind = OwnerKind::Service;
            c->ctx->ownerNumber = svc->number;
        }
        svc->clients.push_back(c);
    }
    // Registered only after the connection is listed, so the application cannot find a context
    // whose connection is not yet part of the service.
    registerContext(c->ctx);
    // Released before the replies and the CONNECT notification. notifyLocked takes the lock again
    // unless the service has IPN_OPT_NOLOCK.
    lock.unlock();
    c->sendLine(connectReply(kReplyConnected));
    // Reports the low 16 bits of the service's options to the client as its mode.
    c->sendInfo(kInfoState, kInfoMode, uint16_t(svc->options.load() & 0xFFFF));
    if (svc->mask & IPN_EV_CONNECT)
        notifyLocked(*svc, IPN_EV_CONNECT, c->ctx);
    return svc;
}

// Setting keep to false makes receive leave its loop, and the connection then ends.
void handlePacket(Connection &c, Service &svc, const Packet &p, bool &keep)
{
    keep = true;
    PLEXOR_LOG(log::kSteps, "ServiceTreatPkt sid#%d '%s'<-'%s' тип %d", svc.number, svc.name.c_str(),
               c.ctx->remoteName().c_str(), p.type);
    PLEXOR_DUMP(log::kDump, "ServiceTreatPkt", p.bytes, p.size);
    switch (p.type) {
    case kPacketData: {
        int st = svc.state.load();
        // A service that is not running tells the client its state. The connection stays open for
        // CREATED or PAUSED and ends for FREE or DYING.
        if (st != IPN_SRVC_RUNNING) {
            c.sendInfo(kInfoState, uint8_t(st), 0);
            keep = st != IPN_SRVC_FREE && st != IPN_SRVC_DYING;
            return;
        }
        // Options are read once, so both acknowledgement checks use the same snapshot even though
        // IPN_OPT_SPARE may change at any time.
        uint32_t o = svc.options.load();
        if (o & IPN_OPT_ACKFIRST)
            c.sendAck(1);
        // The notification's value is the payload length, so a 10-byte payload is delivered with
        // value 10.
        int32_t result = notifyLocked(svc, IPN_EV_DATA, c.ctx, int32_t(p.payloadSize), p.payload,
                                      p.payloadSize, p.bytes);
        // With APPACK or RESULT, the result of the delivery, which may be the application's
        // acknowledgement value, goes back to the client as an ack packet.
        if (o & (IPN_OPT_APPACK | IPN_OPT_RESULT))
            c.sendAck(result);
        return;
    }
    case kPacketAck:
        if (svc.mask & IPN_EV_ACK)
            notifyLocked(svc, IPN_EV_ACK, c.ctx, 4, p.payload, 4, p.bytes);
        return;
    case kPacketInfo:
        if (p.infoKind == kInfoState && p.infoCode == kInfoMode)
            PLEXOR_LOG(log::kSteps, "ServiceTreatPkt sid#%d режим клиента %X", svc.number, p.infoValue);
        else if (p.infoKind == kInfoDisconnect)
            PLEXOR_LOG(log::kSteps, "ServiceTreatPkt sid#%d клиент отключается, причина %d", svc.number,
                       p.infoCode);
        if (svc.mask & IPN_EV_INFO)
            notifyLocked(svc, IPN_EV_INFO, c.ctx, 4, p.payload, 4, p.bytes);
        return;
    }
}

// Reads and handles packets until a read fails, a packet is rejected, a keep-alive cannot be sent,
// or handlePacket asks to stop.
void receive(const std::shared_ptr<Connection> &c, const std::shared_ptr<Service> &svc)
{
    int fd = c->ownerFd();
    net::BufferedReader in(fd);
    PacketDecoder decoder;
    Packet p;
    for (;;) {
        // Bytes already in the reader's buffer are decoded without waiting on the socket, which
        // might not become readable again for them.
        if (!in.hasBuffered()) {
            net::Wait w = net::waitReadable(fd, kKeepAliveMs);
            // After kKeepAliveMs of silence, the decoder gives back its buffer and a keep-alive
            // info packet is sent. A failed send ends the connection.
            if (w == net::Wait::Timeout) {
                decoder.release(); // quiet for a while: a large packet's room goes back
                if (!c->sendInfo(kInfoState, kInfoKeepAlive, 0))
                    break;
                continue;
            }
            if (w != net::Wait::Ready)
                break;
        }
        DecodeResult r = decoder.read(in, p);
        if (r != DecodeResult::Ok) {
            if (r == DecodeResult::ReadFailed)
                PLEXOR_LOG(log::kSocket, "server_client_thread: socket error");
            else
                PLEXOR_LOG(log::kSocket, "server_client_thread cli#%d: пакет отвергнут (%d)", c->label, int(r));
            break;
        }
        PLEXOR_LOG(log::kSocket, "server_client_thread cli#%d считано %zu байт типа %d", c->label, p.size, p.type);
        bool keep = true;
        handlePacket(*c, *svc, p, keep);
        if (!keep)
            break;
    }
    PLEXOR_LOG(log::kSteps, "server_client_thread выход из цикла");
}

// The DISCONNECT notification is delivered while the connection is still listed. Then the
// connection is removed. If the service is DYING and this was its last connection, this thread
// finishes the service, because destroy left that to it.
void leave(const std::shared_ptr<Connection> &c, const std::shared_ptr<Service> &svc)
{
    PLEXOR_LOG(log::kSteps, "server_client_thread ServiceDisconnect");
    if (svc->mask & IPN_EV_DISCONNECT)
        notifyLocked(*svc, IPN_EV_DISCONNECT, c->ctx);
    bool last;
    {
        std::lock_guard<std::mutex> g(svc->listMutex);
        auto &list = svc->clients;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
        last = svc->state.load() == IPN_SRVC_DYING && list.empty();
    }
    if (last)
        finish(svc);
}

// Runs on the connection's own thread: handshake, service admission, packet loop, then leave.
// Whatever the outcome, the context is unregistered and the socket is closed here, on the owner
// thread.
void connectionThread(std::shared_ptr<Connection> c)
{
    PLEXOR_LOG(log::kOps, "Старт server_client_thread cli#%d", c->label);
    ServerHandshake hs;
    if (serverHandshake(*c, hs)) {
        {
            std::lock_guard<std::mutex> g(c->ctx->m);
            c->ctx->remote = hs.client;
            c->ctx->user = hs.user;
            c->ctx->password = hs.password;
        }
        if (auto svc = serviceRequest(c, hs)) {
            receive(c, svc);
            leave(c, svc);
        }
    }
    PLEXOR_LOG(log::kSteps, "server_client_thread ClientClose");
    unregisterContext(c->ctx.get());
    c->closeSocket();
    PLEXOR_LOG(log::kOps, "ClientClose cli#%d", c->label);
}

// ---- operations

int32_t create(const stIpnCreate *rec)
{
    // A null record or a kind of 0 creates nothing.
    if (!rec || rec->kind == 0)
        return 0;
    PLEXOR_LOG(log::kOps, "ServiceCreate '%s' тип: %X опт: %X события: %X", rec->name ? rec->name : "",
               unsigned(rec->kind), rec->options, rec->mask);
    Services &all = services();
    std::unique_lock<RecursiveTimedMutex> table(all.m, kTableWait);
    if (!table.owns_lock())
        return 0;
    int index = all.freeIndex();
    if (index < 0)
        return 0;
    auto svc = std::make_shared<Service>();
    // Marked CREATING before it enters the table, so lookups pass over it until it is fully set
    // up.
    svc->state.store(IPN_SRVC_CREATING);
    // A lock just made: nobody else can hold it, and lookups pass over a service that
    // is being created.
    std::unique_lock<RecursiveTimedMutex> own(svc->lock, std::try_to_lock);
    if (!own.owns_lock())
        return 0;
    // The slot is taken before configure, because configure receives index + 1 as the service's
    // number. It is released again if configuration or id allocation fails.
    all.slots[index] = svc;
    if (!svc->configure(index + 1, *rec) || !nextId(svc->id)) {
        all.slots[index].reset();
        return 0;
    }
    // For example, a requested maximum of 100 becomes 50 and -1 becomes 0.
    svc->maximum = std::clamp<int32_t>(rec->maximum, 0, kMaxServiceClients);
    svc->ctx = std::make_shared<Context>();
    svc->ctx->local = svc->name;
    svc->ctx->ownerKind = OwnerKind::Service;
    svc->ctx->ownerNumber = svc->number;
    registerContext(svc->ctx);
    svc->state.store(IPN_SRVC_CREATED);
    // Both locks are released before the CREATE notification, so the application's callback can
    // call service operations.
    table.unlock();
    own.unlock();
    if (svc->mask & IPN_EV_CREATE)
        svc->notify(IPN_EV_CREATE, svc->ctx);
    PLEXOR_LOG(log::kOps, "OK ServiceCreate sid#%d", svc->number);
    return svc->number;
}

// RUN and STOP move the service only between CREATED, RUNNING and PAUSED. Asking for the state it
// already has still returns 1.
int32_t setState(const std::shared_ptr<Service> &svc, int state)
{
    std::unique_lock<RecursiveTimedMutex> lock(svc->lock, kObjectWait);
    if (!lock.owns_lock())
        return 0;
    int st = svc->state.load();
    if (st != IPN_SRVC_CREATED && st != IPN_SRVC_RUNNING && st != IPN_SRVC_PAUSED)
        return 0;
    svc->state.store(state);
    return 1;
}

// With no connections, the service is finished at once. Otherwise each connection is shut down,
// and the last one to leave finishes it. In both cases the result is 1.
int32_t destroy(const std::shared_ptr<Service> &svc)
{
    PLEXOR_LOG(log::kOps, "ServiceDestroy sid#%d", svc->number);
    std::unique_lock<RecursiveTimedMutex> lock(svc->lock, kObjectWait);
    if (!lock.owns_lock())
        return 0;
    int expected = svc->state.load();
    if (expected == IPN_SRVC_DYING || expected == IPN_SRVC_FREE)
        return 0;
    svc->state.store(IPN_SRVC_DYING);
    size_t connected = svc->stopClients();
    lock.unlock();
    if (connected == 0)
        finish(svc);
    return 1;
}

// The connection of a context that belongs to this service.
std::shared_ptr<Connection> clientOf(const Service &svc, void *context)
{
    // The context must be live and owned by this service. The service's own context passes that
    // check but has no connection, so the weak pointer yields null and the call fails.
    auto ctx = findContext(context);
    if (!ctx)
        return nullptr;
    {
        std::lock_guard<std::mutex> g(ctx->m);
        if (ctx->ownerKind != OwnerKind::Service || ctx->ownerNumber != svc.number)
            return nullptr;
    }
    return ctx->connection.lock();
}

int32_t sendOne(const std::shared_ptr<Service> &svc, const stIpnSend *rec)
{
    // The record's size field must equal sizeof(stIpnSend), and the length must be within 1 ..
    // kMaxSendPayload.
    if (!rec || rec->size != int32_t(sizeof(stIpnSend)) || !validPayload(rec->data, rec->length))
        return 0;
    auto c = clientOf(*svc, rec->context);
    if (!c)
        return 0;
    PLEXOR_LOG(log::kOps, "ServiceSend '%s'->'%s' %d байт", svc->name.c_str(), c->ctx->remoteName().c_str(),
               rec->length);
    PLEXOR_DUMP(log::kDump, "ServiceSend", rec->data, size_t(rec->length));
    // A sequence number of 0 means the send failed. The connection is then shut down so its thread
    // ends it.
    uint32_t seq = c->sendData(rec->data, size_t(rec->length));
    if (!seq) {
        PLEXOR_LOG(log::kOps, "Failed to send data. Disconnecting.");
        c->shutdownSocket();
        return 0;
    }
    return int32_t(seq);
}

int32_t sendAll(const std::shared_ptr<Service> &svc, const stIpnSendAll *rec)
{
    if (!rec || rec->size != int32_t(sizeof(stIpnSendAll)) || !validPayload(rec->data, rec->length))
        return 0;
    PLEXOR_LOG(log::kOps, "ServiceSendBroadcast sid#%d %d байт", svc->number, rec->length);
    PLEXOR_DUMP(log::kDump, "ServiceSendBroadcast", rec->data, size_t(rec->length));
    // Sent from a copy of the list, outside listMutex. A failed send to one client is not
    // reported, and the result is 1 even when no client is connected.
    std::vector<std::shared_ptr<Connection>> clients;
    {
        std::lock_guard<std::mutex> g(svc->listMutex);
        clients = svc->clients;
    }
    for (auto &c : clients) {
        PLEXOR_LOG(log::kSteps, "ServiceSendBroadcast '%s'->'%s'", svc->name.c_str(), c->ctx->remoteName().c_str());
        c->sendData(rec->data, size_t(rec->length));
    }
    return 1;
}

int32_t disconnectClient(const std::shared_ptr<Service> &svc, void *context)
{
    auto c = clientOf(*svc, context);
    if (!c)
        return 0;
    PLEXOR_LOG(log::kOps, "ServiceClientDisconnect '%s'->'%s'", svc->name.c_str(), c->ctx->remoteName().c_str());
    c->shutdownSocket();
    return 1;
}

int32_t acknowledge(const std::shared_ptr<Service> &svc, const stIpnAck *rec)
{
    if (!rec || rec->size != int32_t(sizeof(stIpnAck)) || !rec->notify)
        return 0;
    // Returns 0 unless the service has APPACK or RESULT, the options under which a delivery result
    // is sent back to the client.
    if (!(svc->options.load() & (IPN_OPT_APPACK | IPN_OPT_RESULT)))
        return 0;
    PLEXOR_LOG(log::kOps, "ServiceAckMsg sid#%d %d", svc->number, rec->value);
    return acknowledgeDelivery(svc.get(), rec->notify, rec->value) ? 1 : 0;
}

} // namespace

void serveAccepted(int server, UniqueFd fd, const sockaddr_in &peer)
{
    // The descriptor number is kept for the log, because fd is moved into the connection below.
    const int number = fd.get();
    net::tuneSocket(number);
    auto c = std::make_shared<Connection>();
    // When no id is left or the write lock does not come, the function returns without starting a
    // connection thread.
    if (!nextId(c->connId) || !c->attach(std::move(fd)))
        return;
    c->ctx = std::make_shared<Context>();
    // Held weakly, so the context does not keep its connection alive.
    c->ctx->connection = c;
    if (log::enabled.load(std::memory_order_relaxed)) {
        char addr[INET_ADDRSTRLEN] = "";
        ::inet_ntop(AF_INET, &peer.sin_addr, addr, sizeof addr);
        log::trace(log::kSteps, "ServerClientCreate srv#%d сокит %d адрес %s:%d", server, number, addr,
                   ntohs(peer.sin_port));
        log::trace(log::kSteps, "ClientCreate сокит %d", number);
        log::trace(log::kSteps, "OK ClientCreate cli#%d", c->label);
    }
    // The connection is handed to the thread set as well, so the set can reach it at unload.
    threads().start("server_client_thread", [c] { connectionThread(c); }, c);
}

// CREATE needs no service number. Every other operation needs a CREATED, RUNNING or PAUSED
// service, and operations not listed here go to commonOperation.
int32_t serviceDo(int32_t number, int32_t op, void *record)
{
    if (op == IPN_OP_CREATE)
        return create(static_cast<const stIpnCreate *>(record));
    auto svc = lookup(number);
    if (!svc)
        return 0;
    switch (op) {
    case IPN_OP_RUN:
        return setState(svc, IPN_SRVC_RUNNING);
    case IPN_OP_STOP:
        return setState(svc, IPN_SRVC_PAUSED);
    case IPN_OP_CLOSE:
        return destroy(svc);
    case IPN_OP_DISCONNECT:
        return disconnectClient(svc, record);
    case IPN_OP_SEND:
        return sendOne(svc, static_cast<const stIpnSend *>(record));
    case IPN_OP_BROADCAST:
        return sendAll(svc, static_cast<const stIpnSendAll *>(record));
    case IPN_OP_ACK:
        return acknowledge(svc, static_cast<const stIpnAck *>(record));
    default:
        return commonOperation(*svc, op, record);
    }
}

// Used at unload. This only shuts down the connections of every service; the connection threads
// then leave on their own.
void shutdownServices()
{
    for (auto &svc : services().all())
        svc->stopClients();
}

} // namespace plexor
