#include "cli/signals.h"

#include <atomic>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
std::atomic<TDCP_cipher*> gCipher{nullptr};
std::atomic<int> gReceived{0};

void OnStopSignal(int sig) {
    int none = 0;
    gReceived.compare_exchange_strong(none, sig);
    if (TDCP_cipher* c = gCipher.load())
        c->SetCancelByCallingThread(true);
}

}  // namespace

TStopOnSignals::TStopOnSignals(TDCP_cipher& Cipher) {
    gReceived = 0;
    gCipher = &Cipher;
    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int i = 0; i < kCount; ++i)
        sigaction(kSignals[i], &sa, &fOld[i]);
}

TStopOnSignals::~TStopOnSignals() {
    for (int i = 0; i < kCount; ++i)
        sigaction(kSignals[i], &fOld[i], nullptr);
    gCipher = nullptr;
}

int TStopOnSignals::Received() { return gReceived.load(); }
