/*
 * Socket helpers for a line-based protocol: poll waits that a wake eventfd can interrupt, a
 * connect with a time limit, complete scatter writes, IPv4 resolution, and two readers. LineSource
 * reads one byte per wait; BufferedReader reads in 64 KiB blocks. After connect the sockets are
 * blocking and carry SO_RCVTIMEO/SO_SNDTIMEO. Without a wake descriptor, code relies on those
 * time-outs in blocking calls; with one, it tries without blocking and waits in poll, which
 * signalWake can end early.
 */
#include "net.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace plexor::net {

namespace {

using SteadyClock = std::chrono::steady_clock;

Wait waitFor(int fd, short events, int timeoutMs, int wakeFd)
{
    // A fixed deadline, so retries after EINTR do not lengthen the total wait. A negative
    // timeoutMs yields one immediate poll, not an endless wait.
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        pollfd p[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        int ms = left.count() < 0 ? 0 : int(left.count());
        int r = ::poll(p, wakeFd >= 0 ? 2 : 1, ms);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return Wait::Failed;
        }
        if (r == 0)
            return Wait::Timeout;
        // Readiness is checked before the wake, so data that is ready wins over a wake. Hang-up
        // and error count as Ready, so the caller's next read or write reports them.
        if (p[0].revents & (events | POLLHUP | POLLERR))
            return Wait::Ready;
        if (wakeFd >= 0 && (p[1].revents & POLLIN))
            return Wait::Woken;
        if (p[0].revents & POLLNVAL)
            return Wait::Failed;
    }
}

} // namespace

Wait waitReadable(int fd, int timeoutMs, int wakeFd) { return waitFor(fd, POLLIN, timeoutMs, wakeFd); }
Wait waitWritable(int fd, int timeoutMs, int wakeFd) { return waitFor(fd, POLLOUT, timeoutMs, wakeFd); }

bool writeAll(int fd, const iovec *iov, int count, int waitMs)
{
    // A local copy, because finished parts are dropped and partly sent parts are trimmed as
    // sending goes on; the caller's array is never changed.
    iovec parts[4];
    if (count < 1 || count > 4 || fd < 0)
        return false;
    std::memcpy(parts, iov, sizeof(iovec) * size_t(count));
    iovec *cur = parts;
    int left = count;
    while (left > 0) {
        msghdr msg{};
        msg.msg_iov = cur;
        msg.msg_iovlen = size_t(left);
        ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        // The first try never blocks. The strategy for a full socket is picked by comparing waitMs
        // with kWriteWaitMs.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The socket is full. Sockets of plexor carry a send time-out of
            // kWriteWaitMs, so one blocking call waits for room as long as allowed;
            // others wait for room with poll.
            if (waitMs == kWriteWaitMs) {
                // Limited by the SO_SNDTIMEO from tuneSocket; if that runs out, the call fails and
                // the whole write returns false.
                n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
                if (n < 0 && errno != EINTR)
                    return false;
                if (n < 0)
                    continue;
            } else {
                // No wake descriptor is passed here, so only the time limit or an error ends this
                // wait.
                if (waitWritable(fd, waitMs) != Wait::Ready)
                    return false;
                continue;
            }
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        size_t done = size_t(n);
        // Example: part lengths 5 and 2 with n = 6 drop the first part, leaving done = 1, so the
        // second part moves on one byte. Zero-length parts are skipped here as well.
        while (left > 0 && done >= cur->iov_len) {
            done -= cur->iov_len;
            ++cur;
            --left;
        }
        if (left > 0) {
            cur->iov_base = static_cast<char *>(cur->iov_base) + done;
            cur->iov_len -= done;
        }
    }
    return true;
}

bool writeLine(int fd, std::string_view text)
{
    static const char crlf[] = "\r\n";
    // The text and the CRLF go as two parts of one sendmsg, so the text is not copied.
    iovec iov[2] = {{const_cast<char *>(text.data()), text.size()}, {const_cast<char *>(crlf), 2}};
    return writeAll(fd, iov, 2, kWriteWaitMs);
}

void tuneSocket(int fd)
{
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // Blocking reads and writes on these sockets give up after the protocol's limits.
    timeval rcv{kLineWaitMs / 1000, 0}, snd{kWriteWaitMs / 1000, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &rcv, sizeof rcv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &snd, sizeof snd);
}

