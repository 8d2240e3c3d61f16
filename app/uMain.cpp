#include "app/uMain.h"

#include <algorithm>

#include "app/DecryptionCheck.h"
#include "app/StartUp.h"
#include "app/UnitUtilitaires.h"
#include "platform/ui/Dialogs.h"

#ifndef LOCKVANE_MAKER_NAME
#define LOCKVANE_MAKER_NAME "Lockvane project"
#endif
#ifndef LOCKVANE_MAKER_URL
#define LOCKVANE_MAKER_URL "https://lockvane.example.org/"
#endif

TfrmMain* frmMain = nullptr;

namespace {

const char* const kAllFilesFilter = "All Files (*.*) |*.*";

// Room between a label and the value shown after it.
constexpr int kValueGap = 4;

// A value label stays where the window was designed to show it unless the label before it is
// wider there (a face standing in for Arial with other metrics): then it moves right just enough.
void PlaceValueAfter(const TLabel* Label, TLabel* Value) {
    const int least = Label->Left() + Label->Width() + kValueGap;
    if (Value->Left() < least)
        Value->SetTopLeft(least, Value->Top());
}

// A message of the window, with the reason of the failure on a line of its own.
std::string WithReason(const std::string& Message, std::string Reason) {
    if (Reason.empty())
        return Message;
    if (Reason[0] >= 'a' && Reason[0] <= 'z')
        Reason[0] = static_cast<char>(Reason[0] - 'a' + 'A');
    return Message + "\n" + Reason;
}

}  // namespace

TfrmMain::TfrmMain(TComponent* AOwner, const std::vector<TDCP_cipherclass>& Ciphers,
                   const std::vector<TDCP_hashclass>& Hashes)
    : TForm(AOwner) {
    CreateControls();
    // One instance of every algorithm, owned by the window for its whole life.
    for (const TDCP_cipherclass& c : Ciphers)
        c.Create(this);
    for (const TDCP_hashclass& h : Hashes)
        h.Create(this);
    FormCreate(this);
}

TfrmMain::~TfrmMain() {
    // The close-time wait has normally let the job finish; should the window go away some other
    // way, the job is stopped here, and no progress call or completion can reach it afterwards.
    if (fJob) {
        fJob->RequestCancel();
        WaitForJob();
    }
    if (Application) {
        Application->OnMessage = nullptr;
        Application->OnEndRequest = nullptr;
    }
}

void TfrmMain::EndRequested() {
    // The session is ending: no question to ask. A running job stops after its chunk, removes
    // its temporary and leaves the target as it was; then the window closes.
    if (fJob)
        fJob->RequestCancel();
    WaitForJob();
    Close();
}

