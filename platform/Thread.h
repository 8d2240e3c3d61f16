// SPDX-License-Identifier: GPL-3.0-or-later
// Worker threads created suspended, optionally freeing themselves when their body returns, and
// Synchronize, which runs a call on the window thread and waits for it.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class TThread {
public:
    // The thread does not run until Start is called, whatever CreateSuspended says: a thread
    // started from this constructor could call Execute before the derived object exists. A
    // creator that asked for a running thread calls Start once it is built.
    explicit TThread(bool CreateSuspended = true);
    virtual ~TThread();

    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // With FreeOnTerminate the object deletes itself when Execute returns; it must then have
    // been created with new and must not be touched by its creator after Start.
    bool FreeOnTerminate = false;

    void Start();
    // Waits for Execute to return; not for free-on-terminate threads.
    void WaitFor();
    void Terminate() { fTerminated = true; }
    bool Terminated() const { return fTerminated; }
    bool Finished() const { return fFinished; }

    // Runs Method on the window thread and returns when it has finished. Where no window
    // thread has installed a dispatcher (as in the command-line tool), it runs inline.
    static void Synchronize(const std::function<void()>& Method);

    // The window layer installs a dispatcher that runs a call on its thread and blocks until
    // done. Pass an empty function to remove it.
    using Dispatcher = std::function<void(const std::function<void()>&)>;
    static void SetSynchronizeDispatcher(Dispatcher dispatcher);

protected:
    virtual void Execute() = 0;

private:
    void Run();

    std::thread fThread;
    std::atomic<bool> fTerminated{false};
    std::atomic<bool> fFinished{false};
    bool fStarted = false;
};
