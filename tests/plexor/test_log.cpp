// The trace file. The library looks for plexor.log in the current directory when it is
// loaded, so each test changes into a fresh directory and then loads it with dlopen.

#include "peer.h"
#include "plexor.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

struct Lib {
    void *handle = nullptr;
    decltype(&IPNdo) ipnDo = nullptr;
    decltype(&IPNsrvdo) srvDo = nullptr;
    decltype(&IPNsrvcdo) srvcDo = nullptr;
    decltype(&IPNcclido) cliDo = nullptr;

    bool load()
    {
        handle = dlopen(PLEXOR_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return false;
        ipnDo = reinterpret_cast<decltype(ipnDo)>(dlsym(handle, "IPNdo"));
        srvDo = reinterpret_cast<decltype(srvDo)>(dlsym(handle, "IPNsrvdo"));
        srvcDo = reinterpret_cast<decltype(srvcDo)>(dlsym(handle, "IPNsrvcdo"));
        cliDo = reinterpret_cast<decltype(cliDo)>(dlsym(handle, "IPNcclido"));
        return ipnDo && srvDo && srvcDo && cliDo;
    }
};

std::string enterFreshDirectory(bool withLog)
{
    char tmpl[] = "/tmp/plexor-log-XXXXXX";
    const char *dir = mkdtemp(tmpl);
    if (!dir || chdir(dir) != 0)
        return {};
    if (withLog)
        std::ofstream("plexor.log").close();
    return dir;
}

// Runs a server, a service and a client that logs in with a password and sends data.
void exercise(Lib &lib)
{
    std::mt19937 rng{unsigned(getpid())};
    int32_t server = 0;
    int port = 0;
    for (int i = 0; i < 100 && !server; ++i) {
        port = 20000 + int(rng() % 12000);
        server = lib.srvDo(0, IPN_OP_CREATE, port);
        if (server && !lib.srvDo(server, IPN_OP_RUN, 0)) {
            lib.srvDo(server, IPN_OP_CLOSE, 0);
            server = 0;
        }
    }
    ASSERT_NE(server, 0);
    stIpnCreate svc{};
    svc.kind = 1;
    svc.options = 0;
    svc.mask = 0x70;
    svc.name = "logsvc";
    svc.maximum = 5;
    int32_t s = lib.srvcDo(0, IPN_OP_CREATE, &svc);
    ASSERT_NE(s, 0);
    lib.srvcDo(s, IPN_OP_RUN, nullptr);
    stIpnCreate cli{};
    cli.kind = 1;
    cli.name = "logcli";
    int32_t c = lib.cliDo(0, IPN_OP_CREATE, &cli);
    ASSERT_NE(c, 0);
    std::string target = "tcp://ivan:topsecret@127.0.0.1:" + std::to_string(port) + "/logsvc";
    ASSERT_EQ(lib.cliDo(c, IPN_OP_TARGET, const_cast<char *>(target.c_str())), 1);
    stIpnSendAll send{int32_t(sizeof(stIpnSendAll)), nullptr, 4, "DATA"};
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int32_t seq = 0;
    while (!seq && std::chrono::steady_clock::now() < end) {
        seq = lib.cliDo(c, IPN_OP_SEND, &send);
        if (!seq)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(seq, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(lib.cliDo(c, IPN_OP_CLOSE, nullptr), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

} // namespace

TEST(Log, WrittenWhenTheFileExists)
{
    ASSERT_FALSE(enterFreshDirectory(true).empty());
    Lib lib;
    ASSERT_TRUE(lib.load()) << dlerror();
    exercise(lib);
    EXPECT_EQ(lib.ipnDo(IPN_OP_CLOSE), 1);

    std::ifstream in("plexor.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    ASSERT_FALSE(text.empty());

    std::vector<std::string> lines;
    std::istringstream ls(text);
    for (std::string l; std::getline(ls, l);)
        lines.push_back(l);
    std::regex trace(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}\.\d{4} [0-9A-F]{12} \S.*\r$)");
    EXPECT_TRUE(std::regex_match(lines.front(), trace)) << lines.front();
    EXPECT_NE(lines.front().find(" СТАРТ\r"), std::string::npos);
    EXPECT_NE(lines.back().find(" СТОП\r"), std::string::npos);
    for (const char *expected :
         {"ServerCreate порт", "OK ServerCreate srv#1", "Старт server_thread srv#1", "ServiceCreate 'logsvc'",
          "OK ServiceCreate sid#1", "SrvHandShake cmd_HELLO", "SrvHandShake cmd_PASSWORD", "SrvHandShake success",
          "CliHandShake success", "ServiceConnect 'logsvc'<-'logcli'", "CClientSend cli#",
          "ServiceTreatPkt sid#1 'logsvc'<-'logcli' тип 5", "Распечатка 16 байт", "CClientDestroyInThread"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    // The data packet as a dump row.
    EXPECT_NE(text.find("0000  05 00 00 00 01 00 00 00 04 00 00 00 44 41 54 41  ............DATA\r\n"),
              std::string::npos);
    // The password never appears; its place holds ***.
    EXPECT_EQ(text.find("topsecret"), std::string::npos);
    EXPECT_NE(text.find("ivan:***"), std::string::npos);
    for (const std::string &l : lines)
        if (!l.empty() && l[0] != '0' && std::isdigit(static_cast<unsigned char>(l[0]))) {
            EXPECT_TRUE(std::regex_match(l, trace)) << l;
        }
    unlink("plexor.log");
    rmdir(get_current_dir_name());
}

TEST(Log, NothingWrittenWithoutTheFile)
{
    ASSERT_FALSE(enterFreshDirectory(false).empty());
    Lib lib;
    ASSERT_TRUE(lib.load()) << dlerror();
    exercise(lib);
    EXPECT_EQ(lib.ipnDo(IPN_OP_CLOSE), 1);
    EXPECT_NE(access("plexor.log", F_OK), 0);
    rmdir(get_current_dir_name());
}
