// The figures the benchmarks print: "." in every number whatever the desktop's
// locale (the program's application object takes the C library's locale from the
// environment), so a run on a German desktop reads and compares like any other.
#pragma once

#include <cstdarg>
#include <cstdio>

#include "platform/LocaleFree.h"

inline void PrintFigures(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline void PrintFigures(const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  numtext::VFormatTo(line, sizeof line, format, args);
  va_end(args);
  std::fputs(line, stdout);
}
