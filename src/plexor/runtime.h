#pragma once
// Internal objects of libplexor shared by the server, service and client parts.

#include "fd.h"
#include "locks.h"
#include "log.h"
#include "net.h"
#include "plexor.h"
#include "wire.h"

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plexor {

using namespace std::chrono_literals;

inline constexpr auto kTableWait = 30s;     // service and client tables
inline constexpr auto kObjectWait = 30s;    // a service's or client slot's own lock
inline constexpr auto kWriteLockWait = 120s; // a connection's write lock
inline constexpr auto kIdWait = 5s;          // the id counter
inline constexpr auto kAckWait = 300s;       // acknowledgements
inline constexpr int kMaxServers = 10;
inline constexpr int kMaxServices = 20;
inline constexpr int kMaxClients = 50;
inline constexpr int kMaxServiceClients = 50;
inline constexpr int kConnectTimeoutMs = 10000;
inline constexpr int kPauseStepMs = 100;
inline constexpr int kPauseAfterConnectFailure = 100; // steps: 10 s
inline constexpr int kPauseAfterRefusal = 10;         // steps: 1 s

struct Connection;

enum class OwnerKind { None, Service, Client };

// The context that notifications point to. Handed to the application as an opaque
// pointer and looked up among the live contexts whenever it comes back.
struct Context {
    mutable std::mutex m;
    std::string remote, local, user, password;
    OwnerKind ownerKind = OwnerKind::None;
    int ownerNumber = 0;
    std::weak_ptr<Connection> connection;

    std::string remoteName() const { std::lock_guard<std::mutex> g(m); return remote; }
    std::string localName() const { std::lock_guard<std::mutex> g(m); return local; }
};

void registerContext(const std::shared_ptr<Context> &ctx);
void unregisterContext(const Context *ctx);
std::shared_ptr<Context> findContext(const void *pointer);

// One TCP connection end. Its socket is closed only by the thread that owns the
// connection; other threads shut it down.
struct Connection {
    Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Owner thread only. attach fails when the write lock does not come in time.
    bool attach(UniqueFd fd);
    void closeSocket();
    int ownerFd() const;

    // Any thread.
    void shutdownSocket();
    bool isOpen() const;
    bool addresses(sockaddr_in &local, sockaddr_in &remote) const;

    // Each takes the write lock for the whole packet.
    uint32_t sendData(const void *payload, size_t size); // sequence number, 0 on failure
    bool sendAck(int32_t value);
    bool sendInfo(uint8_t kind, uint8_t code, uint16_t value);
    bool sendLine(std::string_view text);
    bool sendRaw(const void *data, size_t size);

    uint16_t connId = 0;
    int label = 0; // "cli#N" in the log
    SequenceCounter seq;
    std::shared_ptr<Context> ctx;

private:
    bool writeLocked(const uint8_t *head, size_t headSize, const void *payload, size_t payloadSize);

    mutable std::mutex fdMutex_; // socket_, local_, remote_
    // Shared with the writer in progress, if any: the descriptor is closed when the last
    // of them lets go, so a write never lands on a number that was meanwhile reused.
    std::shared_ptr<const UniqueFd> socket_;
    sockaddr_in local_{}, remote_{};
    TimedMutex writeLock_; // whole packets; taken before fdMutex_
};

// How an object wants its notifications.
struct Sink {
    uint32_t options = 0;
    IpnCallback callback = nullptr;
    void *window = nullptr;
    uint32_t message = 0;
    int dataEvent = -1;
    const char *label = "Service"; // "Service" or "CClient" in the log
};

// What services and client slots share: the creation record and the notifications.
// Everything but options is written only while the object is being created, before
// any other thread can find it; a service's data event is closed when it is finished.
struct Endpoint {
    explicit Endpoint(const char *logLabel) : label(logLabel) {}
    Endpoint(const Endpoint &) = delete;
    Endpoint &operator=(const Endpoint &) = delete;

    // Takes the creation record; false when the data event could not be made.
    bool configure(int objectNumber, const stIpnCreate &rec);
    Sink sink() const;
    // Builds a notification about ctx (its remote name and context) and delivers it on
    // the calling thread. Only a service's data deliveries await the acknowledgement.
    int32_t notify(int32_t event, const std::shared_ptr<Context> &ctx, int32_t value = 0,
                   const void *data = nullptr, size_t size = 0, const void *packet = nullptr,
                   bool awaitAck = false);

    const char *const label;
    int number = 0;
    uint8_t kind = 0;
    std::atomic<uint32_t> options{0}; // IPN_OPT_SPARE changes at any time, negotiation on clients
    uint32_t mask = 0;
    IpnCallback callback = nullptr;
    void *window = nullptr;
    uint32_t message = 0;
    std::string name;
    UniqueFd dataEvent; // with IPN_OPT_EVENT
};

// The end of both operation switches: queries, owner, the spare bit, the data event.
int32_t commonOperation(Endpoint &e, int32_t op, void *record);

// A fixed table of objects known by number (index + 1), guarded by its own lock.
template <class T, int N> struct SlotTable {
    RecursiveTimedMutex m; // slots
    std::shared_ptr<T> slots[N];

    // Table lock held: the first free index, -1 when the table is full.
    int freeIndex() const
    {
        for (int i = 0; i < N; ++i)
            if (!slots[i])
                return i;
        return -1;
    }
    // The object of a number, null when out of range or free or the lock did not come.
    std::shared_ptr<T> at(int32_t number)
    {
        if (number < 1 || number > N)
            return nullptr;
        std::unique_lock<RecursiveTimedMutex> lock(m, kTableWait);
        return lock.owns_lock() ? slots[number - 1] : nullptr;
    }
    // Every object, for the shut-down at unload. Without the table lock after its limit
    // the list is taken all the same: the process is ending, and the objects must be
    // stopped even if a thread hangs in a table operation.
    std::vector<std::shared_ptr<T>> all()
    {
        std::unique_lock<RecursiveTimedMutex> lock(m, kTableWait);
        std::vector<std::shared_ptr<T>> out;
        for (auto &s : slots)
            if (s)
                out.push_back(s);
        return out;
    }
};

// Delivers one notification on the calling thread and returns its result. Only a
// service's data deliveries wait for the application's acknowledgement (operation 15):
// the result of any other notification is not used, and client slots have no way to
// acknowledge.
int32_t deliver(const Sink &sink, stIpnNotify &n, const Endpoint *owner, const void *data, size_t size,
                bool awaitAck = false);
// Operation 15: acknowledges a delivery in progress of owner. False when n is none.
bool acknowledgeDelivery(const Endpoint *owner, const stIpnNotify *n, int32_t value);
// Operation 14.
int32_t runQuery(void *record);
// Operation 19 and query 9: the number of the object that owns the context.
int32_t ownerOf(const stIpnNotify *n);

// Logs the exception being handled; never throws.
void reportEscape(const char *where) noexcept;

// The barrier at every exported function, every thread body and every call into the
// application's code: no exception leaves the library or ends the process from one of
// its threads. An exception is logged and becomes the failure value.
template <class R, class F> R guard(const char *where, R failure, F &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        reportEscape(where);
        return failure;
    }
}
template <class F> void guard(const char *where, F &&body) noexcept
{
    try {
        body();
    } catch (...) {
        reportEscape(where);
    }
}

