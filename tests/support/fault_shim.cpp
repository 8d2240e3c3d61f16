// SPDX-License-Identifier: GPL-3.0-or-later
// A library the CLI tests preload (LD_PRELOAD) to make system calls fail the way a busy or broken
// system makes them fail, once each, chosen by LOCKVANE_FAULTS (comma-separated):
//   open-partial=EINTR   the first open of a job's temporary is interrupted
//   fsync=EINTR          the first fsync of a regular file is interrupted
//   rename=EINTR         the first rename (or renameat2) is interrupted
//   close-partial=EIO    closing a job's temporary reports an I/O error (the descriptor is closed)
//   fsync-dir=EIO        the first fsync of a folder reports an I/O error
// With LOCKVANE_FAULT_LOG=FILE, every fsync of a regular file appends "fsync MODE" (octal
// permission bits at that moment) to FILE, and every fault injected "fault NAME".
#include <dlfcn.h>
#include <atomic>
#include <cstring>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<int> used[8];
std::atomic<char> partialFd[65536];

// The error to inject for a fault (once), or 0.
int Fault(int slot, const char* name) {
    const char* all = getenv("LOCKVANE_FAULTS");
    if (!all)
        return 0;
    const char* at = strstr(all, name);
    if (!at)
        return 0;
    const char* value = at + strlen(name);
    if (*value != '=')
        return 0;
    ++value;
    int err = 0;
    if (strncmp(value, "EINTR", 5) == 0)
        err = EINTR;
    else if (strncmp(value, "EIO", 3) == 0)
        err = EIO;
    if (err == 0 || used[slot].exchange(1) != 0)
        return 0;
    if (const char* log = getenv("LOCKVANE_FAULT_LOG")) {
        if (FILE* f = fopen(log, "a")) {
            fprintf(f, "fault %s\n", name);
            fclose(f);
        }
    }
    return err;
}

int IsPartial(const char* path) { return path && std::strstr(path, ".lockvane-partial.") != nullptr; }

int RealOpen(const char* name, const char* path, int flags, mode_t mode) {
    int (*real)(const char*, int, ...) = reinterpret_cast<int (*)(const char*, int, ...)>(dlsym(RTLD_NEXT, name));
    const int fd = real(path, flags, mode);
    if (fd >= 0 && fd < 65536)
        partialFd[fd].store(static_cast<char>(IsPartial(path)));
    return fd;
}

int OpenCommon(const char* name, const char* path, int flags, mode_t mode) {
    if (IsPartial(path) && (flags & O_CREAT)) {
        const int err = Fault(0, "open-partial");
        if (err) {
            errno = err;
            return -1;
        }
    }
    return RealOpen(name, path, flags, mode);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
    va_end(ap);
    return OpenCommon("open", path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
    va_end(ap);
    return OpenCommon("open64", path, flags, mode);
}

int fsync(int fd) {
    auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            const int err = Fault(1, "fsync-dir");
            if (err) {
                errno = err;
                return -1;
            }
        } else if (S_ISREG(st.st_mode)) {
            const char* log = getenv("LOCKVANE_FAULT_LOG");
            if (log) {
                FILE* f = fopen(log, "a");
                if (f) {
                    fprintf(f, "fsync %o\n", static_cast<unsigned>(st.st_mode & 07777));
                    fclose(f);
                }
            }
            const int err = Fault(2, "fsync");
            if (err) {
                errno = err;
                return -1;
            }
        }
    }
    return real(fd);
}

int rename(const char* from, const char* to) noexcept {
    auto real = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    const int err = Fault(3, "rename");
    if (err) {
        errno = err;
        return -1;
    }
    return real(from, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    auto real = reinterpret_cast<int (*)(int, const char*, int, const char*, unsigned)>(dlsym(RTLD_NEXT, "renameat2"));
    const int err = Fault(3, "rename");
    if (err) {
        errno = err;
        return -1;
    }
    return real(fromDir, from, toDir, to, flags);
}

int close(int fd) {
    auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    const int partial = fd >= 0 && fd < 65536 && partialFd[fd].exchange(0);
    const int r = real(fd);
    if (r == 0 && partial) {
        const int err = Fault(4, "close-partial");
        if (err) {
            errno = err;
            return -1;
        }
    }
    return r;
}

}  // extern "C"