void TfrmMain::CreateControls() {
    SetName("frmMain");
    SetCaption("Lockvane    -    File Encryption/Decryption utility");
    SetClientSize(528, 440);
    SetFont("Arial", 13);
    UseButtonFaceColour();
    Tag = 1;

    auto named = [](auto* control, const char* name) {
        control->SetName(name);
        return control;
    };

    grpInput = named(new TGroupBox(this, this), "grpInput");
    grpInput->SetBounds(8, 8, 513, 81);
    grpInput->SetCaption("Input file");
    grpInput->SetTabOrder(0);

    boxInputFile = named(new TEdit(this, grpInput), "boxInputFile");
    boxInputFile->SetBounds(8, 24, 455, 24);
    boxInputFile->Tag = 1;
    boxInputFile->SetTabOrder(0);
    boxInputFile->SetAccessibleName("Input file");

    btnInputBrowse = named(new TFlatButton(this, grpInput), "btnInputBrowse");
    btnInputBrowse->SetBounds(469, 24, 24, 24);
    btnInputBrowse->SetImage(":/icons/folder.svg", 20);
    btnInputBrowse->SetAccessibleName("Browse for the input file");

    lblInputFileSize = named(new TLabel(this, grpInput), "lblInputFileSize");
    lblInputFileSize->SetTopLeft(8, 56);
    lblInputFileSize->SetCaption("File size:");

    dblInputFileSize = named(new TLabel(this, grpInput), "dblInputFileSize");
    dblInputFileSize->SetTopLeft(64, 56);
    dblInputFileSize->SetAccessiblePrefix("File size:");
    dblInputFileSize->SetCaption("no file specified");

    grpOutput = named(new TGroupBox(this, this), "grpOutput");
    grpOutput->SetBounds(8, 96, 512, 57);
    grpOutput->SetCaption("Output file");
    grpOutput->SetTabOrder(1);

    boxOutputFile = named(new TEdit(this, grpOutput), "boxOutputFile");
    boxOutputFile->SetBounds(8, 24, 455, 24);
    boxOutputFile->SetTabOrder(0);
    boxOutputFile->SetAccessibleName("Output file");

    btnOutputBrowse = named(new TFlatButton(this, grpOutput), "btnOutputBrowse");
    btnOutputBrowse->SetBounds(469, 22, 24, 24);
    btnOutputBrowse->SetImage(":/icons/folder.svg", 20);
    btnOutputBrowse->SetAccessibleName("Browse for the output file");

    grpOptions = named(new TGroupBox(this, this), "grpOptions");
    grpOptions->SetBounds(8, 160, 297, 241);
    grpOptions->SetCaption("Options");
    grpOptions->SetTabOrder(2);

    lblCipher = named(new TLabel(this, grpOptions), "lblCipher");
    lblCipher->SetTopLeft(8, 24);
    lblCipher->SetCaption("Cipher");

    cbxCipher = named(new TComboBox(this, grpOptions), "cbxCipher");
    cbxCipher->SetBounds(8, 40, 265, 24);
    cbxCipher->SetTabOrder(0);
    cbxCipher->SetAccessibleName("Cipher");

    lblHash = named(new TLabel(this, grpOptions), "lblHash");
    lblHash->SetTopLeft(8, 72);
    lblHash->SetCaption("Hash");

    cbxHash = named(new TComboBox(this, grpOptions), "cbxHash");
    cbxHash->SetBounds(8, 88, 265, 24);
    cbxHash->SetTabOrder(1);
    cbxHash->SetAccessibleName("Hash");

    lblKeySize = named(new TLabel(this, grpOptions), "lblKeySize");
    lblKeySize->SetTopLeft(8, 120);
    lblKeySize->SetCaption("Effective key size:");

    dblKeySize = named(new TLabel(this, grpOptions), "dblKeySize");
    dblKeySize->SetTopLeft(116, 120);
    dblKeySize->SetAccessiblePrefix("Effective key size:");
    dblKeySize->SetCaption("");

    lblPassphrase = named(new TLabel(this, grpOptions), "lblPassphrase");
    lblPassphrase->SetTopLeft(8, 144);
    lblPassphrase->SetCaption("Passphrase");

    boxPassphrase = named(new TEdit(this, grpOptions), "boxPassphrase");
    boxPassphrase->SetBounds(8, 160, 265, 24);
    boxPassphrase->SetPasswordMode(true);
    boxPassphrase->SetTabOrder(2);
    boxPassphrase->SetAccessibleName("Passphrase");

    lblConfirmPassphrase = named(new TLabel(this, grpOptions), "lblConfirmPassphrase");
    lblConfirmPassphrase->SetTopLeft(8, 192);
    lblConfirmPassphrase->SetCaption("Confirm passphrase");

    boxConfirmPassphrase = named(new TEdit(this, grpOptions), "boxConfirmPassphrase");
    boxConfirmPassphrase->SetBounds(8, 208, 265, 24);
    boxConfirmPassphrase->SetPasswordMode(true);
    boxConfirmPassphrase->SetTabOrder(3);
    boxConfirmPassphrase->SetAccessibleName("Confirm passphrase");

    btnEncrypt = named(new TFlatButton(this, this), "btnEncrypt");
    btnEncrypt->SetBounds(387, 168, 133, 32);
    btnEncrypt->SetCaption("&Encrypt");
    btnEncrypt->SetImage(":/icons/padlock-closed.svg", 24);
    btnEncrypt->SetCaptionLeftAligned(true);
    btnEncrypt->SetEnabled(false);

    btnDecrypt = named(new TFlatButton(this, this), "btnDecrypt");
    btnDecrypt->SetBounds(387, 215, 133, 33);
    btnDecrypt->SetCaption("&Decrypt");
    btnDecrypt->SetImage(":/icons/padlock-open.svg", 24);
    btnDecrypt->SetCaptionLeftAligned(true);
    btnDecrypt->SetEnabled(false);

    btnClose = named(new TFlatButton(this, this), "btnClose");
    btnClose->SetBounds(388, 320, 132, 33);
    btnClose->SetCaption("&Quit");

    sWebLabel1 = named(new TWebLabel(this, this), "sWebLabel1");
    sWebLabel1->SetTopLeft(328, 359);
    sWebLabel1->SetCaption(LOCKVANE_MAKER_NAME);
    sWebLabel1->SetURL(LOCKVANE_MAKER_URL);

    sWebLabel2 = named(new TWebLabel(this, this), "sWebLabel2");
    sWebLabel2->SetTopLeft(328, 381);
    sWebLabel2->SetCaption(LOCKVANE_MAKER_URL);
    sWebLabel2->SetURL(LOCKVANE_MAKER_URL);

    Progress = named(new TProgressBar(this, this), "Progress");
    Progress->SetBounds(72, 415, 369, 17);
    Progress->SetRange(0, 100);
    Progress->SetPosition(0);
    Progress->SetTabOrder(3);
    Progress->SetAccessibleName("Progress");

    // Tab goes through the fields, then the buttons, then the links.
    const std::initializer_list<TControl*> buttonsAndLinks = {btnInputBrowse, btnOutputBrowse, btnEncrypt, btnDecrypt,
                                                              btnClose,       sWebLabel1,      sWebLabel2};
    for (TControl* c : buttonsAndLinks)
        c->SetTabStop(true);
    ApplyTabOrder(buttonsAndLinks);
    PlaceValueAfter(lblInputFileSize, dblInputFileSize);
    PlaceValueAfter(lblKeySize, dblKeySize);
    // Screen readers announce each list and passphrase box with the label above it.
    lblCipher->SetFocusControl(cbxCipher);
    lblHash->SetFocusControl(cbxHash);
    lblPassphrase->SetFocusControl(boxPassphrase);
    lblConfirmPassphrase->SetFocusControl(boxConfirmPassphrase);

    OnCloseQuery = [this](TComponent* s, bool& c) { FormCloseQuery(s, c); };
    boxInputFile->OnExit = [this](TComponent* s) { boxInputFileExit(s); };
    btnInputBrowse->OnClick = [this](TComponent* s) { btnInputBrowseClick(s); };
    btnOutputBrowse->OnClick = [this](TComponent* s) { btnOutputBrowseClick(s); };
    cbxCipher->OnChange = [this](TComponent* s) { cbxCipherChange(s); };
    cbxHash->OnChange = [this](TComponent* s) { cbxCipherChange(s); };
    boxPassphrase->OnChange = [this](TComponent* s) { boxPassphraseChange(s); };
    boxConfirmPassphrase->OnChange = [this](TComponent* s) { boxPassphraseChange(s); };
    boxPassphrase->OnReturn = [this](TComponent* s) { boxPassphraseReturn(s); };
    boxConfirmPassphrase->OnReturn = [this](TComponent* s) { boxPassphraseReturn(s); };
    btnEncrypt->OnClick = [this](TComponent* s) { btnEncryptClick(s); };
    btnDecrypt->OnClick = [this](TComponent* s) { btnDecryptClick(s); };
    btnClose->OnClick = [this](TComponent* s) { btnCloseClick(s); };
}

