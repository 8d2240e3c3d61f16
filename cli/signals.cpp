// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/signals.h"

#include <atomic>
#include <stdexcept>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Lock-free slots, so the handler can walk them whatever the threads are doing.
std::atomic<TDCP_cipher*> gCiphers[TStopOnSignals::kMaxWatched];
std::atomic<int> gReceived{0};

void OnStopSignal(int sig) {
    int none = 0;
    // Only the first signal is kept, as the exchange succeeds only while the value is 0.
    gReceived.compare_exchange_strong(none, sig);
    for (auto& slot : gCiphers)
        if (TDCP_cipher* c = slot.load())
            c->SetCancelByCallingThread(true);
}

}  // namespace

TStopOnSignals::TStopOnSignals() {
    gReceived = 0;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < kCount; ++i)
        sigaction(kSignals[i], &sa, &fOld[i]);
}

// Once the delegated constructor has finished, a throw from Watch still runs the destructor, which
// restores the handlers.
TStopOnSignals::TStopOnSignals(TDCP_cipher& Cipher) : TStopOnSignals() {
    fOwn = &Cipher;
    Watch(Cipher);
}

TStopOnSignals::~TStopOnSignals() {
    for (int i = 0; i < kCount; ++i)
        sigaction(kSignals[i], &fOld[i], nullptr);
    if (fOwn)
        Unwatch(*fOwn);
}

void TStopOnSignals::Watch(TDCP_cipher& Cipher) {
    for (auto& slot : gCiphers) {
        TDCP_cipher* empty = nullptr;
        // The slot is filled before gReceived is read, while the handler does the reverse, so one
        // of them sees the other.
        if (slot.compare_exchange_strong(empty, &Cipher)) {
            // A signal that came before the slot was filled did not see this cipher.
            if (gReceived.load() != 0)
                Cipher.SetCancelByCallingThread(true);
            return;
        }
    }
    throw std::logic_error("too many jobs watched for signals");
}

void TStopOnSignals::Unwatch(TDCP_cipher& Cipher) {
    for (auto& slot : gCiphers) {
        // Set anew each round, because a failed exchange overwrites it.
        TDCP_cipher* mine = &Cipher;
        if (slot.compare_exchange_strong(mine, nullptr))
            return;
    }
}

int TStopOnSignals::Received() {
    return gReceived.load();
}
