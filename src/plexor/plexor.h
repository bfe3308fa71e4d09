/*
 * plexor: short binary messages over TCP between servers, named services and clients.
 *
 * Plain C interface of libplexor.so. Every function returns a 32-bit signed value;
 * 0 means failure unless said otherwise. Objects are known by their number, the
 * position in their table plus 1: servers 1..10, services 1..20, client slots 1..50.
 * Unknown operation codes return 0. Every wait inside the library has a time limit.
 *
 * Records passed by pointer start with a size field that must equal sizeof the
 * record as declared here (the layouts are the natural ones of this platform).
 */
#ifndef PLEXOR_H
#define PLEXOR_H

#include <stdint.h>

#if defined(PLEXOR_BUILDING)
#  define PLEXOR_API __attribute__((visibility("default")))
#else
#  define PLEXOR_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- option bits (stIpnCreate.options) ---- */
#define IPN_OPT_WAITACK  0x001u /* client: each send waits for the peer's acknowledgement */
#define IPN_OPT_APPACK   0x002u /* services: a data delivery waits (300 s at most) for the
                                   application's acknowledgement, operation 15 */
#define IPN_OPT_ACKFIRST 0x004u /* acknowledge each data packet with 1 before handling it */
#define IPN_OPT_RESULT   0x008u /* result of a delivery is the notification's result field */
#define IPN_OPT_NOLOCK   0x010u /* service: deliveries may overlap; client: acks do not wake the sender */
#define IPN_OPT_RAWSEND  0x020u /* client: a send does not wait for an acknowledgement */
#define IPN_OPT_AUTO     0x040u /* client: take part in option negotiation */
#define IPN_OPT_CALLBACK 0x080u /* deliver by calling the callback */
#define IPN_OPT_EVENT    0x100u /* deliver by signalling the data event: an eventfd (blocking,
                                   close-on-exec) that operation 7 returns; read it to reset */
#define IPN_OPT_MESSAGE  0x200u /* deliver through the registered message procedure */
#define IPN_OPT_SPARE    0x800u /* set and cleared by operations 4 and 5 only */

/* ---- notification codes; mask bits of stIpnCreate.mask ---- */
#define IPN_EV_CREATE     2
#define IPN_EV_DESTROY    4
#define IPN_EV_CONNECT    16
#define IPN_EV_DISCONNECT 32
#define IPN_EV_DATA       64   /* always delivered */
#define IPN_EV_INFO       256
#define IPN_EV_ACK        512

/* ---- operation codes ---- */
#define IPN_OP_RUN        1
#define IPN_OP_STOP       2   /* servers: stop accepting; services: pause */
#define IPN_OP_CLOSE      3   /* IPNdo: stop the library (closes the log); objects: close/destroy */
#define IPN_OP_SPARE_SET  4
#define IPN_OP_SPARE_CLR  5
#define IPN_OP_CREATE     6   /* IPNdo: start the library */
#define IPN_OP_EVENT      7   /* the object's data event (eventfd), 0 without IPN_OPT_EVENT */
#define IPN_OP_TARGET     8   /* client: point at "[scheme://][user[:password]@]host[:port][/service[?query]]" */
#define IPN_OP_DISCONNECT 9
#define IPN_OP_SEND       10
#define IPN_OP_QUERY      14
#define IPN_OP_ACK        15
#define IPN_OP_DEFAULT    16  /* IPNdo: make sure the default server (port 21300) exists and runs */
#define IPN_OP_BROADCAST  18
#define IPN_OP_OWNER      19
#define IPN_OP_REDIR_ON   20  /* IPNdo: create the "redirector" service */
#define IPN_OP_REDIR_OFF  21  /* IPNdo: destroy it */

/* ---- query types (operation 14) ---- */
#define IPN_Q_LOCALNAME   1
#define IPN_Q_REMOTENAME  2
#define IPN_Q_LOCALADDR   3
#define IPN_Q_REMOTEADDR  4
#define IPN_Q_CONTEXT     5   /* the buffer must hold a pointer: bufferSize >= sizeof(void *),
                                 8 bytes on 64-bit Linux; a smaller buffer returns 0 */
#define IPN_Q_COPYDATA    6
#define IPN_Q_OWNER       9
#define IPN_Q_LOCALPORT   10
#define IPN_Q_REMOTEPORT  11

/* ---- service states ---- */
#define IPN_SRVC_FREE      0
#define IPN_SRVC_CREATING  1
#define IPN_SRVC_CREATED   2
#define IPN_SRVC_RUNNING   3
#define IPN_SRVC_PAUSED    4
#define IPN_SRVC_DYING     5

#define IPN_DEFAULT_PORT   21300
#define IPN_MAX_PAYLOAD    1051392  /* largest payload a send accepts */
#define IPN_MAX_RECEIVED   1050356  /* largest payload a receiver accepts */

typedef struct stIpnNotify stIpnNotify;

/* Callback of IPN_OPT_CALLBACK; runs on the library's delivering thread. */
typedef int32_t (*IpnCallback)(stIpnNotify *notify);

/*
 * Message procedure of IPN_OPT_MESSAGE and of the simple interface. A "window" is an
 * opaque pointer that the application chose; the procedure is called synchronously on
 * the delivering thread with that window, the object's message number and two
 * parameters: for IPN_OPT_MESSAGE the address of the stIpnNotify and 0; for the
 * simple interface the count of received messages and the address of the frame's
 * 16-bit length or value. Its return value is ignored.
 */
