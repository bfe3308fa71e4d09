#pragma once
// The trace file "plexor.log": written only when the file exists in the current
// directory when the library starts. UTF-8; secrets are never written.

#include <atomic>
#include <cstddef>

namespace plexor::log {

enum Level { kOps = 1, kSocket = 2, kSteps = 3, kDump = 4 };

extern std::atomic<bool> enabled;

void open();  // looks for plexor.log in the current directory; writes "СТАРТ"
void close(); // writes "СТОП" and closes the file

void trace(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// "<label>::Распечатка N байт" and the bytes, 16 a row.
void dump(int level, const char *label, const void *data, size_t size);

inline constexpr const char *kHidden = "***";

} // namespace plexor::log

#define PLEXOR_LOG(level, ...)                                                   \
    do {                                                                         \
        if (::plexor::log::enabled.load(std::memory_order_relaxed))              \
            ::plexor::log::trace(level, __VA_ARGS__);                            \
    } while (0)

#define PLEXOR_DUMP(level, label, data, size)                                    \
    do {                                                                         \
        if (::plexor::log::enabled.load(std::memory_order_relaxed))              \
            ::plexor::log::dump(level, label, data, size);                       \
    } while (0)
