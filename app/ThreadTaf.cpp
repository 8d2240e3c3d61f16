#include "app/ThreadTaf.h"

#include "platform/SecureWipe.h"

std::atomic<bool> gJobBusy{false};
std::atomic<TThreadTaf*> gCurrentJob{nullptr};

void TThreadTaf::RequestCancel() {
    if (Cipher)
        Cipher->SetCancelByCallingThread(true);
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
    params.Passphrase = passphrase;
    params.CodePage = codepage;
    params.ReplaceExisting = replaceexisting;
    params.Format = format;
    params.KeyStretching = keystretching;
    params.KeyCache = keycache;
    // The job wipes the copy it is given; this object's own copy goes at once.
    SecureZero(passphrase.data(), passphrase.capacity() * sizeof(char16_t));
    passphrase.clear();
    try {
        TJobOutcome outcome = RunFileJob(std::move(params), *Cipher, *Hash);
        SecureZero(params.Passphrase.data(), params.Passphrase.capacity() * sizeof(char16_t));
        // Success (and cancel): the busy flag is cleared before the completion runs.
        gJobBusy = false;
        success = outcome == TJobOutcome::Completed;
        TThread::Synchronize([this, outcome] { Done(outcome == TJobOutcome::Cancelled); });
    } catch (const std::exception& e) {
        failure = e.what();
        Failed(params);
    } catch (...) {
        Failed(params);
    }
}

void TThreadTaf::Failed(TFileJobParams& params) {
    SecureZero(params.Passphrase.data(), params.Passphrase.capacity() * sizeof(char16_t));
    // Failure: the completion runs first and the busy flag is cleared after it.
    success = false;
    TThread::Synchronize([this] { Done(false); });
    gJobBusy = false;
}

void TThreadTaf::Pourcentage(const void* /*Sender*/, int32_t Value) {
    if (OnProgress)
        OnProgress(this, Value);
}

void TThreadTaf::Done(bool Cancelled) {
    if (Window)
        Window->ShowJobOutcome(ModeEncrypt, success, Cancelled, success || Cancelled ? std::string() : failure);
    RestoreControls();
}

void TThreadTaf::RestoreControls() {
    if (Window)
        Window->RestoreControls(btnEncrypWasEnabled, btnDecryptWasEnabled);
}
