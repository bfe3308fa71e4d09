/*
 * Implements the test peer over loopback TCP: connect, listen and accept helpers, whole-buffer
 * writes, line and exact-size reads, and builders plus a reader for three little-endian packet
 * kinds. _GNU_SOURCE exposes accept4. Each read computes one absolute deadline at entry and waits
 * in wait_fd before every recv, so the timeout covers the whole call rather than each partial
 * read. peer_read_packet reads a two-byte head, picks the rest of the header by type, then reads
 * any data payload into malloc'd memory that peer_packet_free releases. peer_client_handshake
 * chains the line helpers for the text phase.
 */
#define _GNU_SOURCE
#include "peer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

/* Uses the monotonic clock so wall-clock changes cannot move deadlines. For example, 3 s and
   250,000,000 ns give 3250 ms. */
static long long now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

/* Returns 1 when poll reports the fd ready, including hang-up or error, which the following recv
   then surfaces. It returns 0 on timeout or on a poll failure other than EINTR. EINTR retries with
   the time left recomputed. Once the deadline has passed, left is clamped to 0, so a last
   non-blocking check still happens. */
static int wait_fd(int fd, short events, long long deadline)
{
    for (;;) {
        long long left = deadline - now_ms();
        if (left < 0)
            left = 0;
        struct pollfd p = {fd, events, 0};
        int r = poll(&p, 1, (int)left);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0 ? 1 : 0;
    }
}

int peer_connect(uint16_t port, int timeout_ms)
{
    /* The socket is non-blocking only so the connect can be bounded by timeout_ms. Blocking mode
       is restored once the connect completes. */
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int r = connect(fd, (struct sockaddr *)&a, sizeof a);
    if (r < 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    if (r < 0) {
        if (!wait_fd(fd, POLLOUT, now_ms() + timeout_ms)) {
            close(fd);
            return -1;
        }
        int err = 0;
        socklen_t len = sizeof err;
        /* Writability only means the asynchronous connect finished. SO_ERROR tells whether it
           succeeded, for example a refused port shows up here. */
        getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err) {
            close(fd);
            return -1;
        }
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    int one = 1;
    /* TCP_NODELAY sends small packets at once instead of holding them back to merge with later
       writes. */
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

int peer_listen(uint16_t *port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_in a;
    memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    /* The port left at 0 by the memset lets the system choose one. getsockname then reads the
       chosen port back into *port. */
    if (bind(fd, (struct sockaddr *)&a, sizeof a) < 0 || listen(fd, 16) < 0) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof a;
    getsockname(fd, (struct sockaddr *)&a, &len);
    *port = ntohs(a.sin_port);
    return fd;
}

int peer_accept(int listener, int timeout_ms)
{
    if (!wait_fd(listener, POLLIN, now_ms() + timeout_ms))
        return -1;
    int fd = accept4(listener, NULL, NULL, SOCK_CLOEXEC);
    if (fd >= 0) {
        int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

void peer_close(int fd)
{
    if (fd >= 0)
        close(fd);
}

int peer_write(int fd, const void *data, size_t size)
{
    const char *p = (const char *)data;
    while (size > 0) {
        /* MSG_NOSIGNAL makes a write to a closed peer return -1 instead of raising SIGPIPE. The
           loop resends after partial sends, and a return of 0 is treated as failure. */
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        p += n;
        size -= (size_t)n;
    }
    return 0;
}

int peer_write_line(int fd, const char *text)
{
    size_t n = strlen(text);
    /* Builds the text and CR LF in one buffer so they leave in a single peer_write call. */
    char *buf = (char *)malloc(n + 2);
    if (!buf)
        return -1;
    memcpy(buf, text, n);
    buf[n] = '\r';
    buf[n + 1] = '\n';
    int r = peer_write(fd, buf, n + 2);
    free(buf);
    return r;
}

int peer_read_line(int fd, char *buf, size_t cap, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    size_t n = 0;
    /* `n + 1 < cap` keeps room for the terminator: with cap 4, at most 3 bytes are read, and
       without an LF the call returns 3. Reading one byte per recv never takes bytes past the LF,
       so binary packets that follow stay in the socket for peer_read_packet. */
    while (n + 1 < cap) {
        if (!wait_fd(fd, POLLIN, deadline))
            return -1;
        char c;
        ssize_t r = recv(fd, &c, 1, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        buf[n++] = c;
        if (c == '\n')
            break;
    }
    buf[n] = 0;
    return (int)n;
}

int peer_read_exact(int fd, void *buf, size_t size, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    char *p = (char *)buf;
    while (size > 0) {
        if (!wait_fd(fd, POLLIN, deadline))
            return -1;
        ssize_t r = recv(fd, p, size, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return -1;
        p += r;
        size -= (size_t)r;
    }
    return 0;
}

/* Incoming data is discarded and does not end the wait. Only EOF or a recv error returns 1, and
   reaching the deadline returns 0. */
int peer_wait_closed(int fd, int timeout_ms)
{
    long long deadline = now_ms() + timeout_ms;
    char sink[4096];
    for (;;) {
        if (!wait_fd(fd, POLLIN, deadline))
            return 0;
        ssize_t r = recv(fd, sink, sizeof sink, 0);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return 1;
    }
}

/* Any readiness counts as not quiet, whether data, EOF or an error. */
int peer_quiet(int fd, int timeout_ms)
{
    return wait_fd(fd, POLLIN, now_ms() + timeout_ms) ? 0 : 1;
}

/* Little-endian: put16(p, 0x0107) stores 07 then 01, and get16 reverses it. */
static void put16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)(v & 0xff);
    p[1] = (uint8_t)(v >> 8);
}

static void put32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)(v & 0xff);
    p[1] = (uint8_t)((v >> 8) & 0xff);
    p[2] = (uint8_t)((v >> 16) & 0xff);
    p[3] = (uint8_t)(v >> 24);
}

static uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] | (p[1] << 8)); }

