/*
 * Checks that every command-line argument is well-formed UTF-8, then runs a program's body and
 * turns anything it throws into a message on standard error and exit code 1.
 */
#include "base/entry.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace tabu {

namespace {

void say(const char *text)
{
    // Plain stdio: after an allocation failure nothing that allocates can be trusted.
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

} // namespace

bool isValidUtf8(const char *text)
{
    // Unsigned bytes, so that lead bytes of 0x80 and above compare by value.
    const auto *s = reinterpret_cast<const unsigned char *>(text);
    while (*s) {
        const unsigned char c = *s;
        int extra;
        unsigned cp;
        if (c < 0x80) {
            ++s;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        ++s;
        // A missing continuation byte fails here, including the terminating zero, since 0 & 0xC0
        // is not 0x80, so the loop never reads past the string.
        for (int i = 0; i < extra; ++i, ++s) {
            if ((*s & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (*s & 0x3F);
        }
        // For example, E0 80 80 decodes to 0, below 0x800, and is refused as overlong; ED A0 80
        // decodes to U+D800, a surrogate.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
    }
    return true;
}

int guardedMain(int argc, char **argv, int (*body)(int argc, char **argv))
{
    for (int i = 1; i < argc; ++i) {
        if (!isValidUtf8(argv[i])) {
            std::fprintf(stderr, "Аргумент %d не в кодировке UTF-8; программа принимает только UTF-8\n", i);
            return 2;
        }
    }
    try {
        return body(argc, argv);
    } catch (const std::bad_alloc &) {
        say("Недостаточно памяти: работа программы прервана");
    } catch (const std::exception &e) {
        std::fputs("Непредвиденная ошибка: ", stderr);
        say(e.what());
    } catch (...) {
        say("Непредвиденная ошибка: работа программы прервана");
    }
    return 1;
}

} // namespace tabu
