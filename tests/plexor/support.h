#pragma once
// Helpers of the plexor tests: a server on a free port, a recorder of notifications,
// bounded waits. Each test runs in a process of its own (gtest_discover_tests), so the
// library's process-wide tables start empty in every test.

#include "peer.h"
#include "plexor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <iconv.h>
#include <unistd.h>

namespace plexortest {

using namespace std::chrono_literals;

constexpr int kWait = 5000; // ms, for anything that should happen at once

// Creates and runs a server on a free port from 20000..32767; its number (0 on failure).
inline int32_t startServer(uint16_t &port)
{
    std::mt19937 rng(unsigned(::getpid()) * 7919u + unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int i = 0; i < 200; ++i) {
        int p = 20000 + int(rng() % 12000);
        int32_t n = IPNsrvdo(0, IPN_OP_CREATE, p);
        if (!n)
            continue;
        if (IPNsrvdo(n, IPN_OP_RUN, 0)) {
            port = uint16_t(p);
            return n;
        }
        IPNsrvdo(n, IPN_OP_CLOSE, 0);
    }
    return 0;
}

struct Event {
    int32_t event = 0;
    int32_t number = 0;
    std::string remote;
    int32_t value = 0;
    std::string data;
    void *context = nullptr;
    std::thread::id thread;
};

// Records every notification delivered to recordingCallback; an optional hook decides
// the result and may act during the delivery.
class Recorder {
public:
    // Never destroyed: the library's threads may still deliver while the process exits.
    static Recorder &get()
    {
        static auto *r = new Recorder;
        return *r;
    }

    int32_t onNotify(stIpnNotify *n)
    {
        Event e;
        e.event = n->event;
        e.number = n->number;
        e.remote = n->remoteName ? n->remoteName : "";
        e.value = n->value;
        if (n->data && n->value > 0)
            e.data.assign(static_cast<const char *>(n->data), size_t(n->value));
        e.context = n->context;
        e.thread = std::this_thread::get_id();
        std::function<int32_t(stIpnNotify *)> hook;
        {
            std::lock_guard<std::mutex> g(m_);
            hook = hook_;
        }
        int32_t r = hook ? hook(n) : 1;
        {
            std::lock_guard<std::mutex> g(m_);
            events_.push_back(std::move(e));
        }
        cv_.notify_all();
        return r;
    }

    void setHook(std::function<int32_t(stIpnNotify *)> hook)
    {
        std::lock_guard<std::mutex> g(m_);
        hook_ = std::move(hook);
    }

    // Waits for the count-th (1-based) notification with this code; copies it into out.
    bool waitFor(int32_t event, Event *out = nullptr, int count = 1, int timeoutMs = kWait)
    {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            int seen = 0;
            for (const Event &e : events_)
                if (e.event == event && ++seen == count) {
                    if (out)
                        *out = e;
                    return true;
                }
            return false;
        });
    }

    int count(int32_t event)
    {
        std::lock_guard<std::mutex> g(m_);
        int n = 0;
        for (const Event &e : events_)
            n += e.event == event;
        return n;
    }

    std::vector<Event> events()
    {
        std::lock_guard<std::mutex> g(m_);
        return events_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Event> events_;
    std::function<int32_t(stIpnNotify *)> hook_;
};

inline int32_t recordingCallback(stIpnNotify *n) { return Recorder::get().onNotify(n); }

inline stIpnCreate createRecord(const char *name, uint32_t options, uint32_t mask, int32_t maximum = 50)
{
    stIpnCreate rec{};
    rec.kind = 1;
    rec.options = options;
    rec.mask = mask;
    rec.callback = recordingCallback;
    rec.name = name;
    rec.maximum = maximum;
    return rec;
}

// Creates and runs a service that records its notifications.
inline int32_t startService(const char *name, uint32_t options = IPN_OPT_CALLBACK, uint32_t mask = 0x370,
                            int32_t maximum = 50)
{
    stIpnCreate rec = createRecord(name, options, mask, maximum);
    int32_t n = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
    if (n)
        IPNsrvcdo(n, IPN_OP_RUN, nullptr);
    return n;
}

inline std::string readLine(int fd, int timeoutMs = kWait)
{
    char buf[1024];
    int n = peer_read_line(fd, buf, sizeof buf, timeoutMs);
    return n < 0 ? std::string("<failed>") : std::string(buf, size_t(n));
}

inline std::string banner()
{
    return "VORTA server, kernel v.1.1\r\n[Qv]1.1.0\r\n\r\n";
}

// Reads the three banner lines.
inline bool skipBanner(int fd)
{
    return readLine(fd) == "VORTA server, kernel v.1.1\r\n" && readLine(fd) == "[Qv]1.1.0\r\n" &&
           readLine(fd) == "\r\n";
}

template <class Pred> bool eventually(Pred pred, int timeoutMs = kWait)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(5ms);
    }
    return pred();
}

// Windows-1251 bytes of a UTF-8 text, converted by the C library (not by plexor).
inline std::string cp1251(const std::string &utf8)
{
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    std::string out(utf8.size() * 2 + 4, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *o = out.data();
    size_t outLeft = out.size();
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.resize(out.size() - outLeft);
    return out;
}

// Reply lines of "connect" as they travel.
inline std::string reply200() { return "0200 " + cp1251("Соединение установлено") + "\r\n"; }
inline std::string reply210() { return "0210 " + cp1251("Нет такой службы") + "\r\n"; }
inline std::string reply212() { return "0212 " + cp1251("Достигнут максимум соединений") + "\r\n"; }

} // namespace plexortest
