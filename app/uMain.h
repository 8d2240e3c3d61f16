// The main window: the input and output files, the cipher and the hash, the passphrase, the
// progress of the running job and its outcome.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ThreadTaf.h"
#include "crypto/registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"

class TfrmMain : public TForm, public TJobWindow {
public:
    // The window owns one instance of every class in Ciphers and Hashes (by default every
    // algorithm the program has), created in list order.
    explicit TfrmMain(TComponent* AOwner = nullptr, const std::vector<TDCP_cipherclass>& Ciphers = CipherClasses(),
                      const std::vector<TDCP_hashclass>& Hashes = HashClasses());
    ~TfrmMain() override;

    TGroupBox* grpInput;
    TEdit* boxInputFile;
    TFlatButton* btnInputBrowse;
    TLabel* lblInputFileSize;
    TLabel* dblInputFileSize;
    TGroupBox* grpOutput;
    TEdit* boxOutputFile;
    TFlatButton* btnOutputBrowse;
    TGroupBox* grpOptions;
    TLabel* lblCipher;
    TComboBox* cbxCipher;
    TLabel* lblHash;
    TComboBox* cbxHash;
    TLabel* lblKeySize;
    TLabel* dblKeySize;
    TLabel* lblPassphrase;
    TEdit* boxPassphrase;
    TLabel* lblConfirmPassphrase;
    TEdit* boxConfirmPassphrase;
    TFlatButton* btnEncrypt;
    TFlatButton* btnDecrypt;
    TFlatButton* btnClose;
    TWebLabel* sWebLabel1;
    TWebLabel* sWebLabel2;
    TProgressBar* Progress;

    // Started from the command line to encrypt (bEnc) or to decrypt (bDec) a given file.
    bool bEnc = false;
    bool bDec = false;
    // Where both file dialogs open, with a trailing "/".
    std::string CurrentDir;

    // Handlers.
    void FormCreate(TComponent* Sender);
    void FormCloseQuery(TComponent* Sender, bool& CanClose);
    void boxInputFileExit(TComponent* Sender);
    void btnInputBrowseClick(TComponent* Sender);
    void btnOutputBrowseClick(TComponent* Sender);
    void cbxCipherChange(TComponent* Sender);
    void boxPassphraseChange(TComponent* Sender);
    // Enter in either passphrase box.
    void boxPassphraseReturn(TComponent* Sender);
    void btnEncryptClick(TComponent* Sender);
    void btnDecryptClick(TComponent* Sender);
    void btnCloseClick(TComponent* Sender);
    // The running job's progress; called on the job's thread.
    void Pourcentage(const void* Sender, int32_t Value);
    void AppMessage(TMessage& Msg, bool& Handled);

    // Start a job unless one is running; always return true.
    bool StartEncryption(const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                         TDCP_hash* Hash, const std::u16string& Passphrase);
    bool StartDecryption(const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                         TDCP_hash* Hash, const std::u16string& Passphrase);

    void DisableInputs();
    void DisableAll();
    void SetupFolders();

    // Called by the job on the window thread.
    void ShowJobOutcome(bool ModeEncrypt, bool Success, bool Cancelled, const std::string& Reason) override;
    // The outcome, a failure with its cause (the job's own message) on a second line.
    void RestoreControls(bool EncryptWasEnabled, bool DecryptWasEnabled) override;

    // A job was started and its completion has not run yet.
    bool JobInFlight() const { return fJob != nullptr; }
    // SIGTERM or SIGHUP: cancel the job, wait for it, close.
    void EndRequested();

private:
    void CreateControls();
    void RunJob(bool ModeEncrypt);
    // Before a decryption: when the chosen pair decrypts InputFile to noise, offers a pair that
    // does better (Yes selects it) or asks whether to decrypt anyway. False: the user declined.
    bool ConfirmDecryption(const std::string& InputFile);
    bool StartJob(bool ModeEncrypt, const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                  TDCP_hash* Hash, const std::u16string& Passphrase);
    void WaitForJob();

    TThreadTaf* fJob = nullptr;
    bool fReplaceOutput = false;  // the answer to "Overwrite?" for the job about to start
    bool fClosing = false;
    // Where the keyboard was when the job started; it goes back there when the job is over.
    TControl* fFocusBeforeJob = nullptr;
};

// The program's main window while it exists.
extern TfrmMain* frmMain;
