// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the window program: time from starting the process to the window's first paint,
// and resident memory once the window sits idle. The program runs offscreen (and on the X
// display as well when one is available) and reports its first paint on a pipe.
//
// Targets: first paint within 400 ms, idle resident memory under 80 MiB.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The descriptor number the child finds its end of the pipe on; it is passed in the environment.
constexpr int kNotifyFd = 9;
constexpr double kTargetFirstPaintMs = 400;
constexpr double kTargetIdleMiB = 80;

struct Launch {
    bool Ok = false;
    double FirstPaintMs = 0;
    double IdleRssMiB = 0;
    std::string Error;
};

// Finds the VmRSS line and converts it: "VmRSS: 51200 kB" gives 50. Returns 0 when the line cannot
// be read, for instance because the process has gone.
double ResidentMiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;  // reported in kB
    return 0;
}

Launch LaunchOnce(const std::string& program, const std::string& platform) {
    Launch result;
    int pipefd[2];
    if (pipe(pipefd) != 0) {
        result.Error = "pipe failed";
        return result;
    }
    // An inherited platform setting is dropped first, so that the one added below is the only one
    // the child sees.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0)
            env.emplace_back(*e);
    env.push_back("QT_QPA_PLATFORM=" + platform);
    env.push_back("LOCKVANE_NOTIFY_FIRST_PAINT_FD=" + std::to_string(kNotifyFd));
    // These pointers refer to the strings in env, which must not change from here until the child
    // has called execve.
    std::vector<char*> envp;
    for (auto& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};

    // Taken before the fork, so the measured time includes creating the process and loading the
    // program.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], kNotifyFd);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execve(argv[0], argv, envp.data());
        // Leaves without running the exit handlers or flushing the stdio buffers copied from the
        // parent.
        _exit(127);
    }
    // The parent must give up its write end. Otherwise the pipe would stay open after the child
    // died, and the poll below would wait its full 10 seconds where it can now return at once with
    // end of file.
    close(pipefd[1]);
    pollfd p{pipefd[0], POLLIN, 0};
    char buf[32] = {};
    // End of file also wakes poll, so the read has to deliver at least one byte to count as a
    // paint.
    const bool painted = poll(&p, 1, 10000) == 1 && read(pipefd[0], buf, sizeof(buf) - 1) > 0;
    const auto painting = std::chrono::steady_clock::now();
    close(pipefd[0]);
    if (painted) {
        result.FirstPaintMs = std::chrono::duration<double, std::milli>(painting - start).count();
        // Let start-up work settle, then read what the idle window keeps resident.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        result.IdleRssMiB = ResidentMiB(pid);
        result.Ok = true;
    } else {
        result.Error = "no first paint within 10 s";
    }
    kill(pid, SIGTERM);
    int st = 0;
    waitpid(pid, &st, 0);
    return result;
}

std::string WindowProgram() {
#ifdef LOCKVANE_WINDOW_PATH
    return LOCKVANE_WINDOW_PATH;
#else
    return {};
#endif
}

void WindowStartUp(benchmark::State& state, std::string platform) {
    const std::string program = WindowProgram();
    if (program.empty()) {
        state.SkipWithError("built without the window program");
        return;
    }
    if (platform == "xcb" && !std::getenv("DISPLAY")) {
        state.SkipWithError("no X display (run under xvfb-run for this one)");
        return;
    }
    std::vector<double> paint, rss;
    for (auto _ : state) {
        const Launch l = LaunchOnce(program, platform);
        if (!l.Ok) {
            state.SkipWithError(l.Error.c_str());
            return;
        }
        // Manual time, in seconds, keeps the settling second and the shutdown out of the result.
        state.SetIterationTime(l.FirstPaintMs / 1000.0);
        paint.push_back(l.FirstPaintMs);
        rss.push_back(l.IdleRssMiB);
    }
    std::sort(paint.begin(), paint.end());
    // With ten launches this is the sixth smallest time, the upper of the two middle ones. The
    // sort also makes paint.back() the maximum.
    const double median = paint[paint.size() / 2];
    const double worstRss = *std::max_element(rss.begin(), rss.end());
    state.counters["paint_median_ms"] = median;
    state.counters["paint_max_ms"] = paint.back();
    // A value up to 1 meets the target: 360 ms against 400 ms gives 0.9.
    state.counters["paint_vs_target"] = median / kTargetFirstPaintMs;
    state.counters["idle_rss_MiB"] = worstRss;
    state.counters["rss_vs_target"] = worstRss / kTargetIdleMiB;
}

BENCHMARK_CAPTURE(WindowStartUp, offscreen, std::string("offscreen"))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WindowStartUp, xcb, std::string("xcb"))
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