void TfrmMain::FormCreate(TComponent* /*Sender*/) {
    // A file and a direction preselected on the command line (by a file-manager verb). The size
    // label is left alone until the input box loses focus.
    const TCommandLine& line = ProgramCommandLine();
    if (auto pre = CommandLinePreselection(line.A1, line.A2)) {
        boxInputFile->SetText(pre->InputFile);
        boxOutputFile->SetText(pre->OutputFile);
        if (pre->Decrypt) {
            btnEncrypt->SetEnabled(false);
            bDec = true;
        } else {
            btnDecrypt->SetEnabled(false);
            bEnc = true;
        }
    }

    // Files dropped on the window arrive at AppMessage.
    SetAcceptFiles(true);
    if (Application) {
        Application->OnMessage = [this](TMessage& Msg, bool& Handled) { AppMessage(Msg, Handled); };
        Application->OnEndRequest = [this] { EndRequested(); };
    }

    // Where the file dialogs open. (Salt and IV bytes come from the system's secure random
    // source: there is nothing to seed.)
    SetupFolders();

    // Every algorithm the window owns goes into its list; the lists sort themselves.
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (auto* cipher = dynamic_cast<TDCP_cipher*>(c))
            cbxCipher->AddItem(cipher->Algorithm(), cipher);
        else if (auto* hash = dynamic_cast<TDCP_hash*>(c))
            cbxHash->AddItem(hash->Algorithm(), hash);
    }

    // Without a cipher or a hash nothing can be done: say so and leave only Quit usable.
    if (cbxCipher->Count() == 0) {
        MessageDlg("No ciphers were found", mtError, mbOK);
        DisableAll();
        return;
    }
    cbxCipher->SetItemIndex(0);
    if (cbxHash->Count() == 0) {
        MessageDlg("No hashes were found", mtError, mbOK);
        DisableAll();
        return;
    }
    // The first entry of each list is selected; selecting by program raises no change event, so
    // the key size is shown here.
    cbxHash->SetItemIndex(0);
    cbxCipherChange(this);
}