static uint32_t get32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

/* out must hold 12 + length bytes. The layout is type 5, a zero byte, the id, the sequence and the
   length. A non-positive length writes only the header, although the length field still carries
   that value. For example, length 23 gives 35 bytes. */
size_t peer_data_packet(uint8_t *out, uint16_t id, int32_t seq, const void *payload, int32_t length)
{
    out[0] = 5;
    out[1] = 0;
    put16(out + 2, id);
    put32(out + 4, (uint32_t)seq);
    put32(out + 8, (uint32_t)length);
    if (length > 0 && payload)
        memcpy(out + 12, payload, (size_t)length);
    return 12 + (length > 0 ? (size_t)length : 0);
}

void peer_ack_packet(uint8_t out[12], uint16_t id, int32_t counter, int32_t value)
{
    out[0] = 6;
    out[1] = 0;
    put16(out + 2, id);
    put32(out + 4, (uint32_t)counter);
    put32(out + 8, (uint32_t)value);
}

void peer_info_packet(uint8_t out[8], uint16_t id, uint8_t kind, uint8_t code, uint16_t value)
{
    out[0] = 7;
    out[1] = 0;
    put16(out + 2, id);
    out[4] = kind;
    out[5] = code;
    put16(out + 6, value);
}

int peer_read_packet(int fd, peer_packet *p, int timeout_ms)
{
    /* Zeroing leaves payload NULL, so peer_packet_free can be called after any return. */
    memset(p, 0, sizeof *p);
    if (peer_read_exact(fd, p->head, 2, timeout_ms) < 0)
        return -1;
    p->type = p->head[0];
    p->zero = p->head[1];
    size_t rest;
    /* Types 5 and 6 have 12-byte headers and type 7 has an 8-byte one; for type 7, rest is 6 and
       head_size is 8. Any other type returns -1 without reading further. */
    if (p->type == 5 || p->type == 6)
        rest = 10;
    else if (p->type == 7)
        rest = 6;
    else
        return -1;
    if (peer_read_exact(fd, p->head + 2, rest, timeout_ms) < 0)
        return -1;
    p->head_size = 2 + rest;
    p->id = get16(p->head + 2);
    if (p->type == 7) {
        p->kind = p->head[4];
        p->code = p->head[5];
        p->value = get16(p->head + 6);
        return 0;
    }
    p->a = (int32_t)get32(p->head + 4);
    p->b = (int32_t)get32(p->head + 8);
    /* Only a data packet with a positive length field carries a payload; an ack's b is a plain
       value. On failure the partial payload is freed and the pointer reset to NULL. */
    if (p->type == 5 && p->b > 0) {
        p->length = (size_t)p->b;
        p->payload = (uint8_t *)malloc(p->length);
        if (!p->payload || peer_read_exact(fd, p->payload, p->length, timeout_ms) < 0) {
            free(p->payload);
            p->payload = NULL;
            return -1;
        }
    }
    return 0;
}

void peer_packet_free(peer_packet *p)
{
    free(p->payload);
    p->payload = NULL;
}

int peer_client_handshake(int fd, const char *name, const char *service, char *reply, size_t cap,
                          int timeout_ms)
{
    char line[512];
    /* Lines are skipped until the empty line that ends the banner. */
    for (;;) {
        if (peer_read_line(fd, line, sizeof line, timeout_ms) < 0)
            return -1;
        if (line[0] == '\r' || line[0] == '\n')
            break;
    }
    char cmd[300];
    snprintf(cmd, sizeof cmd, "hello %s", name);
    /* The reply to "hello" is read so the next read gets the connect reply, but its content is not
       checked. */
    if (peer_write_line(fd, cmd) < 0 || peer_read_line(fd, line, sizeof line, timeout_ms) < 0)
        return -1;
    snprintf(cmd, sizeof cmd, "connect %s", service);
    if (peer_write_line(fd, cmd) < 0 || peer_read_line(fd, line, sizeof line, timeout_ms) < 0)
        return -1;
    /* reply receives the connect reply as received, CR LF included, truncated to cap-1 bytes. */
    if (reply && cap) {
        strncpy(reply, line, cap - 1);
        reply[cap - 1] = 0;
    }
    int code = -1;
    /* "%4d" takes at most four digits, so "0200 ..." gives 200. A line without a leading number
       returns -1. */
    if (sscanf(line, "%4d", &code) != 1)
        return -1;
    return code;
}
