/*
 * plexor.h compiled as C (C11, no extensions, warnings as errors): the records have the
 * layout the library was built with, and a C program can create a server, a service
 * and a client slot, send a message from one to the other, query the notification and
 * take everything down again. Exit code 0 when every check held.
 */
#define _POSIX_C_SOURCE 200809L

#include "plexor.h"

#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

/* The same places as the library asserts on its side (LP64). */
_Static_assert(sizeof(void *) == 8, "built for LP64");
/* Each assert pins field offsets and the total size of one record. A header change that moves a
   field then fails the build, rather than passing misplaced fields across the C boundary at run
   time. */
_Static_assert(offsetof(stIpnNotify, remoteName) == 8 && offsetof(stIpnNotify, value) == 16 &&
                   offsetof(stIpnNotify, data) == 24 && offsetof(stIpnNotify, packet) == 32 &&
                   offsetof(stIpnNotify, context) == 40 && offsetof(stIpnNotify, result) == 48 &&
                   sizeof(stIpnNotify) == 56,
               "stIpnNotify");
_Static_assert(offsetof(stIpnCreate, callback) == 16 && offsetof(stIpnCreate, window) == 24 &&
                   offsetof(stIpnCreate, message) == 32 && offsetof(stIpnCreate, name) == 40 &&
                   offsetof(stIpnCreate, maximum) == 48 && sizeof(stIpnCreate) == 56,
               "stIpnCreate");
_Static_assert(offsetof(stIpnSend, context) == 8 && offsetof(stIpnSend, data) == 16 &&
                   offsetof(stIpnSend, length) == 24 && sizeof(stIpnSend) == 32,
               "stIpnSend");
/* stIpnSendAll matches stIpnSend in size but swaps the order: length sits at 16 and data at 24,
   while stIpnSend has data at 16 and length at 24. */
_Static_assert(offsetof(stIpnSendAll, length) == 16 && offsetof(stIpnSendAll, data) == 24 &&
                   sizeof(stIpnSendAll) == sizeof(stIpnSend),
               "stIpnSendAll");
_Static_assert(offsetof(stIpnQuery, notify) == 8 && offsetof(stIpnQuery, type) == 16 &&
                   offsetof(stIpnQuery, buffer) == 24 && offsetof(stIpnQuery, bufferSize) == 32 &&
                   sizeof(stIpnQuery) == 40,
               "stIpnQuery");
_Static_assert(offsetof(stIpnCopy, copied) == 8 && offsetof(stIpnCopy, destination) == 16 &&
                   sizeof(stIpnCopy) == 24,
               "stIpnCopy");
_Static_assert(offsetof(stIpnAck, notify) == 8 && offsetof(stIpnAck, value) == 16 && sizeof(stIpnAck) == 24,
               "stIpnAck");
_Static_assert(offsetof(stIpnStat, lastResult) == 28 && sizeof(stIpnStat) == 32, "stIpnStat");

/* Incremented by each failed CHECK. A non-zero value makes main print the count and exit with 1. */
static int failures;

/* A failed check is reported with its line and source text, and the run goes on. The do-while(0)
   lets the macro stand as one statement after an if. */