// The socket starts non-blocking so the wait can honour both timeoutMs and wakeFd. *woken
// separates a cancel from a failure or a time-out; any failure returns an invalid descriptor.
UniqueFd connectTo(const sockaddr_in &addr, int timeoutMs, int wakeFd, bool *woken)
{
    if (woken)
        *woken = false;
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.valid())
        return fd;
    tuneSocket(fd.get());
    int r = ::connect(fd.get(), reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
    if (r < 0 && errno != EINPROGRESS)
        return UniqueFd();
    if (r < 0) {
        Wait w = waitWritable(fd.get(), timeoutMs, wakeFd);
        if (w != Wait::Ready) {
            if (woken && w == Wait::Woken)
                *woken = true;
            return UniqueFd();
        }
        int err = 0;
        socklen_t len = sizeof err;
        // Once the socket is writable, SO_ERROR holds the result of the connect.
        if (::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) < 0 || err != 0)
            return UniqueFd();
    }
    // Switched back to blocking, so later blocking calls are bounded by the socket time-outs.
    int flags = ::fcntl(fd.get(), F_GETFL);
    ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// An address literal is parsed without a lookup; otherwise only the first IPv4 result is used.
bool resolveIPv4(const std::string &host, in_addr &out)
{
    if (host.empty())
        return false;
    if (::inet_pton(AF_INET, host.c_str(), &out) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || !res)
        return false;
    out = reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr;
    ::freeaddrinfo(res);
    return true;
}

// Reads the eventfd counter until a read returns nothing, clearing pending wakes before the next
// wait.
void drainWake(int wakeFd)
{
    uint64_t v;
    if (wakeFd >= 0)
        while (::read(wakeFd, &v, sizeof v) > 0) {
        }
}

// Adds 1 to the eventfd counter, which makes its POLLIN true for every waiter until drained.
void signalWake(int wakeFd)
{
    uint64_t one = 1;
    if (wakeFd >= 0)
        (void)!::write(wakeFd, &one, sizeof one);
}

// Returns -1 on time-out, wake, end of stream or error. A ready poll followed by EAGAIN waits
// again.
int LineSource::getByte()
{
    for (;;) {
        if (waitReadable(fd_, waitMs_, wake_) != Wait::Ready)
            return -1;
        unsigned char c;
        ssize_t n = ::recv(fd_, &c, 1, MSG_DONTWAIT);
        if (n == 1)
            return c;
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return -1;
    }
}

// buf_ holds received bytes, and begin_..end_ marks the unread ones.
BufferedReader::BufferedReader(int fd, int wakeFd, int waitMs)
    : fd_(fd), wake_(wakeFd), waitMs_(waitMs), buf_(new uint8_t[65536])
{
}

// Only called once the buffer is empty, since it overwrites it. Returns false on end of stream,
// error, time-out or wake.
bool BufferedReader::fill()
{
    for (;;) {
        ssize_t n = ::recv(fd_, buf_.get(), 65536, MSG_DONTWAIT);
        if (n > 0) {
            begin_ = 0;
            end_ = size_t(n);
            return true;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (wake_ < 0) {
            // One blocking call, bounded by the socket's receive time-out.
            n = ::recv(fd_, buf_.get(), 65536, 0);
            if (n > 0) {
                begin_ = 0;
                end_ = size_t(n);
                return true;
            }
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        if (waitReadable(fd_, waitMs_, wake_) != Wait::Ready)
            return false;
    }
}

// Never waits, and does not consume the byte; it returns false if nothing has arrived yet.
bool BufferedReader::peek(uint8_t &byte)
{
    if (begin_ == end_) {
        ssize_t n = ::recv(fd_, buf_.get(), 65536, MSG_DONTWAIT);
        if (n <= 0)
            return false;
        begin_ = 0;
        end_ = size_t(n);
    }
    byte = buf_[begin_];
    return true;
}

// On false, part of dst may already be filled and those bytes are consumed.
bool BufferedReader::readExact(void *dst, size_t n)
{
    auto *out = static_cast<uint8_t *>(dst);
    while (n > 0) {
        if (begin_ < end_) {
            size_t k = std::min(n, end_ - begin_);
            std::memcpy(out, buf_.get() + begin_, k);
            begin_ += k;
            out += k;
            n -= k;
            continue;
        }
        // Example: with an empty buffer, a request for 100000 bytes is received straight into dst,
        // while 100 bytes goes through fill() and a copy.
        if (n >= 65536) {
            // Large payloads go straight to their destination.
            ssize_t r = ::recv(fd_, out, n, wake_ < 0 ? 0 : MSG_DONTWAIT);
            if (r > 0) {
                out += r;
                n -= size_t(r);
                continue;
            }
            if (r == 0)
                return false;
            if (errno == EINTR)
                continue;
            // Blocking (no wake descriptor): the socket's receive time-out has passed.
            if (wake_ < 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                return false;
            if (waitReadable(fd_, waitMs_, wake_) != Wait::Ready)
                return false;
            continue;
        }
        if (!fill())
            return false;
    }
    return true;
}

} // namespace plexor::net
