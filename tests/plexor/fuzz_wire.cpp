// libFuzzer target: the line reader with the server's handshake steps, the reply parser,
// target parsing and the packet decoder, all fed from the same bytes.

#include "wire.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Serves the fuzz input through both reader interfaces from one cursor `at`. getByte returns -1
// once the bytes run out, and readLine takes that as the end of input.
struct Bytes : plexor::ByteSource, plexor::ExactReader {
    Bytes(const uint8_t *d, size_t n) : data(d), size(n) {}
    int getByte() override { return at < size ? data[at++] : -1; }
    bool readExact(void *dst, size_t n) override
    {
        // Written as `size - at < n` rather than `at + n > size`, so a huge n cannot wrap around;
        // `at` never passes `size`, so the subtraction cannot underflow. A short read copies
        // nothing and leaves `at` where it was.
        if (size - at < n)
            return false;
        std::memcpy(dst, data + at, n);
        at += n;
        return true;
    }
    const uint8_t *data;
    size_t size;
    size_t at = 0;
};

// Aborting turns any broken invariant into a crash that libFuzzer records, together with the input
// that caused it.
void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace plexor;
    if (size == 0)
        return 0;
    // Only the low bit of the first byte picks the phase: 0x01 runs the text phase and 0x02 the
    // binary one. The remaining bytes are the stream.
    const uint8_t mode = data[0];
    Bytes in(data + 1, size - 1);

    if (mode & 1) {
        // Text phase: lines until the handshake ends or the input runs dry.
        ServerHandshake st;
        std::string line;
        // The cap of 1000 lines bounds each run. readLine stops at the end of input, so an input
        // that never finishes the handshake still ends the loop.
        for (int i = 0; i < 1000 && readLine(in, kCommandLineMax, line); ++i) {
            check(line.size() <= kCommandLineMax);
            HandshakeAction a = handshakeStep(st, line);
            check(st.client.size() <= kNameMax && st.service.size() <= kNameMax);
            check(st.user.size() <= kUserMax && st.password.size() <= kUserMax);
            // The action's text may exceed the line limit by at most 64 bytes.
            check(a.text.size() <= kCommandLineMax + 64);
            parseReplyCode(line);
            Target t;
            if (parseTarget(line, t)) {
                check(t.port > 0 && t.port <= 65535);
                check(t.service.size() <= kNameMax && t.user.size() <= kUserMax);
            }
            if (a.next != HandshakeStep::Continue)
                break;
        }
        check(st.budget >= 0 && st.refused >= 0);
    } else {
        // Binary phase: packets until one is refused.
        PacketDecoder dec;
        Packet p;
        for (int i = 0; i < 1000; ++i) {
            DecodeResult r = dec.read(in, p);
            if (r != DecodeResult::Ok)
                break;
            check(p.type == kPacketData || p.type == kPacketAck || p.type == kPacketInfo);
            check(p.payloadSize <= kMaxRecvPayload);
            // The payload must lie wholly inside the packet's own bytes. For data packets, value
            // must also equal the payload size: a value of 10 means exactly 10 payload bytes.
            check(p.payload >= p.bytes && p.payload + p.payloadSize <= p.bytes + p.size);
            check(dec.capacity() <= kRecvBufferMax);
            if (p.type == kPacketData)
                check(p.value > 0 && size_t(p.value) == p.payloadSize);
            // Runs on every accepted packet of any type, and its result is ignored; only a crash
            // or an abort counts here.
            negotiateOptions(p.infoValue, uint32_t(p.value));
        }
    }
    return 0;
}
