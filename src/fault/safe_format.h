// printf-style formatting for the fault handler. Knows %s %c %d %u %x %X
// with the flags '0' and '-', a width, the length modifiers l, ll, z, and
// %%; anything else is copied.
// Signal-handler rules: src/fault/README.md.
#pragma once

#include <cstdarg>
#include <cstddef>

namespace kerbo::fault {

// Writes at most size - 1 bytes and a zero; returns the bytes written.
std::size_t SafeFormat(char* out, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::size_t SafeFormatV(char* out, std::size_t size, const char* format, std::va_list args);

// Copies at most size - 1 bytes of `text` and a zero; returns the bytes copied.
std::size_t SafeCopy(char* out, std::size_t size, const char* text);

}  // namespace kerbo::fault
