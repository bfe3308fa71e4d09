// Listening servers and their accept threads.

#include "runtime.h"

#include <arpa/inet.h>
#include <cerrno>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plexor {

namespace {

enum ServerState { kServerClosed = 0, kServerCreated = 1, kServerRunning = 3, kServerStopped = 4 };

struct Server {
    int number = 0;
    std::atomic<int> state{kServerClosed};
    UniqueFd fd;   // the listening socket
    int port = 0;
    UniqueFd wake; // eventfd that interrupts the accept thread's wait
    std::thread thread;
    std::mutex m; // paused, closing
    std::condition_variable cv;
    bool paused = false;
    bool closing = false;
};

struct Servers {
    RecursiveTimedMutex m; // every server operation
    Server slots[kMaxServers];
    std::atomic<int> defaultIndex{-1};
};

Servers &servers()
{
    static auto *s = [] {
        auto *all = new Servers;
        for (int i = 0; i < kMaxServers; ++i)
            all->slots[i].number = i + 1;
        return all;
    }();
    return *s;
}

// Errors after which accept() is simply tried again: the pending connection failed,
// or the process ran out of descriptors or memory for a moment.
bool acceptRetryable(int err)
{
    switch (err) {
    case EINTR: case EAGAIN: case ECONNABORTED: case EPROTO: case EPERM:
    case ENETDOWN: case ENOPROTOOPT: case EHOSTDOWN: case ENONET: case EHOSTUNREACH:
    case EOPNOTSUPP: case ENETUNREACH: case ETIMEDOUT:
        return true;
    default:
        return false;
    }
}

bool acceptResourceShortage(int err)
{
    return err == EMFILE || err == ENFILE || err == ENOBUFS || err == ENOMEM;
}

void acceptLoop(Server *s)
{
    PLEXOR_LOG(log::kOps, "Старт server_thread srv#%d", s->number);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s->m);
            while (s->paused && !s->closing)
                s->cv.wait_for(lock, 1s);
            if (s->closing)
                break;
        }
        threads().sweep();
        net::Wait w = net::waitReadable(s->fd.get(), 1000, s->wake.get());
        if (w == net::Wait::Woken) {
            net::drainWake(s->wake.get());
            continue;
        }
        if (w == net::Wait::Timeout)
            continue;
        if (w == net::Wait::Failed)
            break;
        {
            std::lock_guard<std::mutex> lock(s->m);
            if (s->paused || s->closing)
                continue;
        }
        sockaddr_in peer{};
        socklen_t len = sizeof peer;
        UniqueFd fd(::accept4(s->fd.get(), reinterpret_cast<sockaddr *>(&peer), &len, SOCK_CLOEXEC));
        if (!fd.valid()) {
            int err = errno;
            if (acceptRetryable(err))
                continue;
            if (acceptResourceShortage(err)) {
                PLEXOR_LOG(log::kSocket, "server_thread srv#%d: accept error %d, pause", s->number, err);
                std::unique_lock<std::mutex> lock(s->m);
                s->cv.wait_for(lock, 100ms, [s] { return s->closing; });
                continue;
            }
            PLEXOR_LOG(log::kSocket, "server_thread srv#%d: accept error %d, exit", s->number, err);
            break;
        }
        PLEXOR_LOG(log::kSteps, "Server Accept srv#%d новый сокит %d", s->number, fd.get());
        // A connection that cannot be set up (no thread, no memory) is dropped; the
        // server goes on accepting.
        guard("ServerClientCreate", [&] { serveAccepted(s->number, std::move(fd), peer); });
    }
    PLEXOR_LOG(log::kOps, "Стоп server_thread srv#%d", s->number);
}

Server *slot(int32_t number)
{
    if (number < 1 || number > kMaxServers)
        return nullptr;
    Server *s = &servers().slots[number - 1];
    return s->state.load() == kServerClosed ? nullptr : s;
}