void TfrmMain::SetupFolders() {
    std::string folder = DesktopFolder();
    if (folder.empty())
        folder = HomeFolder();
    if (folder.empty() && Application)
        folder = ExtractFilePath(Application->ExeName());
    CurrentDir = folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder);
}

void TfrmMain::boxInputFileExit(TComponent* /*Sender*/) {
    dblInputFileSize->SetCaption(FileSizeText(boxInputFile->Text()));
}

void TfrmMain::cbxCipherChange(TComponent* /*Sender*/) {
    auto* cipher = dynamic_cast<TDCP_cipher*>(cbxCipher->ItemObject(cbxCipher->ItemIndex()));
    auto* hash = dynamic_cast<TDCP_hash*>(cbxHash->ItemObject(cbxHash->ItemIndex()));
    if (!cipher || !hash)
        return;
    const int32_t bits = cipher->MaxKeySize() < hash->HashSize() ? cipher->MaxKeySize() : hash->HashSize();
    dblKeySize->SetCaption(std::to_string(bits) + " bits");
}

void TfrmMain::boxPassphraseChange(TComponent* /*Sender*/) {
    const std::u16string p = boxPassphrase->WideText();
    const std::u16string c = boxConfirmPassphrase->WideText();
    if (p.empty())
        btnDecrypt->SetEnabled(false);
    else if (!bEnc)
        btnDecrypt->SetEnabled(true);
    // Encrypt is usable exactly while a passphrase is typed, confirmed and the window was not
    // started for decryption; any change that breaks this disables it again.
    btnEncrypt->SetEnabled(!p.empty() && p == c && !bDec);
}

void TfrmMain::boxPassphraseReturn(TComponent* /*Sender*/) {
    // Enter runs what the buttons offer: Encrypt once the passphrase is confirmed, else Decrypt.
    if (btnEncrypt->EffectivelyEnabled())
        btnEncrypt->Click();
    else if (btnDecrypt->EffectivelyEnabled())
        btnDecrypt->Click();
}

