#pragma once
// Internal objects of libplexor shared by the server, service and client parts.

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
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Owner thread only.
    void attach(int fd);
    void closeSocket();
    int ownerFd() const { return fd_; }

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

    mutable std::mutex fdMutex_;
    int fd_ = -1; // changed by the owner under fdMutex_ and writeLock_
    sockaddr_in local_{}, remote_{};
    TimedMutex writeLock_;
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

// Delivers one notification on the calling thread and returns its result. Only a
// service's data deliveries wait for the application's acknowledgement (operation 15):
// the result of any other notification is not used, and client slots have no way to
// acknowledge.
int32_t deliver(const Sink &sink, stIpnNotify &n, const void *owner, const void *data, size_t size,
                bool awaitAck = false);
// Operation 15: acknowledges a delivery in progress of owner. False when n is none.
bool acknowledgeDelivery(const void *owner, const stIpnNotify *n, int32_t value);
// Operation 14.
int32_t runQuery(void *record);
// Operation 19 and query 9: the number of the object that owns the context.
int32_t ownerOf(const stIpnNotify *n);

// Threads that end by themselves (server connections, client destroyers): joined when
// they have ended, and at unload.
class ThreadSet {
public:
    void start(std::function<void()> body, std::weak_ptr<Connection> conn = {});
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
int makeEvent(); // eventfd, -1 on failure
void closeEvent(int &fd);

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
void serveAccepted(int server, int fd, const sockaddr_in &peer);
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
