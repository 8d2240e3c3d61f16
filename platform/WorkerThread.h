// SPDX-License-Identifier: GPL-3.0-or-later
// A thread created once that runs the tasks posted to it, one at a time. The file job keeps a few
// of these for the whole job (reading, writing, a second core for decryption) instead of starting
// a thread per piece of work.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class TWorkerThread {
public:
    TWorkerThread();
    // Waits for the task in progress, then ends the thread. The thread overwrites its stack and
    // vector registers before it ends: its tasks may have worked with key material.
    ~TWorkerThread();

    TWorkerThread(const TWorkerThread&) = delete;
    TWorkerThread& operator=(const TWorkerThread&) = delete;

    // Hands Task to the thread. The previous task must have been waited for.
    void Post(std::function<void()> Task);
    // Waits until the posted task has returned; raises what it raised.
    void Wait();

private:
    void Loop();

    std::mutex fLock;
    std::condition_variable fChanged;
    std::function<void()> fTask;
    bool fBusy = false;
    bool fStop = false;
    std::exception_ptr fError;
    std::thread fThread;
};
