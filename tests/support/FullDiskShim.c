// Preloaded into the game by tests to make the disk under the preference
// database fill up: after TB_FULL_DISK_AFTER writes to it, the next
// TB_FULL_DISK_FOR writes fail with ENOSPC (0: for good), then writes work
// again. Other files are left alone.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long writes, refused;

static int refuse(int fd) {
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = 0;
    if (!strstr(path, "preferences.sqlite")) return 0;
    const char* after = getenv("TB_FULL_DISK_AFTER");
    const char* span = getenv("TB_FULL_DISK_FOR");
    const long a = after ? atol(after) : -1, f = span ? atol(span) : 0;
    if (a < 0) return 0;
    if (writes++ < a) return 0;
    if (f > 0 && refused >= f) return 0;
    ++refused;
    errno = ENOSPC;
    return 1;
}

ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite64");
    if (refuse(fd)) return -1;
    return real(fd, buf, count, offset);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    static ssize_t (*real)(int, const void*, size_t, off_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
    if (refuse(fd)) return -1;
    return real(fd, buf, count, offset);
}

ssize_t write(int fd, const void* buf, size_t count) {
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (refuse(fd)) return -1;
    return real(fd, buf, count);
}
