// SPDX-License-Identifier: GPL-3.0-or-later
// The job thread: runs one file job on a worker thread, forwards progress to the window and
// runs the completion on the window thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "job/FileJob.h"
#include "crypto/cipher/cipher.h"
#include "crypto/hashes/hash.h"
#include "platform/Secret.h"
#include "platform/Thread.h"

class TThreadTaf;

// What a job needs of the window that started it. Both calls run on the window thread.
class TJobWindow {
public:
    virtual ~TJobWindow() = default;
    // Shows the outcome: "File encrypted" / "File Decrypted" on success, the generic failure
    // message on failure, with the job's Reason (its message, or empty) on a second line; a
    // cancelled job shows nothing. Returns when the user has closed it.
    virtual void ShowJobOutcome(bool ModeEncrypt, bool Success, bool Cancelled, const std::string& Reason) = 0;
    // Gives the inputs back and restores the two buttons' enabled states.
    virtual void RestoreControls(bool EncryptWasEnabled, bool DecryptWasEnabled) = 0;
};

// One job at a time: set on the window thread when a job starts, cleared by the job.
extern std::atomic<bool> gJobBusy;
// The most recently started job; meaningful only while gJobBusy is set.
extern std::atomic<TThreadTaf*> gCurrentJob;

class TThreadTaf : public TThread {
public:
    TThreadTaf() : TThread(true) {}

    TDCP_hash* Hash = nullptr;
    TDCP_cipher* Cipher = nullptr;
    TSecretText passphrase;
    std::string inputfile;
    std::string outputfile;
    std::string codepage;  // empty: the system code page
    bool replaceexisting = false;  // the user answered Yes to "Overwrite?"
    // Encrypting: the format to write and, for the authenticated one, its Argon2id settings and
    // the derivation a run of many files shares (null for one file).
    TFileFormat format = TFileFormat::Legacy;
    TArgon2Settings keystretching = PresetSettings(TKdfPreset::Standard);
    std::shared_ptr<TKeyStretchCache> keycache;
    std::atomic<bool> success{false};
    std::string failure;  // why a failed job failed (the job's message), set before the completion
    bool ModeEncrypt = true;
    TProgressEvent OnProgress;
    bool btnEncrypWasEnabled = false;
    bool btnDecryptWasEnabled = false;
    TJobWindow* Window = nullptr;

    // Asks the engine to stop after the chunk in progress (the window calls it while closing).
    void RequestCancel();
    // Whether the file job itself is still running (its completion may still be to come).
    bool Working() const { return fWorking; }

protected:
    void Execute() override;

private:
    void DoEncrypt();
    void DoDecrypt();
    void Run();
    void Failed(TFileJobParams& params);
    void Pourcentage(const void* Sender, int32_t Value);
    void Done(bool Cancelled);
    void RestoreControls();

    std::atomic<bool> fWorking{false};
};

// For a program that ends without its window's say (the toolkit ends the process when the
// display goes away): stops a running job and waits until it has ended, so that its temporary
// is removed and the target left as it was. Does not wait for the job's completion, which needs
// the window thread. Safe to call from exit handlers; does nothing when no job runs.
void StopJobAtExit();
