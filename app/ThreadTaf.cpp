// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ThreadTaf.h"

#include <chrono>
#include <thread>
#include <utility>

std::atomic<bool> gJobBusy{false};
std::atomic<TThreadTaf*> gCurrentJob{nullptr};

void TThreadTaf::RequestCancel() {
    // Only sets a flag on the cipher, which RunFileJob consults; the call does not wait for the
    // job to end.
    if (Cipher)
        Cipher->SetCancelByCallingThread(true);
}

void StopJobAtExit() {
    TThreadTaf* job = gJobBusy ? gCurrentJob.load() : nullptr;
    if (!job || !job->Working())
        return;
    job->RequestCancel();
    // The engine stops after the chunk in progress; a minute is far more than any chunk takes.
    for (int i = 0; i < 6000 && job->Working(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void TThreadTaf::Execute() {
    Cipher->SetOnProgressEvent([this](const void* Sender, int32_t Value) { Pourcentage(Sender, Value); });
    if (ModeEncrypt)
        DoEncrypt();
    else
        DoDecrypt();
}

void TThreadTaf::DoEncrypt() { Run(); }

void TThreadTaf::DoDecrypt() { Run(); }

void TThreadTaf::Run() {
    TFileJobParams params;
    params.ModeEncrypt = ModeEncrypt;
    params.InputFile = inputfile;
    params.OutputFile = outputfile;
    params.Passphrase = std::move(passphrase);
    params.CodePage = codepage;
    params.ReplaceExisting = replaceexisting;
    params.Format = format;
    params.KeyStretching = keystretching;
    params.KeyCache = keycache;
    try {
        fWorking = true;
        TJobOutcome outcome = RunFileJob(std::move(params), *Cipher, *Hash);
        fWorking = false;
        // Success (and cancel): the busy flag is cleared before the completion runs.
        gJobBusy = false;
        success = outcome == TJobOutcome::Completed;
        TThread::Synchronize([this, outcome] { Done(outcome == TJobOutcome::Cancelled); });
    } catch (const std::exception& e) {
        fWorking = false;
        failure = e.what();
        Failed(params);
    } catch (...) {
        fWorking = false;
        Failed(params);
    }
}

void TThreadTaf::Failed(TFileJobParams& params) {
    // Whatever the job was given it has dropped; params has nothing left to wipe.
    (void)params;
    // Failure: the completion runs first and the busy flag is cleared after it.
    success = false;
    TThread::Synchronize([this] { Done(false); });
    gJobBusy = false;
}

void TThreadTaf::Pourcentage(const void* /*Sender*/, int32_t Value) {
    // Called without Synchronize, so the handler must not assume it is on the window thread.
    if (OnProgress)
        OnProgress(this, Value);
}

void TThreadTaf::Done(bool Cancelled) {
    if (Window)
        Window->ShowJobOutcome(ModeEncrypt, success, Cancelled, success || Cancelled ? std::string() : failure);
    // Comes after ShowJobOutcome has returned, so the buttons are restored once the user has
    // closed the message.
    RestoreControls();
}

void TThreadTaf::RestoreControls() {
    if (Window)
        Window->RestoreControls(btnEncrypWasEnabled, btnDecryptWasEnabled);
}
