// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/terminal.h"

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <stdexcept>

namespace {

// Reads what is available within the time left; false at the end of the output.
bool ReadSome(int fd, std::string& screen, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    // A timeout returns true just as new data does, so the caller comes back to check its deadline
    // and polls again.
    if (poll(&p, 1, timeoutMs) <= 0)
        return true;
    char buf[4096];
    const ssize_t n = read(fd, buf, sizeof(buf));
    if (n <= 0)
        return n < 0 && errno == EINTR;  // EIO: the program closed its side
    screen.append(buf, static_cast<size_t>(n));
    return true;
}

}  // namespace

TerminalResult RunInTerminal(const std::vector<std::string>& argv,
                             const std::vector<std::pair<std::string, std::string>>& promptAndTyped) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0)
        throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    TerminalResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    size_t searchFrom = 0;
    for (const auto& [prompt, typed] : promptAndTyped) {
        size_t at;
        while ((at = result.screen.find(prompt, searchFrom)) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            if (!ReadSome(master, result.screen, 100))
                break;
        // The output ended or time ran out before the prompt came, so the remaining answers are
        // not typed.
        if (at == std::string::npos)
            break;
        // Searching goes on behind this match, so when the same prompt is listed twice, it must
        // appear a second time before the second answer is typed.
        searchFrom = at + prompt.size();
        if (write(master, typed.data(), typed.size()) < 0)
            break;
    }
    // Reading the terminal fails (EIO) once the program and everything it started have closed it.
    while (std::chrono::steady_clock::now() < deadline && ReadSome(master, result.screen, 100)) {
    }
    close(master);
    int status = 0;
    // A child that is already gone is reaped here. One still running is killed only if the
    // deadline has passed, which gives status 128 + 9 = 137; otherwise the second waitpid waits
    // for its own end.
    if (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= deadline)
            kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
