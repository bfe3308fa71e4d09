#pragma once
// POSIX socket helpers: every wait is a poll with a time limit, optionally cut short by
// a wake descriptor (an eventfd that another thread signals).

#include "fd.h"
#include "wire.h"

#include <netinet/in.h>
#include <sys/uio.h>

#include <memory>
#include <string_view>

namespace plexor::net {

enum class Wait { Ready, Timeout, Woken, Failed };

// Waits until fd is readable (or writable), or wakeFd is signalled, or time runs out.
Wait waitReadable(int fd, int timeoutMs, int wakeFd = -1);
Wait waitWritable(int fd, int timeoutMs, int wakeFd = -1);

// Writes the whole of iov with one sendmsg when the socket takes it; waits at most
// waitMs for the socket to become writable before each write.
bool writeAll(int fd, const iovec *iov, int count, int waitMs);
bool writeLine(int fd, std::string_view text); // appends CR LF

// Options of every socket plexor uses.
void tuneSocket(int fd);

// A connected TCP socket to addr, invalid on failure. Gives up after timeoutMs, or when
// wakeFd is signalled (then *woken is set).
UniqueFd connectTo(const sockaddr_in &addr, int timeoutMs, int wakeFd, bool *woken = nullptr);

// Resolves a dotted IPv4 address or a host name.
bool resolveIPv4(const std::string &host, in_addr &out);

void drainWake(int wakeFd);
void signalWake(int wakeFd);

// Byte-by-byte reader of the text phase: nothing is read beyond the current line.
class LineSource : public ByteSource {
public:
    LineSource(int fd, int wakeFd = -1, int waitMs = kLineWaitMs)
        : fd_(fd), wake_(wakeFd), waitMs_(waitMs) {}
    int getByte() override;

private:
    int fd_, wake_, waitMs_;
};

// Buffered reader of the binary phase.
class BufferedReader : public ExactReader {
public:
    BufferedReader(int fd, int wakeFd = -1, int waitMs = kLineWaitMs);
    bool readExact(void *dst, size_t n) override;
    bool hasBuffered() const { return begin_ < end_; }
    // The next byte without consuming it, reading what the socket has without waiting.
    bool peek(uint8_t &byte);

private:
    bool fill();
    int fd_, wake_, waitMs_;
    std::unique_ptr<uint8_t[]> buf_;
    size_t begin_ = 0, end_ = 0;
};

} // namespace plexor::net
