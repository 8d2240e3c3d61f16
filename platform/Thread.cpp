// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Thread.h"

#include <cstdio>
#include <exception>
#include <mutex>

namespace {

std::mutex gDispatcherLock;
std::shared_ptr<TThread::Dispatcher> gDispatcher;

}  // namespace

TThread::TThread(bool /*CreateSuspended*/) {}

TThread::~TThread() {
    // A thread that frees itself is already detached; a waited-for one is joined here.
    if (fThread.joinable()) {
        if (fThread.get_id() == std::this_thread::get_id())
            fThread.detach();
        else
            fThread.join();
    }
}

void TThread::Start() {
    if (fStarted)
        return;
    fStarted = true;
    // A thread that frees itself may be gone before std::thread's constructor has returned
    // here, so its handle is detached without ever being stored in the object.
    const bool selfFreeing = FreeOnTerminate;
    std::thread t([this] { Run(); });
    if (selfFreeing)
        t.detach();
    else
        fThread = std::move(t);
}

void TThread::Run() {
    // An escaping exception must not take the process down, nor pass unnoticed.
    try {
        Execute();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lockvane: a worker thread stopped with an error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "lockvane: a worker thread stopped with an unknown error\n");
    }
    fFinished = true;
    if (FreeOnTerminate)
        delete this;
}

void TThread::WaitFor() {
    if (fThread.joinable())
        fThread.join();
}

void TThread::SetSynchronizeDispatcher(Dispatcher dispatcher) {
    std::lock_guard<std::mutex> lock(gDispatcherLock);
    if (dispatcher)
        gDispatcher = std::make_shared<Dispatcher>(std::move(dispatcher));
    else
        gDispatcher.reset();
}

void TThread::Synchronize(const std::function<void()>& Method) {
    std::shared_ptr<Dispatcher> d;
    {
        std::lock_guard<std::mutex> lock(gDispatcherLock);
        d = gDispatcher;
    }
    if (d)
        (*d)(Method);
    else
        Method();
}