void TfrmMain::btnInputBrowseClick(TComponent* /*Sender*/) {
    TOpenDialog dialog;
    dialog.InitialDir = CurrentDir;
    dialog.Filter = kAllFilesFilter;
    if (!dialog.Execute())
        return;
    CurrentDir = ExtractFilePath(dialog.FileName);
    boxInputFile->SetText(dialog.FileName);
    boxInputFileExit(this);
    bEnc = false;
    bDec = false;
    boxOutputFile->SetText("");
    boxPassphrase->SetText("");
    boxConfirmPassphrase->SetText("");
    btnEncrypt->SetEnabled(false);
    btnDecrypt->SetEnabled(false);
    Progress->SetPosition(0);
}

void TfrmMain::btnOutputBrowseClick(TComponent* /*Sender*/) {
    TSaveDialog dialog;
    dialog.InitialDir = CurrentDir;
    dialog.Filter = kAllFilesFilter;
    if (dialog.Execute())
        boxOutputFile->SetText(dialog.FileName);
}

void TfrmMain::btnEncryptClick(TComponent* /*Sender*/) {
    RunJob(true);
}

void TfrmMain::btnDecryptClick(TComponent* /*Sender*/) {
    RunJob(false);
}

void TfrmMain::btnCloseClick(TComponent* /*Sender*/) {
    Close();
}

void TfrmMain::RunJob(bool ModeEncrypt) {
    if (gJobBusy)
        return;
    const std::string input = boxInputFile->Text();
    if (const std::string problem = InputNameProblem(input); !problem.empty()) {
        MessageDlg(WithReason("Input filename doesn't exists !", problem), mtConfirmation, mbOK);
        return;
    }
    // The window has no working folder to offer, so a name without a folder is put beside the
    // input file, and the box shows the name that is used.
    const std::string output = OutputNameBesideInput(boxOutputFile->Text(), input);
    if (output != boxOutputFile->Text())
        boxOutputFile->SetText(output);
    if (const std::string problem = OutputNameProblem(output); !problem.empty()) {
        MessageDlg(WithReason("Output filename is not valid !", problem), mtConfirmation, mbOK);
        return;
    }
    if (Trim(input) == Trim(output)) {
        MessageDlg("Output filename: Please choose a different name", mtConfirmation, mbOK);
        return;
    }
    if (!ModeEncrypt && !ConfirmDecryption(input))
        return;
    // Only a Yes here lets the job replace an existing output; a file that appears later is
    // never replaced. Replacing cannot be undone: Enter means No.
    fReplaceOutput = false;
    if (IsExistingFile(output)) {
        if (MessageDlg("Output file already exists. Overwrite?", mtConfirmation, mbYesNoCancel, mrNo) != mrYes)
            return;
        fReplaceOutput = true;
    }
    auto* hash = dynamic_cast<TDCP_hash*>(cbxHash->ItemObject(cbxHash->ItemIndex()));
    auto* cipher = dynamic_cast<TDCP_cipher*>(cbxCipher->ItemObject(cbxCipher->ItemIndex()));
    if (!cipher || !hash)
        return;
    if (ModeEncrypt)
        StartEncryption(input, output, cipher, hash, boxPassphrase->WideText());
    else
        StartDecryption(input, output, cipher, hash, boxPassphrase->WideText());
}

namespace {

// The entry of a list that holds the algorithm named Name, or -1.
int IndexOfAlgorithm(const TComboBox& List, const std::string& Name) {
    for (int i = 0; i < List.Count(); ++i)
        if (List.ItemText(i) == Name)
            return i;
    return -1;
}

}  // namespace

