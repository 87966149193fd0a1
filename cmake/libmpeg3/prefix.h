// What libmpeg3's sources and headers take for granted.
#pragma once

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
typedef uint32_t u_int32_t;
typedef uint64_t u_int64_t;
#define bzero(bytes, count) memset(bytes, 0, count)
#endif

// The library's messages go where the program's do.
#ifndef __cplusplus
int mpeg3_print(const char* format, ...);
#undef printf
#undef fprintf
#define printf(...) mpeg3_print(__VA_ARGS__)
#define fprintf(stream, ...) mpeg3_print(__VA_ARGS__)
#define perror(prefix) mpeg3_print("%s: %s\n", prefix, strerror(errno))
#endif
