// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WorkerThread.h"

#include "platform/SecureWipe.h"

// fThread is declared last, so the members that Loop uses are already built.
TWorkerThread::TWorkerThread() : fThread([this] { Loop(); }) {}

TWorkerThread::~TWorkerThread() {
    {
        std::unique_lock<std::mutex> lock(fLock);
        fChanged.wait(lock, [&] { return !fBusy; });
        fStop = true;
    }
    fChanged.notify_all();
    fThread.join();
}

void TWorkerThread::Post(std::function<void()> Task) {
    {
        std::lock_guard<std::mutex> lock(fLock);
        fTask = std::move(Task);
        fBusy = true;
    }
    fChanged.notify_all();
}

void TWorkerThread::Wait() {
    std::unique_lock<std::mutex> lock(fLock);
    fChanged.wait(lock, [&] { return !fBusy; });
    if (fError) {
        std::exception_ptr e = fError;
        fError = nullptr;
        std::rethrow_exception(e);
    }
}

void TWorkerThread::Loop() {
    std::unique_lock<std::mutex> lock(fLock);
    for (;;) {
        fChanged.wait(lock, [&] { return fStop || fBusy; });
        if (!fBusy)
            break;
        std::function<void()> task = std::move(fTask);
        lock.unlock();
        std::exception_ptr error;
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        // Destroys the task's captures before fBusy clears, so none of them outlives the caller's
        // Wait.
        task = nullptr;
        lock.lock();
        fError = error;
        fBusy = false;
        fChanged.notify_all();
    }
    lock.unlock();
    ScrubStack();
}