bool TfrmMain::ConfirmDecryption(const std::string& InputFile) {
    auto* hash = dynamic_cast<TDCP_hash*>(cbxHash->ItemObject(cbxHash->ItemIndex()));
    auto* cipher = dynamic_cast<TDCP_cipher*>(cbxCipher->ItemObject(cbxCipher->ItemIndex()));
    if (!cipher || !hash)
        return true;
    const TDecryptionCheck check =
        CheckDecryption(InputFile, *cipher, *hash, boxPassphrase->WideText(), std::string(),
                        [this](const TDCP_cipherclass& c, const TDCP_hashclass& h) {
                            return IndexOfAlgorithm(*cbxCipher, c.GetAlgorithm()) >= 0 &&
                                   IndexOfAlgorithm(*cbxHash, h.GetAlgorithm()) >= 0;
                        });
    switch (check.Outcome) {
        case TDecryptionCheck::GoOn:
            return true;
        case TDecryptionCheck::NoPair:
            // Decrypting to noise is what the user is warned about: Enter means No.
            return MessageDlg(check.Damaged.empty() ? std::string(kNoPairQuestion) : DamagedFileQuestion(check.Damaged),
                              mtWarning, mbYesNo, mrNo) == mrYes;
        case TDecryptionCheck::NotEncrypted:
            return MessageDlg(NotEncryptedQuestion(check.Kind), mtWarning, mbYesNo, mrNo) == mrYes;
        case TDecryptionCheck::OtherPair:
            break;
    }
    switch (MessageDlg(OtherPairQuestion(check.Cipher->GetAlgorithm(), check.Hash->GetAlgorithm(), check.Kind),
                       mtConfirmation, mbYesNoCancel, mrYes)) {
        case mrYes:
            cbxCipher->SetItemIndex(IndexOfAlgorithm(*cbxCipher, check.Cipher->GetAlgorithm()));
            cbxHash->SetItemIndex(IndexOfAlgorithm(*cbxHash, check.Hash->GetAlgorithm()));
            cbxCipherChange(this);
            return true;
        case mrNo:
            return true;
        default:
            return false;
    }
}

bool TfrmMain::StartEncryption(const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                               TDCP_hash* Hash, const std::u16string& Passphrase) {
    return StartJob(true, InputFile, OutputFile, Cipher, Hash, Passphrase);
}

bool TfrmMain::StartDecryption(const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                               TDCP_hash* Hash, const std::u16string& Passphrase) {
    return StartJob(false, InputFile, OutputFile, Cipher, Hash, Passphrase);
}

bool TfrmMain::StartJob(bool ModeEncrypt, const std::string& InputFile, const std::string& OutputFile,
                        TDCP_cipher* Cipher, TDCP_hash* Hash, const std::u16string& Passphrase) {
    if (gJobBusy)
        return true;
    gJobBusy = true;
    auto* job = new TThreadTaf();
    job->FreeOnTerminate = true;
    gCurrentJob = job;
    job->ModeEncrypt = ModeEncrypt;
    job->passphrase = Passphrase;
    job->inputfile = InputFile;
    job->outputfile = OutputFile;
    job->replaceexisting = fReplaceOutput;
    fReplaceOutput = false;
    job->Hash = Hash;
    job->Cipher = Cipher;
    job->OnProgress = [this](const void* Sender, int32_t Value) { Pourcentage(Sender, Value); };
    job->btnEncrypWasEnabled = btnEncrypt->Enabled();
    job->btnDecryptWasEnabled = btnDecrypt->Enabled();
    job->Window = this;
    fJob = job;
    fFocusBeforeJob = ActiveControl();
    DisableInputs();
    job->Start();
    return true;
}

void TfrmMain::Pourcentage(const void* /*Sender*/, int32_t Value) {
    if (Value >= 0 && Value <= 100)
        Progress->SetPosition(Value);
}

void TfrmMain::ShowJobOutcome(bool ModeEncrypt, bool Success, bool Cancelled, const std::string& Reason) {
    // A job stopped by closing the window has nothing to report: its output was left as it was.
    if (Cancelled)
        return;
    if (Success) {
        // The passphrase has done its work: it does not stay on screen, in the boxes' memory,
        // for the next file.
        boxPassphrase->SetText("");
        boxConfirmPassphrase->SetText("");
        MessageDlg(ModeEncrypt ? "File encrypted" : "File Decrypted", mtInformation, mbOK);
    } else {
        MessageDlg(WithReason("An error occurred while processing the file", Reason), mtError, mbOK);
    }
}

