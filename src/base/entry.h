#pragma once

// The common entry of every program: main() hands its body to guardedMain().

namespace tabu {

// Runs body(argc, argv) after checking the command line, and turns whatever escapes the
// body into a message on standard error and a non-zero exit code:
// - an argument that is not valid UTF-8 is refused before anything starts (exit 2),
//   so that a file name or a value is never silently changed into other characters;
// - std::bad_alloc ends the program with "Недостаточно памяти" (exit 1);
// - any other exception ends it with its text (exit 1).
int guardedMain(int argc, char **argv, int (*body)(int argc, char **argv));

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF).
bool isValidUtf8(const char *text);

} // namespace tabu
