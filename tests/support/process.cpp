// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/process.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <csignal>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// A death by signal is folded into the same number as an exit code: SIGKILL (9) gives 137. A
// status that is neither gives -1.
int DecodeStatus(int st) {
    if (WIFEXITED(st))
        return WEXITSTATUS(st);
    if (WIFSIGNALED(st))
        return 128 + WTERMSIG(st);
    return -1;
}

// The pointers refer into the strings of v, so v must outlive the result and stay unchanged. exec
// finds the end of the list by the closing null.
std::vector<char*> CArgs(const std::vector<std::string>& v) {
    std::vector<char*> out;
    for (const auto& s : v)
        out.push_back(const_cast<char*>(s.c_str()));
    out.push_back(nullptr);
    return out;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    std::vector<std::pair<int, int>> extra;  // child fd number, read end
    std::vector<int> extraWrite;
    for (const auto& [num, content] : options.fds) {
        int p[2];
        if (pipe2(p, O_CLOEXEC))
            throw std::runtime_error("pipe failed");
        extra.emplace_back(num, p[0]);
        extraWrite.push_back(p[1]);
    }
    // The extra entries replace variables of the same name (a program reads the first one).
    std::vector<std::string> envStrings;
    auto overridden = [&](const char* e) {
        for (const std::string& x : options.env) {
            const size_t eq = x.find('=');
            if (eq != std::string::npos && std::strncmp(e, x.c_str(), eq + 1) == 0)
                return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e))
            envStrings.emplace_back(*e);
    for (const auto& e : options.env)
        envStrings.push_back(e);
    auto args = CArgs(argv);
    auto envp = CArgs(envStrings);

    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        // Detach from any controlling terminal, so programs cannot prompt the test's terminal.
        setsid();
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (auto [num, fd] : extra) {
            if (fd == num)
                fcntl(fd, F_SETFD, 0);  // keep it across exec
            else
                dup2(fd, num);
        }
        execve(args[0], args.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    for (auto [num, fd] : extra)
        close(fd);
    std::thread writer([&] {
        // A program that exits before reading all its input closes the pipe: the write then fails
        // with EPIPE instead of killing the test with SIGPIPE (blocked in this thread only, where
        // the write raises it).
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        size_t done = 0;
        while (done < options.input.size()) {
            ssize_t n = write(in[1], options.input.data() + done, options.input.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        close(in[1]);
        for (size_t i = 0; i < extraWrite.size(); ++i) {
            const std::string& c = options.fds[i].second;
            if (write(extraWrite[i], c.data(), c.size()) < 0) {
                // The program may not read it; nothing to do.
            }
            close(extraWrite[i]);
        }
    });
    ProcessResult r;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    char buf[65536];
    while (open > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                ssize_t n = read(fds[i].fd, buf, sizeof(buf));
                if (n <= 0) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    --open;
                } else {
                    (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
                }
            }
        }
    }
    writer.join();
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = DecodeStatus(st);
    return r;
}

pid_t StartProcess(const std::vector<std::string>& argv, const std::string& stderrFile) {
    auto args = CArgs(argv);
    pid_t pid = fork();
    if (pid == 0) {
        setsid();
        int devnull = open("/dev/null", O_RDWR);
        int errFd = open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(errFd, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int WaitProcess(pid_t pid) {
    int st = 0;
    waitpid(pid, &st, 0);
    return DecodeStatus(st);
}
