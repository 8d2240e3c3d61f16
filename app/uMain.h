// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the input and output files, the cipher and the hash, the passphrase, the
// progress of the running job and its outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/ThreadTaf.h"
#include "crypto/registry.h"
#include "job/FileJob.h"
#include "job/Identify.h"
#include "platform/Secret.h"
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
    // Shown while a job or a list of files runs.
    TFlatButton* btnCancel;
    // The passphrase's strength while it is typed for encrypting.
    TLevelBar* barStrength;
    TLabel* lblStrength;
    // With more than one input: the list of files in place of the input and output boxes.
    TGroupBox* grpFiles;
    TListView* lstFiles;
    TFlatButton* btnClearList;
    // The file format to write, the key stretching of the authenticated one, and a line on the
    // format (what an authenticated input records).
    TGroupBox* grpFormat;
    TLabel* lblFormat;
    TComboBox* cbxFormat;
    TLabel* lblPreset;
    TComboBox* cbxPreset;
    TLabel* dblFormat;

    // The format and the key-stretching preset chosen for encrypting.
    TFileFormat ChosenFormat() const;
    TKdfPreset ChosenPreset() const;
    // The input box names an authenticated file: the lists show its cipher and hash, locked.
    bool AuthenticatedInput() const { return fRecorded.has_value(); }
    // Argon2id settings used in place of the chosen preset's (tests keep key stretching cheap).
    std::optional<TArgon2Settings> KeyStretchingForTests;

    // A file of the list.
    enum class TFileState { Waiting, Working, Done, Failed, Skipped, Cancelled };
    struct TListFile {
        std::string Input;
        std::string Output;
        int64_t Size = 0;
        TFileState State = TFileState::Waiting;
        std::string Result;  // what happened to it, in words
    };
    // Columns of the list.
    enum { colName, colSize, colState, colResult, colOutput };
    const std::vector<TListFile>& ListFiles() const { return fFiles; }
    // The list is shown (more than one input).
    bool ManyFiles() const { return !fFiles.empty(); }

    // Files (and folders, taken file by file) for the window: more than one gives the list, one
    // the input box as a preselection does. Decrypt chooses the direction when given. While a
    // job runs they wait for it to end.
    void TakeFiles(const std::vector<std::string>& Operands, std::optional<bool> Decrypt);
    // Another start's command line (the files of a verb used while the window is open).
    void TakeCommandLine(const std::vector<std::string>& Arguments, const std::string& WorkingFolder,
                         const std::string& ActivationToken);

    // Started from the command line to encrypt (bEnc) or to decrypt (bDec) a given file.
    bool bEnc = false;
    bool bDec = false;
    // Where both file dialogs open, with a trailing "/".
    std::string CurrentDir;
    // Whether a weak passphrase is asked about before encrypting (tests of other behaviour
    // turn the question off).
    bool AskAboutWeakPassphrase = true;

    // Handlers.
    void FormCreate(TComponent* Sender);
    void FormCloseQuery(TComponent* Sender, bool& CanClose);
    void boxInputFileExit(TComponent* Sender);
    void btnInputBrowseClick(TComponent* Sender);
    void btnOutputBrowseClick(TComponent* Sender);
    void cbxCipherChange(TComponent* Sender);
    // The format list: the cipher and hash lists offer what the format allows.
    void cbxFormatChange(TComponent* Sender);
    void boxPassphraseChange(TComponent* Sender);
    // Enter in either passphrase box.
    void boxPassphraseReturn(TComponent* Sender);
    void btnEncryptClick(TComponent* Sender);
    void btnDecryptClick(TComponent* Sender);
    void btnCloseClick(TComponent* Sender);
    // Cancel or Escape: stops the running job (and the rest of the list); the window stays.
    void btnCancelClick(TComponent* Sender);
    // Leaves the list for the window of one file.
    void btnClearListClick(TComponent* Sender);
    // The running job's progress; called on the job's thread.
    void Pourcentage(const void* Sender, int32_t Value);
    void AppMessage(TMessage& Msg, bool& Handled);

    // Start a job unless one is running; always return true.
    bool StartEncryption(const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                         TDCP_hash* Hash, std::u16string_view Passphrase);
    bool StartDecryption(const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                         TDCP_hash* Hash, std::u16string_view Passphrase);

    void DisableInputs();
    void DisableAll();
    void SetupFolders();

    // Called by the job on the window thread.
    void ShowJobOutcome(bool ModeEncrypt, bool Success, bool Cancelled, const std::string& Reason) override;
    // The outcome, a failure with its cause (the job's own message) on a second line.
    void RestoreControls(bool EncryptWasEnabled, bool DecryptWasEnabled) override;

    // A job was started and its completion has not run yet.
    bool JobInFlight() const { return fJob != nullptr || fListRunning; }
    // SIGTERM or SIGHUP: cancel the job, wait for it, close.
    void EndRequested();

