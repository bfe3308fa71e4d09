/*
 * Writes trace lines to a log file, and only when that file already exists at open(). open() and
 * close() switch the shared enabled flag and the file descriptor under one mutex. trace() and
 * dump() build their whole text without the lock, then take it just for the write, so lines from
 * different threads never mix. Each line carries a timestamp, the thread id and the message
 * trimmed of ASCII whitespace, and ends in CRLF.
 */
#include "log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/time.h>
#include <unistd.h>

#include "fd.h"

namespace plexor::log {

// Read relaxed by the macros and by trace/dump. A call that races with close() may still reach
// writeLocked, which then finds the file invalid and writes nothing.
std::atomic<bool> enabled{false};

namespace {

constexpr size_t kMessageMax = 1024;
// Calls with a higher level are dropped; the named levels in log.h go up to 4, so they all pass.
constexpr int kMaxLevel = 5;

std::mutex &fileMutex()
{
    static auto *m = new std::mutex;
    return *m;
}
// Never destroyed, like the lock: threads may still log while the process exits. Made on
// first use, since the library starts before other globals are initialised.
UniqueFd &file() // guarded by fileMutex()
{
    static auto *f = new UniqueFd;
    return *f;
}

// Caller must hold fileMutex(). Loops because write may take only part of the text; on an error or
// a zero return the rest is silently dropped.
void writeLocked(const std::string &text)
{
    const char *p = text.data();
    size_t left = text.size();
    while (left > 0 && file().valid()) {
        ssize_t n = ::write(file().get(), p, left);
        if (n <= 0)
            return;
        p += n;
        left -= size_t(n);
    }
}

std::string traceLine(const char *message)
{
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    tm t{};
    time_t secs = tv.tv_sec;
    ::localtime_r(&secs, &t);
    char stamp[64];
    // Milliseconds come from tv_usec / 1000, e.g. 123456 µs gives 123, printed as "0123".
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d.%04d", t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, int(tv.tv_usec / 1000));

    const char *begin = message;
    const char *end = message + std::strlen(message);
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (begin < end && space(*begin))
        ++begin;
    while (end > begin && space(end[-1]))
        --end;
    // Trimming comes before the cap, so leading blanks do not use up the kMessageMax bytes; an
    // all-blank message leaves only the header.
    size_t len = std::min<size_t>(size_t(end - begin), kMessageMax);

    char head[96];
    std::snprintf(head, sizeof head, "%s %012X ", stamp, unsigned(::gettid()));
    std::string line(head);
    line.append(begin, len);
    line.append("\r\n");
    return line;
}

} // namespace

// Calling it again returns early. Without O_CREAT no file is ever made, so placing plexor.log is
// what switches tracing on.
void open()
{
    std::lock_guard<std::mutex> g(fileMutex());
    if (file().valid())
        return;
    if (::access("plexor.log", F_OK) != 0)
        return;
    file().reset(::open("plexor.log", O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!file().valid())
        return;
    enabled.store(true);
    writeLocked(traceLine("СТАРТ"));
}

void close()
{
    std::lock_guard<std::mutex> g(fileMutex());
    if (!file().valid())
        return;
    // The stop marker is written before enabled is cleared, so it is the last line of the session.
    writeLocked(traceLine("СТОП"));
    enabled.store(false);
    file().reset();
}

void trace(int level, const char *format, ...)
{
    // Direct calls that bypass the macros are filtered here, before any formatting work.
    if (level > kMaxLevel || !enabled.load(std::memory_order_relaxed))
        return;
    char message[kMessageMax + 64];
    va_list ap;
    va_start(ap, format);
    // Output longer than the buffer is truncated; traceLine then cuts the trimmed text to
    // kMessageMax.
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    std::string line = traceLine(message);
    std::lock_guard<std::mutex> g(fileMutex());
    writeLocked(line);
}

void dump(int level, const char *label, const void *data, size_t size)
{
    if (level > kMaxLevel || !enabled.load(std::memory_order_relaxed))
        return;
    char title[160];
    std::snprintf(title, sizeof title, "%s::Распечатка %zu байт", label, size);
    std::string text = traceLine(title);
    const auto *bytes = static_cast<const unsigned char *>(data);
    // One row per 16 bytes: size 0 gives only the title, and size 20 gives two rows, the second
    // with 4 bytes and 12 "--" cells.
    for (size_t row = 0; row * 16 < size; ++row) {
        char cell[8];
        // This is the row index, not the byte offset: the second row prints "0001" although it
        // starts at offset 16.
        std::snprintf(cell, sizeof cell, "%04X ", unsigned(row));
        text += cell;
        std::string chars;
        for (size_t i = 0; i < 16; ++i) {
            size_t at = row * 16 + i;
            if (at < size) {
                std::snprintf(cell, sizeof cell, " %02X", bytes[at]);
                unsigned char c = bytes[at];
                chars.push_back(c >= 0x20 && c < 0x7f ? char(c) : '.');
            } else {
                std::snprintf(cell, sizeof cell, " --");
            }
            text += cell;
        }
        text += "  ";
        text += chars;
        text += "\r\n";
    }
    // The title and all rows go out in one locked write, so no trace line can land between them.
    std::lock_guard<std::mutex> g(fileMutex());
    writeLocked(text);
}

} // namespace plexor::log