int32_t create(int32_t portArgument)
{
    int16_t p16 = int16_t(portArgument);
    int port = p16 < 100 ? kDefaultPort : p16;
    PLEXOR_LOG(log::kOps, "ServerCreate порт %d", port);
    Servers &all = servers();
    Server *s = nullptr;
    for (Server &candidate : all.slots)
        if (candidate.state.load() == kServerClosed) {
            s = &candidate;
            break;
        }
    if (!s)
        return 0;
    // SO_REUSEADDR (below) lets a restarted server bind while old connections linger,
    // but on Linux it also lets two sockets bind one port while neither listens yet:
    // a server that is created but not running holds its port all the same.
    for (Server &other : all.slots)
        if (other.state.load() != kServerClosed && other.port == port) {
            PLEXOR_LOG(log::kSocket, "ServerCreate: порт %d занят srv#%d", port, other.number);
            return 0;
        }
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return 0;
    int one = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    if (::bind(fd.get(), reinterpret_cast<sockaddr *>(&addr), sizeof addr) < 0) {
        PLEXOR_LOG(log::kSocket, "ServerCreate: bind error %d", errno);
        return 0;
    }
    const int listening = fd.get();
    s->fd = std::move(fd);
    s->port = port;
    {
        std::lock_guard<std::mutex> g(s->m);
        s->paused = false;
        s->closing = false;
    }
    s->state.store(kServerCreated);
    int expected = -1;
    all.defaultIndex.compare_exchange_strong(expected, s->number - 1);
    PLEXOR_LOG(log::kOps, "OK ServerCreate srv#%d порт %d сокит %d", s->number, port, listening);
    return s->number;
}

int32_t run(Server *s)
{
    PLEXOR_LOG(log::kOps, "ServerRun srv#%d", s->number);
    switch (s->state.load()) {
    case kServerCreated:
        // A backlog of 4 lets bursts of connects overflow the accept queue; Linux then
        // drops the handshake's last ACK (or forgets a SYN cookie), and the client is left
        // with a half-open connection that waits for a banner that never comes.
        if (::listen(s->fd.get(), SOMAXCONN) < 0) {
            PLEXOR_LOG(log::kSocket, "ServerRun srv#%d: listen error %d", s->number, errno);
            return 0;
        }
        s->wake.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!s->wake.valid())
            return 0;
        s->thread = std::thread([s] { guard("server_thread", [s] { acceptLoop(s); }); });
        break;
    case kServerStopped: {
        std::lock_guard<std::mutex> g(s->m);
        s->paused = false;
        s->cv.notify_all();
        break;
    }
    case kServerRunning:
        return 1;
    default:
        return 0;
    }
    s->state.store(kServerRunning);
    return 1;
}

int32_t stop(Server *s)
{
    PLEXOR_LOG(log::kOps, "ServerStop srv#%d", s->number);
    int st = s->state.load();
    if (st == kServerStopped)
        return 1;
    if (st != kServerRunning)
        return 0;
    {
        std::lock_guard<std::mutex> g(s->m);
        s->paused = true;
    }
    net::signalWake(s->wake.get());
    s->state.store(kServerStopped);
    return 1;
}

int32_t close(Server *s)
{
    PLEXOR_LOG(log::kOps, "ServerClose srv#%d", s->number);
    {
        std::lock_guard<std::mutex> g(s->m);
        s->closing = true;
        s->cv.notify_all();
    }
    net::signalWake(s->wake.get());
    if (s->thread.joinable()) {
        if (s->thread.get_id() == std::this_thread::get_id())
            s->thread.detach();
        else
            s->thread.join();
    }
    s->fd.reset();
    s->wake.reset();
    s->state.store(kServerClosed);
    int expected = s->number - 1;
    servers().defaultIndex.compare_exchange_strong(expected, -1);
    return 1;
}

} // namespace

int32_t serverDo(int32_t number, int32_t op, int32_t port)
{
    Servers &all = servers();
    std::unique_lock<RecursiveTimedMutex> lock(all.m, kTableWait);
    if (!lock.owns_lock())
        return 0;
    if (op == IPN_OP_CREATE)
        return create(port);
    Server *s = slot(number);
    if (!s)
        return 0;
    switch (op) {
    case IPN_OP_RUN: return run(s);
    case IPN_OP_STOP: return stop(s);
    case IPN_OP_CLOSE: return close(s);
    default: return 0;
    }
}

bool hasDefaultServer() { return servers().defaultIndex.load() >= 0; }

int32_t ensureDefaultServer()
{
    Servers &all = servers();
    std::unique_lock<RecursiveTimedMutex> lock(all.m, kTableWait);
    if (!lock.owns_lock())
        return 0;
    int index = all.defaultIndex.load();
    if (index < 0) {
        int32_t number = create(kDefaultPort);
        if (!number)
            return 0;
        index = number - 1;
    }
    return run(&all.slots[index]);
}

void shutdownServers()
{
    Servers &all = servers();
    // At unload. Without the lock after its limit the servers are closed all the same:
    // the process is ending, and accept threads must not outlive the library.
    std::unique_lock<RecursiveTimedMutex> lock(all.m, kTableWait);
    for (Server &s : all.slots)
        if (s.state.load() != kServerClosed)
            close(&s);
}

} // namespace plexor
