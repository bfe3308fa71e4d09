/*
 * An independent peer for the plexor tests: plain C over POSIX sockets, written from
 * the protocol description alone. It includes nothing of the library and does not
 * link it; the tests use it to talk to the library over real TCP on 127.0.0.1.
 */
#ifndef PLEXOR_TEST_PEER_H
#define PLEXOR_TEST_PEER_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Connects to 127.0.0.1:port; the socket, or -1. */
int peer_connect(uint16_t port, int timeout_ms);
/* Listens on 127.0.0.1 on a port the system picks; returns the socket, *port is set. */
int peer_listen(uint16_t *port);
/* Accepts one connection within the time; the socket, or -1. */
int peer_accept(int listener, int timeout_ms);
void peer_close(int fd);

int peer_write(int fd, const void *data, size_t size);     /* 0 or -1 */
int peer_write_line(int fd, const char *text);             /* text + CR LF */
/* Reads up to and including LF (or cap-1 bytes). Keeps the bytes as received
   (CR LF included) and terminates them; returns the count, -1 on failure. */
int peer_read_line(int fd, char *buf, size_t cap, int timeout_ms);
int peer_read_exact(int fd, void *buf, size_t size, int timeout_ms); /* 0 or -1 */
/* 1 when the peer closed (or reset) within the time, discarding what arrives; else 0. */
int peer_wait_closed(int fd, int timeout_ms);
/* 1 when nothing at all arrives within the time (connection still open). */
int peer_quiet(int fd, int timeout_ms);

/* Packets, little-endian, built byte by byte. */
size_t peer_data_packet(uint8_t *out, uint16_t id, int32_t seq, const void *payload, int32_t length);
void peer_ack_packet(uint8_t out[12], uint16_t id, int32_t counter, int32_t value);
void peer_info_packet(uint8_t out[8], uint16_t id, uint8_t kind, uint8_t code, uint16_t value);

typedef struct peer_packet {
    uint8_t type;
    uint8_t zero;
    uint16_t id;
    int32_t a;      /* data: sequence; ack: counter */
    int32_t b;      /* data: length; ack: value */
    uint8_t kind, code;
    uint16_t value; /* info packets */
    uint8_t head[12];
    size_t head_size;
    uint8_t *payload; /* data packets: malloc'd */
    size_t length;
} peer_packet;

/* Reads one packet; 0, or -1 on failure or an unknown type. */
int peer_read_packet(int fd, peer_packet *p, int timeout_ms);
void peer_packet_free(peer_packet *p);

/* The client's text phase: reads the banner, sends "hello NAME" and "connect SERVICE",
   returns the reply code (-1 on failure); the reply line goes into reply. */
int peer_client_handshake(int fd, const char *name, const char *service, char *reply, size_t cap,
                          int timeout_ms);

#ifdef __cplusplus
}
#endif

#endif
