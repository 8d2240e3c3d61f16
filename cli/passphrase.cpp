// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/passphrase.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include "platform/SecureWipe.h"

namespace {

// Appends one character to a secret; when the buffer is full, the text moves to a larger one
// and the old one is wiped, so no copy of the secret is left behind in freed memory.
void AppendSecret(std::string& s, char c) {
    if (s.size() == s.capacity()) {
        std::string bigger;
        bigger.reserve(s.capacity() * 2 + 64);
        bigger.assign(s);
        SecureZero(s.data(), s.capacity());
        s.swap(bigger);
    }
    s.push_back(c);
}

std::string ReadLine(int fd, const std::string& source) {
    std::string line;
    line.reserve(256);
    char c;
    for (;;) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            SecureZero(line.data(), line.capacity());
            throw std::runtime_error("cannot read the passphrase from " + source + ": " + std::strerror(err));
        }
        if (n == 0 || c == '\n')
            break;
        AppendSecret(line, c);
    }
    c = 0;
    if (!line.empty() && line.back() == '\r') {
        line.back() = 0;
        line.pop_back();
    }
    return line;
}

// Echo off on the terminal for as long as this lives. A signal that ends the program while the
// prompt waits puts the terminal back first.
class TQuietTerminal {
public:
    explicit TQuietTerminal(int fd) : fFd(fd) {
        if (tcgetattr(fd, &fSaved) != 0)
            throw std::runtime_error("no terminal to read the passphrase from; use -p FILE or --passphrase-fd N");
        gFd = fd;
        gSaved = fSaved;
        struct sigaction sa {};
        sa.sa_handler = RestoreAndReraise;
        sigemptyset(&sa.sa_mask);
        for (size_t i = 0; i < kSignals; ++i)
            sigaction(kSignal[i], &sa, &fOld[i]);
        struct termios quiet = fSaved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~TQuietTerminal() {
        tcsetattr(fFd, TCSAFLUSH, &fSaved);
        for (size_t i = 0; i < kSignals; ++i)
            sigaction(kSignal[i], &fOld[i], nullptr);
        gFd = -1;
    }
    TQuietTerminal(const TQuietTerminal&) = delete;
    TQuietTerminal& operator=(const TQuietTerminal&) = delete;

private:
    static constexpr size_t kSignals = 3;
    static constexpr int kSignal[kSignals] = {SIGINT, SIGTERM, SIGHUP};

    static void RestoreAndReraise(int sig) {
        if (gFd >= 0)
            tcsetattr(gFd, TCSAFLUSH, &gSaved);
        signal(sig, SIG_DFL);
        raise(sig);
    }

    static inline int gFd = -1;
    static inline struct termios gSaved {};
    int fFd;
    struct termios fSaved {};
    struct sigaction fOld[kSignals] {};
};

// A descriptor closed however the reading ends.
struct TDescriptor {
    int fd;
    ~TDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

}  // namespace

std::string ReadPassphraseFromTerminal(const std::string& prompt) {
    TDescriptor tty{::open("/dev/tty", O_RDWR | O_CLOEXEC)};
    if (tty.fd < 0)
        throw std::runtime_error("no terminal to read the passphrase from; use -p FILE or --passphrase-fd N");
    TQuietTerminal quiet(tty.fd);
    if (::write(tty.fd, prompt.data(), prompt.size()) < 0) {
        // The prompt is a courtesy; reading goes on without it.
    }
    return ReadLine(tty.fd, "the terminal");
}

std::string ReadPassphraseFromFile(const std::string& path) {
    TDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        throw std::runtime_error("cannot read passphrase file '" + path + "': " + std::strerror(errno));
    return ReadLine(file.fd, "'" + path + "'");
}

std::string ReadPassphraseFromFd(int fd) {
    return ReadLine(fd, "descriptor " + std::to_string(fd));
}