void TfrmMain::RestoreControls(bool EncryptWasEnabled, bool DecryptWasEnabled) {
    for (TControl* c : std::initializer_list<TControl*>{boxInputFile, boxOutputFile, cbxCipher, cbxHash, boxPassphrase,
                                                        boxConfirmPassphrase, btnInputBrowse, btnOutputBrowse})
        c->SetEnabled(true);
    btnEncrypt->SetEnabled(EncryptWasEnabled);
    btnDecrypt->SetEnabled(DecryptWasEnabled);
    // After a successful job the boxes are empty: nothing to run until a passphrase is typed.
    if (boxPassphrase->WideText().empty())
        boxPassphraseChange(this);
    // The bar showed the job while it ran and while its outcome was on screen; with the
    // outcome acknowledged, no job is running.
    Progress->SetPosition(0);
    // Disabling the inputs moved the keyboard elsewhere (to Quit); it returns to where it was.
    if (fFocusBeforeJob && fFocusBeforeJob->EffectivelyEnabled())
        SetActiveControl(fFocusBeforeJob);
    fFocusBeforeJob = nullptr;
    fJob = nullptr;
}

void TfrmMain::DisableInputs() {
    for (TControl* c : std::initializer_list<TControl*>{boxInputFile, boxOutputFile, cbxCipher, cbxHash, boxPassphrase,
                                                        boxConfirmPassphrase, btnInputBrowse, btnOutputBrowse,
                                                        btnEncrypt, btnDecrypt})
        c->SetEnabled(false);
}

void TfrmMain::DisableAll() {
    for (TControl* c : std::initializer_list<TControl*>{grpInput, grpOutput, grpOptions, btnEncrypt, btnDecrypt})
        c->SetEnabled(false);
}

void TfrmMain::FormCloseQuery(TComponent* /*Sender*/, bool& CanClose) {
    if (fClosing) {
        // A close is already waiting for the job; it will close the window.
        CanClose = false;
        return;
    }
    if (gJobBusy) {
        fClosing = true;
        // Quitting stops the job and loses its output: Enter means No.
        if (MessageDlg("application is working ! Are you sure you want to quit ?", mtConfirmation, mbYesNo, mrNo) !=
            mrYes) {
            fClosing = false;
            CanClose = false;
            return;
        }
        // The job may have ended while the question was open. While its completion has not
        // run, the job object still exists.
        if (gJobBusy && fJob)
            fJob->RequestCancel();
    }
    fClosing = true;
    WaitForJob();
    fClosing = false;
    CanClose = true;
}

void TfrmMain::WaitForJob() {
    // Keeps handling messages, so that progress and the job's completion can run, until the
    // busy flag is clear and the completion has run.
    while (gJobBusy || fJob) {
        if (Application)
            Application->ProcessMessagesFor(10);
    }
}

void TfrmMain::AppMessage(TMessage& Msg, bool& Handled) {
    if (Msg.Msg != WM_DROPFILES)
        return;
    Handled = true;
    // While a job runs the inputs belong to it.
    if (gJobBusy || fJob || !Msg.Window || Msg.DroppedFiles.empty())
        return;
    TWinControl* target = FindVCLWindow(Msg.Window->ClientToScreen(Msg.DropPoint));
    if (!target || target->Tag != 1)
        return;
    const std::string name = Msg.DroppedFiles.front();
    CurrentDir = ExtractFilePath(name);
    boxInputFile->SetText(name);
    boxInputFileExit(this);
    boxOutputFile->SetText(DroppedOutputName(name));
    bEnc = false;
    bDec = false;
    boxPassphrase->SetText("");
    boxConfirmPassphrase->SetText("");
    // Clearing boxes that were already empty changes nothing, so the buttons are settled here.
    boxPassphraseChange(this);
    Progress->SetPosition(0);
}