// Threads that end by themselves (server connections, client destroyers): joined when
// they have ended, and at unload.
class ThreadSet {
public:
    // The body runs behind the barrier, under the name given for the log.
    void start(const char *name, std::function<void()> body, std::weak_ptr<Connection> conn = {});
    void sweep();
    void shutdownAll(std::chrono::milliseconds wait);

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::weak_ptr<Connection> conn;
    };
    std::mutex m_;
    std::condition_variable cv_;
    std::list<Entry> entries_;
};
ThreadSet &threads();

bool nextId(uint16_t &id);
int nextConnectionLabel();
IpnMessageProc messageProc();
UniqueFd makeEvent(); // eventfd, invalid on failure

// Library
int32_t startLibrary();
bool libraryStarted();

// Servers (server.cpp)
int32_t serverDo(int32_t number, int32_t op, int32_t port);
int32_t ensureDefaultServer();
bool hasDefaultServer();
void shutdownServers();

// Services and accepted connections (service.cpp)
int32_t serviceDo(int32_t number, int32_t op, void *record);
void serveAccepted(int server, UniqueFd fd, const sockaddr_in &peer);
void shutdownServices();

// Client slots (client.cpp)
int32_t clientDo(int32_t number, int32_t op, void *record);
void shutdownClients();

// Redirector (simple.cpp)
int32_t redirectorCreate();
int32_t redirectorDestroy();

// Length of a payload handed in by the application: 1 .. kMaxSendPayload.
inline bool validPayload(const void *data, int32_t length)
{
    int64_t n = int64_t(length);
    return data != nullptr && n >= 1 && uint64_t(n) <= uint64_t(kMaxSendPayload);
}

} // namespace plexor
