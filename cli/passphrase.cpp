#include "cli/passphrase.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace {

std::string ReadLine(int fd, const std::string& source) {
    std::string line;
    char c;
    for (;;) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("cannot read the passphrase from " + source + ": " + std::strerror(errno));
        }
        if (n == 0 || c == '\n')
            break;
        line += c;
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Terminal state to restore if the user interrupts the prompt.
int gTtyFd = -1;
struct termios gSaved;

void RestoreAndReraise(int sig) {
    if (gTtyFd >= 0)
        tcsetattr(gTtyFd, TCSAFLUSH, &gSaved);
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

std::string ReadPassphraseFromTerminal(const std::string& prompt) {
    int fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("no terminal to read the passphrase from; use -p FILE or --passphrase-fd N");
    struct termios old{};
    if (tcgetattr(fd, &old) != 0) {
        ::close(fd);
        throw std::runtime_error("no terminal to read the passphrase from; use -p FILE or --passphrase-fd N");
    }
    struct termios quiet = old;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    gTtyFd = fd;
    gSaved = old;
    auto oldInt = signal(SIGINT, RestoreAndReraise);
    auto oldTerm = signal(SIGTERM, RestoreAndReraise);
    if (::write(fd, prompt.data(), prompt.size()) < 0) {
        // The prompt is a courtesy; reading goes on without it.
    }
    tcsetattr(fd, TCSAFLUSH, &quiet);
    std::string line;
    try {
        line = ReadLine(fd, "the terminal");
    } catch (...) {
        tcsetattr(fd, TCSAFLUSH, &old);
        signal(SIGINT, oldInt);
        signal(SIGTERM, oldTerm);
        gTtyFd = -1;
        ::close(fd);
        throw;
    }
    tcsetattr(fd, TCSAFLUSH, &old);
    signal(SIGINT, oldInt);
    signal(SIGTERM, oldTerm);
    gTtyFd = -1;
    ::close(fd);
    return line;
}

std::string ReadPassphraseFromFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot read passphrase file '" + path + "': " + std::strerror(errno));
    std::string line;
    try {
        line = ReadLine(fd, "'" + path + "'");
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return line;
}

std::string ReadPassphraseFromFd(int fd) {
    return ReadLine(fd, "descriptor " + std::to_string(fd));
}