typedef intptr_t (*IpnMessageProc)(void *window, uint32_t message, uintptr_t first, intptr_t second);

/* Notification record: built on the delivering thread, valid until the delivery returns. */
struct stIpnNotify {
    int32_t event;          /* IPN_EV_... */
    int32_t number;         /* number of the service or client slot */
    const char *remoteName; /* remote party's name */
    int32_t value;          /* DATA: payload length; INFO, ACK: 4; otherwise 0 */
    const void *data;       /* DATA: payload; INFO: kind, code, value (LE16); ACK: the LE32 value */
    const void *packet;     /* the whole received packet, header included, or null */
    void *context;          /* connection context: for queries and for addressing a client */
    int32_t result;         /* starts at 0; written by the application or by operation 15 */
};

/* Creation record of operation 6 (services and client slots). */
typedef struct stIpnCreate {
    int32_t kind;           /* non-zero; its low byte is stored */
    uint32_t options;       /* IPN_OPT_... */
    uint32_t mask;          /* notifications wanted */
    IpnCallback callback;   /* with IPN_OPT_CALLBACK */
    void *window;           /* with IPN_OPT_MESSAGE */
    uint32_t message;       /* with IPN_OPT_MESSAGE */
    const char *name;       /* at most 60 characters kept; null: the object's number */
    int32_t maximum;        /* services: maximum connected clients, brought into 0..50 */
} stIpnCreate;

/* Send record of IPNsrvcdo 10: one data packet to the client whose context is given. */
typedef struct stIpnSend {
    int32_t size;           /* sizeof(stIpnSend) */
    void *context;
    const void *data;
    int32_t length;         /* 1 .. IPN_MAX_PAYLOAD */
} stIpnSend;

/* Send record of IPNsrvcdo 18 (to all clients) and IPNcclido 10. Same size as stIpnSend. */
typedef struct stIpnSendAll {
    int32_t size;           /* sizeof(stIpnSendAll) */
    void *reserved;         /* ignored */
    int32_t length;         /* 1 .. IPN_MAX_PAYLOAD */
    const void *data;
} stIpnSendAll;

/* Query record of operation 14. */
typedef struct stIpnQuery {
    int32_t size;           /* sizeof(stIpnQuery) */
    stIpnNotify *notify;
    int32_t type;           /* IPN_Q_... */
    void *buffer;
    int32_t bufferSize;
} stIpnQuery;

/* Buffer of query IPN_Q_COPYDATA. */
typedef struct stIpnCopy {
    int32_t size;           /* sizeof(stIpnCopy) */
    int32_t capacity;       /* bytes the destination holds */
    int32_t copied;         /* written back */
    void *destination;
} stIpnCopy;

/* Acknowledgement record of IPNsrvcdo 15. */
typedef struct stIpnAck {
    int32_t size;           /* sizeof(stIpnAck) */
    stIpnNotify *notify;
    int32_t value;
} stIpnAck;

/* Statistics of the simple interface. */
typedef struct stIpnStat {
    int32_t received;       /* messages received */
    int32_t bytesReceived;
    int32_t sent;           /* messages sent (counted before the send) */
    int32_t bytesSent;
    int32_t reserved1;
    int32_t connections;    /* IPN_EV_CONNECT seen */
    int32_t reserved2;
    int32_t lastResult;     /* result of the last initialisation, send or close */
} stIpnStat;

/* ---- the four operation functions ---- */
PLEXOR_API int32_t IPNdo(int32_t operation);
PLEXOR_API int32_t IPNsrvdo(int32_t server, int32_t operation, int32_t port);
PLEXOR_API int32_t IPNsrvcdo(int32_t service, int32_t operation, void *record);
PLEXOR_API int32_t IPNcclido(int32_t client, int32_t operation, void *record);

/* Registers the message procedure (null removes it); returns the previous one. */
PLEXOR_API IpnMessageProc IPNsetmsgproc(IpnMessageProc proc);

/* ---- simple interface: one service "qv_ipdll_service" and one client slot ---- */
PLEXOR_API int32_t SrvInit(void *window, uint32_t message, int32_t reserved, int32_t maximum);
PLEXOR_API int32_t SrvSendBuf(const void *data, int32_t length);
PLEXOR_API int32_t SrvSend(const void *data, int32_t length);
PLEXOR_API int32_t SrvSendCOM(int32_t command);
PLEXOR_API int32_t SrvClose(void);
PLEXOR_API int32_t SrvGetStat(stIpnStat *stat);
PLEXOR_API int32_t SrvSetDebug(int32_t ignored);

PLEXOR_API int32_t CliInit(void *window, uint32_t message, const char *server, int32_t reserved);
PLEXOR_API int32_t CliSendBuf(const void *data, int32_t length);
PLEXOR_API int32_t CliSend(const void *data, int32_t length);
PLEXOR_API int32_t CliSendUPD(int32_t value);
PLEXOR_API int32_t CliClose(void);
PLEXOR_API int32_t CliGetStat(stIpnStat *stat);
PLEXOR_API int32_t CliSetDebug(int32_t ignored);

#ifdef __cplusplus
}
#endif

#endif /* PLEXOR_H */