#define CHECK(cond)                                                                \
    do {                                                                           \
        if (!(cond)) {                                                             \
            fprintf(stderr, "check failed at line %d: %s\n", __LINE__, #cond);     \
            ++failures;                                                            \
        }                                                                          \
    } while (0)

/* The callbacks raise these counters and main polls them through waitFor, so they must be atomic. */
static atomic_int serviceConnects, clientConnects, dataSeen;
static atomic_int service;
/* These are filled in the callback before dataSeen is raised. Main reads them only after waitFor
   sees that atomic increment, which orders the earlier writes before the reads. */
static char received[64], remote[64];
static void *context;
/* A value of -1 means the matching query has not run yet. */
static int32_t contextAnswer = -1, remoteAnswer = -1;

static int32_t onService(stIpnNotify *n)
{
    if (n->event == IPN_EV_CONNECT)
        atomic_fetch_add(&serviceConnects, 1);
    /* On data events value is the payload length. Keeping it under sizeof received leaves at least
       one byte of the zero-initialised static buffer as a terminator, so the later strcmp works. */
    if (n->event == IPN_EV_DATA && n->value > 0 && n->value < (int32_t)sizeof received) {
        memcpy(received, n->data, (size_t)n->value);
        /* The query fills remote with the peer's name. The fields are size, notification, query
           type, buffer and buffer size. */
        stIpnQuery q = {(int32_t)sizeof(stIpnQuery), n, IPN_Q_REMOTENAME, remote, (int32_t)sizeof remote};
        remoteAnswer = IPNsrvcdo(atomic_load(&service), IPN_OP_QUERY, &q);
        void *ctx = NULL;
        stIpnQuery c = {(int32_t)sizeof(stIpnQuery), n, IPN_Q_CONTEXT, &ctx, (int32_t)sizeof ctx};
        contextAnswer = IPNsrvcdo(atomic_load(&service), IPN_OP_QUERY, &c);
        /* The context is kept only if the queried pointer equals the one in the notification. So
           the check after sending proves both routes agree and are non-null. */
        context = ctx == n->context ? ctx : NULL;
        atomic_fetch_add(&dataSeen, 1);
    }
    return 1;
}

static int32_t onClient(stIpnNotify *n)
{
    if (n->event == IPN_EV_CONNECT)
        atomic_fetch_add(&clientConnects, 1);
    return 1;
}

/* Waits at most ten seconds for *flag to become non-zero. */
static int waitFor(atomic_int *flag)
{
    /* A 10 ms step taken 1000 times gives about ten seconds. The load after the loop catches a
       flag set during the last sleep. */
    struct timespec step = {0, 10 * 1000 * 1000};
    for (int i = 0; i < 1000; ++i) {
        if (atomic_load(flag))
            return 1;
        nanosleep(&step, NULL);
    }
    return atomic_load(flag) != 0;
}

int main(void)
{
    CHECK(IPNdo(IPN_OP_CREATE) == 1);
    CHECK(SrvGetStat(NULL) == -1);
    CHECK(CliGetStat(NULL) == -1);
    CHECK(SrvSetDebug(7) == 0);

    int32_t server = 0;
    int port = 0;
    /* Up to 200 ports in 20000..31999 are tried, spread by process id, until a create returns a
       handle. For pid 1000: i=0 gives 13000 % 12000 = 1000, so port 21000; i=1 gives 13541 % 12000
       = 1541, so port 21541. */
    for (int i = 0; i < 200 && !server; ++i) {
        port = 20000 + (int)(((unsigned)getpid() * 13u + (unsigned)i * 541u) % 12000u);
        server = IPNsrvdo(0, IPN_OP_CREATE, port);
    }
    CHECK(server != 0);
    CHECK(IPNsrvdo(server, IPN_OP_RUN, 0) == 1);

    stIpnCreate rec;
    /* Zeroing first leaves every field not set below at 0. */
    memset(&rec, 0, sizeof rec);
    rec.kind = 1;
    rec.options = IPN_OPT_CALLBACK;
    rec.mask = IPN_EV_CONNECT | IPN_EV_DISCONNECT;
    rec.callback = onService;
    rec.name = "c_service";
    rec.maximum = 5;
    /* The handle is stored before the service runs, so onService reads a valid value when it
       queries. */
    atomic_store(&service, IPNsrvcdo(0, IPN_OP_CREATE, &rec));
    CHECK(atomic_load(&service) != 0);
    CHECK(IPNsrvcdo(atomic_load(&service), IPN_OP_RUN, NULL) == 1);

    /* The same record is reused: kind, options, mask and maximum carry over, and only the callback
       and name change. */
    rec.callback = onClient;
    rec.name = "c_client";
    int32_t client = IPNcclido(0, IPN_OP_CREATE, &rec);
    CHECK(client != 0);
    char target[64];
    /* The target has the form host:port/service, naming the service created above. */
    snprintf(target, sizeof target, "127.0.0.1:%d/c_service", port);
    CHECK(IPNcclido(client, IPN_OP_TARGET, target) == 1);
    CHECK(waitFor(&clientConnects));
    CHECK(waitFor(&serviceConnects));

    const char text[] = "hello from C";
    /* The length excludes the terminator, so 12 bytes travel. The static buffer supplies the zero
       that strcmp needs. */
    stIpnSendAll send = {(int32_t)sizeof(stIpnSendAll), NULL, (int32_t)strlen(text), text};
    CHECK(IPNcclido(client, IPN_OP_SEND, &send) == 1); /* the first sequence number */
    CHECK(waitFor(&dataSeen));
    CHECK(strcmp(received, text) == 0);
    CHECK(remoteAnswer == 1 && strcmp(remote, "c_client") == 0);
    CHECK(contextAnswer == 1 && context != NULL);

    /* Teardown runs in reverse order of creation: client, service, server, then the library. */
    CHECK(IPNcclido(client, IPN_OP_CLOSE, NULL) == 1);
    CHECK(IPNsrvcdo(atomic_load(&service), IPN_OP_CLOSE, NULL) == 1);
    CHECK(IPNsrvdo(server, IPN_OP_CLOSE, 0) == 1);
    CHECK(IPNdo(IPN_OP_CLOSE) == 1);

    if (failures)
        fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
