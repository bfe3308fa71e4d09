// tabu-acserver: a small stand-in for the access-control server. It hosts the messaging
// service "vorta_srv" that kiosks connect to, writes one line to standard output for
// every client that comes or goes and every message it receives, and stops on SIGTERM
// or SIGINT.
#include "base/entry.h"
#include "plexor.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include <pthread.h>

namespace {

std::mutex outMutex;

void say(const std::string &line)
{
    std::lock_guard<std::mutex> g(outMutex);
    char stamp[32];
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &tm);
    std::fprintf(stdout, "%s %s\n", stamp, line.c_str());
    std::fflush(stdout);
}

// Client names come from the network: only printable ASCII goes to the log.
std::string printable(const char *s)
{
    std::string out;
    for (; s && *s && out.size() < 60; ++s)
        out += (static_cast<unsigned char>(*s) >= 0x20 && static_cast<unsigned char>(*s) < 0x7f) ? *s : '?';
    return out;
}

std::string describe(const unsigned char *p, int32_t length)
{
    if (length == 14) {
        const unsigned kind = unsigned(p[0]) | unsigned(p[1]) << 8;
        uint32_t card = 0;
        for (int i = 0; i < 4; ++i)
            card |= uint32_t(p[2 + i]) << (8 * i);
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(p[6 + i]) << (8 * i);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        if (kind == 115) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "регистрация: команда 115, карта %" PRId32 ", значение %g", int32_t(card),
                          value);
            return buf;
        }
    }
    std::string hex = "данные (" + std::to_string(length) + " байт):";
    for (int32_t i = 0; i < length && i < 64; ++i) {
        char b[4];
        std::snprintf(b, sizeof b, " %02x", p[i]);
        hex += b;
    }
    return hex;
}

int32_t onNotify(stIpnNotify *n)
{
    const std::string who = printable(n->remoteName);
    switch (n->event) {
    case IPN_EV_CONNECT:
        say("подключился клиент " + who);
        break;
    case IPN_EV_DISCONNECT:
        say("отключился клиент " + who);
        break;
    case IPN_EV_DATA:
        say(who + ": " + describe(static_cast<const unsigned char *>(n->data), n->value));
        break;
    default:
        break;
    }
    return 1;
}

int usage()
{
    std::fprintf(stderr, "Использование: tabu-acserver [--port N]\n"
                         "  --port N   порт сервера, от 100 до 32767 (по умолчанию 21300)\n");
    return 2;
}

int run(int argc, char **argv)
{
    int port = IPN_DEFAULT_PORT;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--port" && i + 1 < argc) {
            char *end = nullptr;
            const long v = std::strtol(argv[++i], &end, 10);
            // The library takes a server port as a signed 16-bit value and puts anything
            // from 32768 up on the default port, so such a port is refused here rather
            // than reported as the one listened on.
            if (!end || *end || v < 100 || v > 32767) {
                std::fprintf(stderr, "tabu-acserver: неверный порт %s\n", argv[i]);
                return 2;
            }
            port = int(v);
        } else if (a == "--ini" && i + 1 < argc) {
            ++i; // no settings of its own
        } else {
            return usage();
        }
    }

    // The signals are taken by sigwait below; the library's threads inherit the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    const int32_t server = IPNsrvdo(0, IPN_OP_CREATE, port);
    if (!server || !IPNsrvdo(server, IPN_OP_RUN, 0)) {
        std::fprintf(stderr, "tabu-acserver: не удалось открыть порт %d\n", port);
        return 1;
    }
    stIpnCreate rec{};
    rec.kind = 1;
    rec.options = IPN_OPT_CALLBACK;
    rec.mask = 0x30; // connects and disconnects
    rec.callback = onNotify;
    rec.name = "vorta_srv";
    rec.maximum = 50;
    const int32_t service = IPNsrvcdo(0, IPN_OP_CREATE, &rec);
    if (!service || !IPNsrvcdo(service, IPN_OP_RUN, nullptr)) {
        std::fprintf(stderr, "tabu-acserver: не удалось создать службу vorta_srv\n");
        IPNsrvdo(server, IPN_OP_CLOSE, 0);
        return 1;
    }
    say("служба vorta_srv ждёт на порту " + std::to_string(port));

    int sig = 0;
    sigwait(&stop, &sig);
    say(std::string("остановка по сигналу ") + (sig == SIGTERM ? "SIGTERM" : "SIGINT"));
    IPNsrvcdo(service, IPN_OP_CLOSE, nullptr);
    IPNsrvdo(server, IPN_OP_CLOSE, 0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return tabu::guardedMain(argc, argv, run);
}