private:
    void CreateControls();
    void RunJob(bool ModeEncrypt);
    // Before a decryption: when the chosen pair decrypts InputFile to noise, offers a pair that
    // does better (Yes selects it) or asks whether to decrypt anyway. False: the user declined.
    bool ConfirmDecryption(const std::string& InputFile);
    bool StartJob(bool ModeEncrypt, const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                  TDCP_hash* Hash, std::u16string_view Passphrase);
    void WaitForJob();
    // The direction and the output name proposed for a new input.
    void NewInput(const std::string& Name);
    void ShowStrength();
    // A weak passphrase before encrypting: asks once; false when the user declined.
    bool ConfirmStrength();
    void RestoreChoices();
    void KeepChoices();
    // The cipher and hash lists: every algorithm, or those the authenticated format allows. The
    // pair selected stays where the lists still hold it.
    void FillLists(bool AuthenticatedOnly);
    void SelectPair(const std::string& Cipher, const std::string& Hash);
    // Looks at the input box's file: an authenticated one locks the lists on what it records.
    void ShowInputFormat();
    void UpdateChoiceControls();
    // The output proposed for Input by the job's naming rule, with the format chosen.
    std::string ProposedName(const std::string& Input, bool ModeEncrypt) const;
    // The direction a new input is proposed for.
    bool ProposeEncrypt(const std::string& Input) const;
    void ShowList();
    void UpdateRow(size_t Row);
    void RunList(bool ModeEncrypt);
    void StartNextFile();
    void FinishList(bool Cancelled);
    void Notify(const std::string& Summary);

    TThreadTaf* fJob = nullptr;
    // What the authenticated file in the input box records.
    std::optional<TAuthenticatedInput> fRecorded;
    // The pair the user had chosen before an authenticated input locked the lists.
    std::string fUserCipher, fUserHash;
    TFileFormat fUserFormat = TFileFormat::Legacy;
    bool fListsAuthenticated = false;
    // The pair chosen in the full lists, given back when they return.
    std::string fLegacyCipher, fLegacyHash;
    // The format the output name in the box was proposed for.
    TFileFormat fProposedFormat = TFileFormat::Legacy;
    // One key derivation for the files of a list encrypted into the authenticated format.
    std::shared_ptr<TKeyStretchCache> fListKeys;
    bool fCancelled = false;
    // The user chose to encrypt with the weak passphrase in the boxes; cleared when it changes.
    bool fWeakAccepted = false;  // Cancel was pressed for the job (or list) that runs
    // The last input the direction was decided for.
    std::string fDecidedInput;
    std::vector<TListFile> fFiles;
    bool fListRunning = false;
    bool fListEncrypt = true;
    bool fListReplace = false;
    TSecretText fListPassphrase;  // for every file of the running list; wiped when it ends
    size_t fListIndex = 0;
    int64_t fListBytes = 0;     // of the files to do
    int64_t fListBytesDone = 0;  // of those done
    // Files handed over while a job ran, taken when it ends.
    std::vector<std::pair<std::vector<std::string>, std::optional<bool>>> fWaitingFiles;
    bool fReplaceOutput = false;  // the answer to "Overwrite?" for the job about to start
    bool fClosing = false;
    // Where the keyboard was when the job started; it goes back there when the job is over.
    TControl* fFocusBeforeJob = nullptr;
};

// The program's main window while it exists.
extern TfrmMain* frmMain;
