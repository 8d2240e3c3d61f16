// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/uMain.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "app/DecryptionCheck.h"
#include "app/StartUp.h"
#include "app/UnitUtilitaires.h"
#include "job/AuthenticatedFormat.h"
#include "job/FileNames.h"
#include "job/LegacyFormat.h"
#include "job/ManyFiles.h"
#include "job/OutputName.h"
#include "job/PassphraseStrength.h"
#include "platform/SecureWipe.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Notification.h"
#include "platform/ui/Settings.h"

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

// The entry of a list that holds the algorithm named Name, or -1.
int IndexOfAlgorithm(const TComboBox& List, const std::string& Name) {
    for (int i = 0; i < List.Count(); ++i)
        if (List.ItemText(i) == Name)
            return i;
    return -1;
}

// Where the choices are kept between runs.
const char* const kCipherSetting = "Choices/Cipher";
const char* const kHashSetting = "Choices/Hash";
const char* const kFormatSetting = "Choices/Format";  // "authenticated" or "legacy"
const char* const kPresetSetting = "Choices/Preset";  // "light", "standard" or "strong"

// The entries of the format list (which sorts them in this order).
const char* const kAuthenticatedEntry = "Authenticated (recommended)";
const char* const kCompatibleEntry = "Compatible with older Lockvane files";
// The line under the format lists.
const char* const kAuthenticatedHint = "Records its cipher and hash; detects a wrong passphrase and damage.";
const char* const kCompatibleHint = "Records nothing: decrypting needs this cipher and hash again.";

// "64 MiB", "1 GiB".
std::string MemoryText(uint64_t KiB) {
    const uint64_t mib = KiB / 1024;
    if (mib >= 1024 && mib % 1024 == 0)
        return std::to_string(mib / 1024) + " GiB";
    return std::to_string(mib) + " MiB";
}

// "standard (256 MiB)": a preset with the memory it needs to write and to open.
std::string PresetEntry(TKdfPreset Preset) {
    return std::string(PresetName(Preset)) + " (" + MemoryText(PresetSettings(Preset).MemoryKiB) + ")";
}

constexpr TKdfPreset kPresets[] = {TKdfPreset::Light, TKdfPreset::Standard, TKdfPreset::Strong};

// A name that the job's naming rule gave an encrypted file, or an authenticated file's ending:
// a new input with such a name is proposed for decrypting.
bool LooksEncryptedName(const std::string& Name) {
    const size_t slash = Name.rfind('/');
    const std::string base = slash == std::string::npos ? Name : Name.substr(slash + 1);
    const size_t dot = base.rfind('.');
    const std::string stem = dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : base.substr(dot);
    const std::string suffix = "_Encrypted";
    return ext == ".lkv" ||
           (stem.size() > suffix.size() && stem.compare(stem.size() - suffix.size(), suffix.size(), suffix) == 0);
}

std::string BaseName(const std::string& Name) {
    const size_t slash = Name.rfind('/');
    return slash == std::string::npos ? Name : Name.substr(slash + 1);
}

int64_t SizeOf(const std::string& Name) {
    struct stat st {};
    return ::stat(Name.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : 0;
}

std::string StateText(TfrmMain::TFileState State) {
    switch (State) {
        case TfrmMain::TFileState::Waiting:
            return "waiting";
        case TfrmMain::TFileState::Working:
            return "working";
        case TfrmMain::TFileState::Done:
            return "done";
        case TfrmMain::TFileState::Failed:
            return "failed";
        case TfrmMain::TFileState::Skipped:
            return "skipped";
        case TfrmMain::TFileState::Cancelled:
            return "cancelled";
    }
    return "";
}

std::string Files(size_t n) {
    return std::to_string(n) + (n == 1 ? " file" : " files");
}

// What a passphrase box holds, moved at once into secret storage; the plain copy the box hands
// out is wiped before it is freed.
TSecretText TypedPassphrase(const TEdit& Box) {
    std::u16string typed = Box.WideText();
    TSecretText text(typed);
    SecureZero(typed.data(), typed.capacity() * sizeof(char16_t));
    return text;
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
    fCancelled = true;
    if (fJob)
        fJob->RequestCancel();
    WaitForJob();
    Close();
}

void TfrmMain::CreateControls() {
    SetName("frmMain");
    SetCaption("Lockvane    -    File Encryption/Decryption utility");
    // Taller than the legacy window by the format group below the options.
    SetClientSize(528, 530);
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
    Progress->SetBounds(72, 505, 369, 17);
    Progress->SetRange(0, 100);
    Progress->SetPosition(0);
    Progress->SetTabOrder(4);
    Progress->SetAccessibleName("Progress");

    // Shown beside the progress bar while a job or a list of files runs.
    btnCancel = named(new TFlatButton(this, this), "btnCancel");
    btnCancel->SetBounds(447, 499, 73, 28);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetAccessibleName("Cancel");
    btnCancel->SetVisible(false);

    // The strength of a passphrase typed for encrypting, beside the boxes.
    barStrength = new TLevelBar(this, this, 4);
    barStrength->SetName("barStrength");
    barStrength->SetBounds(387, 256, 133, 6);
    barStrength->SetAccessibleName("Passphrase strength");
    barStrength->SetVisible(false);
    lblStrength = named(new TLabel(this, this), "lblStrength");
    lblStrength->SetTopLeft(387, 266);
    lblStrength->SetWordWrap(133);
    lblStrength->SetAccessiblePrefix("Passphrase strength:");
    lblStrength->SetCaption("");
    lblStrength->SetVisible(false);

    // More than one input: the list takes the place of the input and output boxes.
    grpFiles = named(new TGroupBox(this, this), "grpFiles");
    grpFiles->SetBounds(8, 8, 513, 145);
    grpFiles->SetCaption("Files");
    grpFiles->SetTabOrder(0);
    grpFiles->Tag = 1;
    grpFiles->SetVisible(false);
    lstFiles = new TListView(this, grpFiles);
    lstFiles->SetName("lstFiles");
    lstFiles->SetBounds(8, 20, 497, 92);
    lstFiles->SetColumns({{"Name", 125}, {"Bytes", 72}, {"State", 64}, {"Result", 86}, {"Output", 130}});
    lstFiles->SetTabOrder(0);
    lstFiles->SetAccessibleName("Files");
    lstFiles->Tag = 1;
    btnClearList = named(new TFlatButton(this, grpFiles), "btnClearList");
    btnClearList->SetBounds(377, 115, 128, 26);
    btnClearList->SetCaption("C&lear the list");
    btnClearList->SetTabStop(true);

    // The format to write and its key stretching, below the options.
    grpFormat = named(new TGroupBox(this, this), "grpFormat");
    grpFormat->SetBounds(8, 406, 513, 89);
    grpFormat->SetCaption("File format");
    grpFormat->SetTabOrder(3);

    lblFormat = named(new TLabel(this, grpFormat), "lblFormat");
    lblFormat->SetTopLeft(8, 20);
    lblFormat->SetCaption("&Format");

    cbxFormat = named(new TComboBox(this, grpFormat), "cbxFormat");
    cbxFormat->SetBounds(8, 36, 281, 24);
    cbxFormat->SetTabOrder(0);
    cbxFormat->SetAccessibleName("Format");
    cbxFormat->AddItem(kAuthenticatedEntry, nullptr);
    cbxFormat->AddItem(kCompatibleEntry, nullptr);

    lblPreset = named(new TLabel(this, grpFormat), "lblPreset");
    lblPreset->SetTopLeft(297, 20);
    lblPreset->SetCaption("&Key stretching");

    cbxPreset = named(new TComboBox(this, grpFormat), "cbxPreset");
    cbxPreset->SetBounds(297, 36, 208, 24);
    cbxPreset->SetTabOrder(1);
    cbxPreset->SetAccessibleName("Key stretching");
    for (TKdfPreset p : kPresets)
        cbxPreset->AddItem(PresetEntry(p), nullptr);

    dblFormat = named(new TLabel(this, grpFormat), "dblFormat");
    dblFormat->SetTopLeft(8, 66);
    dblFormat->SetCaption(kCompatibleHint);

    // Tab goes through the fields, then the buttons, then the links.
    const std::initializer_list<TControl*> buttonsAndLinks = {btnInputBrowse, btnOutputBrowse, btnEncrypt, btnDecrypt,
                                                              btnCancel,      btnClose,        sWebLabel1, sWebLabel2};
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
    // The two format lists take the keyboard with Alt and their label's underlined letter.
    lblFormat->SetFocusControl(cbxFormat);
    lblPreset->SetFocusControl(cbxPreset);

    OnCloseQuery = [this](TComponent* s, bool& c) { FormCloseQuery(s, c); };
    boxInputFile->OnExit = [this](TComponent* s) { boxInputFileExit(s); };
    btnInputBrowse->OnClick = [this](TComponent* s) { btnInputBrowseClick(s); };
    btnOutputBrowse->OnClick = [this](TComponent* s) { btnOutputBrowseClick(s); };
    cbxCipher->OnChange = [this](TComponent* s) {
        cbxCipherChange(s);
        KeepChoices();
    };
    cbxHash->OnChange = [this](TComponent* s) {
        cbxCipherChange(s);
        KeepChoices();
    };
    cbxFormat->OnChange = [this](TComponent* s) {
        cbxFormatChange(s);
        KeepChoices();
    };
    cbxPreset->OnChange = [this](TComponent* /*s*/) { KeepChoices(); };
    btnCancel->OnClick = [this](TComponent* s) { btnCancelClick(s); };
    btnClearList->OnClick = [this](TComponent* s) { btnClearListClick(s); };
    OnEscape = [this](TComponent* s) { btnCancelClick(s); };
    boxPassphrase->OnChange = [this](TComponent* s) { boxPassphraseChange(s); };
    boxConfirmPassphrase->OnChange = [this](TComponent* s) { boxPassphraseChange(s); };
    boxPassphrase->OnReturn = [this](TComponent* s) { boxPassphraseReturn(s); };
    boxConfirmPassphrase->OnReturn = [this](TComponent* s) { boxPassphraseReturn(s); };
    btnEncrypt->OnClick = [this](TComponent* s) { btnEncryptClick(s); };
    btnDecrypt->OnClick = [this](TComponent* s) { btnDecryptClick(s); };
    btnClose->OnClick = [this](TComponent* s) { btnCloseClick(s); };
}

void TfrmMain::FormCreate(TComponent* /*Sender*/) {
    // A file and a direction preselected on the command line (by a file-manager verb); the
    // direction holds for that file until another input is chosen.
    const TCommandLine& line = ProgramCommandLine();
    const std::optional<TManyFileStart> many = ManyFileStart(line.Arguments);
    if (auto pre = many ? std::nullopt : CommandLinePreselection(line.A1, line.A2)) {
        boxInputFile->SetText(pre->InputFile);
        boxOutputFile->SetText(pre->OutputFile);
        dblInputFileSize->SetCaption(FileSizeText(pre->InputFile));
        fDecidedInput = pre->InputFile;
        // An authenticated file started without a direction (a double click, "Open With") is
        // opened to decrypt; any other file without one to encrypt.
        if (pre->Decrypt || (line.A2.empty() && RecordedChoices(pre->InputFile))) {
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

    // Every algorithm the window owns goes into its list; the lists sort themselves. The first
    // start writes the format older installations read.
    cbxFormat->SetItemIndex(IndexOfAlgorithm(*cbxFormat, kCompatibleEntry));
    cbxPreset->SetItemIndex(IndexOfAlgorithm(*cbxPreset, PresetEntry(TKdfPreset::Standard)));
    FillLists(false);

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
    RestoreChoices();
    if (!fDecidedInput.empty()) {
        // The preselected file's output follows the naming rule of the format chosen, and an
        // authenticated file shows what it records.
        boxOutputFile->SetText(ProposedName(fDecidedInput, bEnc));
        ShowInputFormat();
        boxPassphraseChange(this);
    }
    UpdateChoiceControls();
    if (many)
        TakeFiles(many->Operands, many->Decrypt);
}

void TfrmMain::RestoreChoices() {
    // A kept choice that names an algorithm, a format or a preset the window does not offer (any
    // more) is passed over.
    if (ReadSetting(kFormatSetting) == "authenticated")
        cbxFormat->SetItemIndex(IndexOfAlgorithm(*cbxFormat, kAuthenticatedEntry));
    if (const std::optional<TKdfPreset> preset = PresetByName(ReadSetting(kPresetSetting)))
        cbxPreset->SetItemIndex(IndexOfAlgorithm(*cbxPreset, PresetEntry(*preset)));
    FillLists(ChosenFormat() == TFileFormat::Authenticated);
    SelectPair(ReadSetting(kCipherSetting), ReadSetting(kHashSetting));
    // The full lists' first entries were nobody's choice: back in them, the pair stays.
    fLegacyCipher.clear();
    fLegacyHash.clear();
    fProposedFormat = ChosenFormat();
    dblFormat->SetCaption(ChosenFormat() == TFileFormat::Authenticated ? kAuthenticatedHint : kCompatibleHint);
}

void TfrmMain::KeepChoices() {
    // What an authenticated input records is the file's, not a choice of the user's.
    if (AuthenticatedInput())
        return;
    WriteSetting(kFormatSetting, ChosenFormat() == TFileFormat::Authenticated ? "authenticated" : "legacy");
    WriteSetting(kPresetSetting, PresetName(ChosenPreset()));
    if (cbxCipher->ItemIndex() >= 0)
        WriteSetting(kCipherSetting, cbxCipher->ItemText(cbxCipher->ItemIndex()));
    if (cbxHash->ItemIndex() >= 0)
        WriteSetting(kHashSetting, cbxHash->ItemText(cbxHash->ItemIndex()));
}

TFileFormat TfrmMain::ChosenFormat() const {
    return cbxFormat->ItemIndex() >= 0 && cbxFormat->ItemText(cbxFormat->ItemIndex()) == kAuthenticatedEntry
               ? TFileFormat::Authenticated
               : TFileFormat::Legacy;
}

TKdfPreset TfrmMain::ChosenPreset() const {
    for (TKdfPreset p : kPresets)
        if (cbxPreset->ItemIndex() >= 0 && cbxPreset->ItemText(cbxPreset->ItemIndex()) == PresetEntry(p))
            return p;
    return TKdfPreset::Standard;
}

void TfrmMain::FillLists(bool AuthenticatedOnly) {
    std::vector<TDCP_cipher*> ciphers;
    std::vector<TDCP_hash*> hashes;
    for (int i = 0; i < ComponentCount(); ++i) {
        TComponent* c = Components(i);
        if (auto* cipher = dynamic_cast<TDCP_cipher*>(c); cipher && (!AuthenticatedOnly || auth::IdOfCipher(cipher->Id())))
            ciphers.push_back(cipher);
        else if (auto* hash = dynamic_cast<TDCP_hash*>(c); hash && (!AuthenticatedOnly || auth::IdOfHash(hash->Id())))
            hashes.push_back(hash);
    }
    // A window without any algorithm the format allows keeps its lists; the job then refuses
    // with the choices it allows.
    if (AuthenticatedOnly && (ciphers.empty() || hashes.empty()))
        return;
    if (cbxCipher->Count() > 0 && AuthenticatedOnly == fListsAuthenticated)
        return;
    const std::string cipher = cbxCipher->ItemIndex() >= 0 ? cbxCipher->ItemText(cbxCipher->ItemIndex()) : "";
    const std::string hash = cbxHash->ItemIndex() >= 0 ? cbxHash->ItemText(cbxHash->ItemIndex()) : "";
    if (!fListsAuthenticated) {
        fLegacyCipher = cipher;
        fLegacyHash = hash;
    }
    cbxCipher->Clear();
    cbxHash->Clear();
    for (TDCP_cipher* c : ciphers)
        cbxCipher->AddItem(c->Algorithm(), c);
    for (TDCP_hash* h : hashes)
        cbxHash->AddItem(h->Algorithm(), h);
    fListsAuthenticated = AuthenticatedOnly;
    // Back in the full lists, the pair chosen there before; otherwise the same pair where the
    // lists hold it, else their first entries.
    if (!AuthenticatedOnly && !fLegacyCipher.empty())
        SelectPair(fLegacyCipher, fLegacyHash);
    else
        SelectPair(cipher, hash);
}

void TfrmMain::SelectPair(const std::string& Cipher, const std::string& Hash) {
    const int cipher = IndexOfAlgorithm(*cbxCipher, Cipher);
    const int hash = IndexOfAlgorithm(*cbxHash, Hash);
    if (cipher >= 0 || cbxCipher->ItemIndex() < 0)
        cbxCipher->SetItemIndex(cipher >= 0 ? cipher : 0);
    if (hash >= 0 || cbxHash->ItemIndex() < 0)
        cbxHash->SetItemIndex(hash >= 0 ? hash : 0);
    cbxCipherChange(this);
}

void TfrmMain::cbxFormatChange(TComponent* /*Sender*/) {
    const TFileFormat format = ChosenFormat();
    FillLists(format == TFileFormat::Authenticated);
    dblFormat->SetCaption(format == TFileFormat::Authenticated ? kAuthenticatedHint : kCompatibleHint);
    // Output names the window proposed for encrypting follow the format's naming rule.
    const std::string input = boxInputFile->Text();
    if (!ManyFiles() && !input.empty() &&
        boxOutputFile->Text() == ProposedOutputName(input, true, fProposedFormat))
        boxOutputFile->SetText(ProposedOutputName(input, true, format));
    if (ManyFiles() && !fListRunning) {
        for (size_t i = 0; i < fFiles.size(); ++i) {
            TListFile& f = fFiles[i];
            if (f.Output == ProposedOutputName(f.Input, true, fProposedFormat)) {
                f.Output = ProposedOutputName(f.Input, true, format);
                UpdateRow(i);
            }
        }
    }
    fProposedFormat = format;
    UpdateChoiceControls();
}

void TfrmMain::ShowInputFormat() {
    const std::string input = ManyFiles() ? std::string() : boxInputFile->Text();
    const bool wasLocked = AuthenticatedInput();
    // A file the window was started to encrypt is encrypted with the user's choices.
    fRecorded = input.empty() || bEnc ? std::nullopt : RecordedChoices(input);
    if (fRecorded) {
        if (!wasLocked) {
            fUserCipher = cbxCipher->ItemIndex() >= 0 ? cbxCipher->ItemText(cbxCipher->ItemIndex()) : "";
            fUserHash = cbxHash->ItemIndex() >= 0 ? cbxHash->ItemText(cbxHash->ItemIndex()) : "";
            fUserFormat = ChosenFormat();
        }
        // The format list shows the file's format while it is locked.
        cbxFormat->SetItemIndex(IndexOfAlgorithm(*cbxFormat, kAuthenticatedEntry));
        // It decrypts with what it records; the passphrase needs no confirmation.
        bDec = true;
        FillLists(true);
        if (fRecorded->Cipher && fRecorded->Hash)
            SelectPair(fRecorded->Cipher->GetAlgorithm(), fRecorded->Hash->GetAlgorithm());
        std::string text = fRecorded->Text;
        if (!text.empty())
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        if (fRecorded->MemoryNeededKiB)
            text += "; " + MemoryText(fRecorded->MemoryNeededKiB) + " to open";
        dblFormat->SetCaption(text);
    } else {
        if (wasLocked) {
            cbxFormat->SetItemIndex(
                IndexOfAlgorithm(*cbxFormat, fUserFormat == TFileFormat::Authenticated ? kAuthenticatedEntry : kCompatibleEntry));
            FillLists(ChosenFormat() == TFileFormat::Authenticated);
            SelectPair(fUserCipher, fUserHash);
        }
        dblFormat->SetCaption(ChosenFormat() == TFileFormat::Authenticated ? kAuthenticatedHint : kCompatibleHint);
    }
    UpdateChoiceControls();
}

void TfrmMain::UpdateChoiceControls() {
    if (JobInFlight())
        return;
    // What an authenticated input records is shown, not chosen; the preset belongs to the
    // authenticated format.
    const bool locked = AuthenticatedInput();
    cbxCipher->SetEnabled(!locked);
    cbxHash->SetEnabled(!locked);
    cbxFormat->SetEnabled(!locked);
    cbxPreset->SetEnabled(!locked && ChosenFormat() == TFileFormat::Authenticated);
}

std::string TfrmMain::ProposedName(const std::string& Input, bool ModeEncrypt) const {
    return ProposedOutputName(Input, ModeEncrypt, ChosenFormat());
}

bool TfrmMain::ProposeEncrypt(const std::string& Input) const {
    if (bEnc || bDec)
        return bEnc;
    return !LooksEncryptedName(Input) && !RecordedChoices(Input);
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
    // A typed input that is not the one the direction was decided for decides it anew (not when
    // the keyboard leaves the box because a job starts).
    if (boxInputFile->Text() != fDecidedInput && !JobInFlight())
        NewInput(boxInputFile->Text());
}

void TfrmMain::NewInput(const std::string& Name) {
    fDecidedInput = Name;
    bEnc = false;
    bDec = false;
    ShowInputFormat();
    if (boxOutputFile->Text().empty() && IsExistingFile(Name))
        boxOutputFile->SetText(ProposedName(Name, ProposeEncrypt(Name)));
    boxPassphraseChange(this);
}

void TfrmMain::cbxCipherChange(TComponent* /*Sender*/) {
    auto* cipher = dynamic_cast<TDCP_cipher*>(cbxCipher->ItemObject(cbxCipher->ItemIndex()));
    auto* hash = dynamic_cast<TDCP_hash*>(cbxHash->ItemObject(cbxHash->ItemIndex()));
    if (!cipher || !hash)
        return;
    dblKeySize->SetCaption(std::to_string(JobKeyBits(*cipher, *hash)) + " bits");
}

void TfrmMain::boxPassphraseChange(TComponent* /*Sender*/) {
    fWeakAccepted = false;
    const TSecretText p = TypedPassphrase(*boxPassphrase);
    const TSecretText c = TypedPassphrase(*boxConfirmPassphrase);
    if (p.empty())
        btnDecrypt->SetEnabled(false);
    else if (!bEnc)
        btnDecrypt->SetEnabled(true);
    // Encrypt is usable exactly while a passphrase is typed, confirmed and the window was not
    // started for decryption; any change that breaks this disables it again.
    btnEncrypt->SetEnabled(!p.empty() && p == c && !bDec);
    ShowStrength();
}

void TfrmMain::ShowStrength() {
    // Only for encrypting: a passphrase typed to decrypt is whatever it was.
    std::string typed = boxPassphrase->Text();
    const bool show = !typed.empty() && !bDec && !JobInFlight();
    barStrength->SetVisible(show);
    lblStrength->SetVisible(show);
    const TStrengthEstimate e = show ? EstimateStrength(typed) : TStrengthEstimate();
    SecureZero(typed.data(), typed.size());
    if (!show)
        return;
    const int level = e.Level == TStrength::Weak     ? 1
                      : e.Level == TStrength::Fair   ? 2
                      : e.Level == TStrength::Good   ? 3
                      : e.Level == TStrength::Strong ? 4
                                                     : 0;
    barStrength->SetLevel(level);
    lblStrength->SetCaption(StrengthWord(e.Level));
}

bool TfrmMain::ConfirmStrength() {
    if (!AskAboutWeakPassphrase || fWeakAccepted)
        return true;
    std::string typed = boxPassphrase->Text();
    const bool weak = EstimateStrength(typed).Level == TStrength::Weak;
    SecureZero(typed.data(), typed.size());
    if (!weak)
        return true;
    // Encrypting with it is allowed; the question comes once for the same passphrase (any change
    // to it asks again), and Enter keeps the file as it is.
    if (MessageDlg("This passphrase is weak: it could be guessed.\nEncrypt with it anyway?", mtWarning, mbYesNo,
                   mrNo) != mrYes)
        return false;
    fWeakAccepted = true;
    return true;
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
    dblInputFileSize->SetCaption(FileSizeText(dialog.FileName));
    // The output is named by the job's rule, for the direction the file suggests.
    boxOutputFile->SetText("");
    NewInput(dialog.FileName);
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
    // The dialog proposes the name in the box, or the one the job's rule gives the input.
    const std::string input = boxInputFile->Text();
    if (!boxOutputFile->Text().empty())
        dialog.FileName = OutputNameBesideInput(boxOutputFile->Text(), input);
    else if (IsExistingFile(input))
        dialog.FileName = ProposedName(input, ProposeEncrypt(input));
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
    if (gJobBusy || fListRunning)
        return;
    if (ManyFiles()) {
        RunList(ModeEncrypt);
        return;
    }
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
    if (ModeEncrypt && !ConfirmStrength())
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
        StartEncryption(input, output, cipher, hash, TypedPassphrase(*boxPassphrase).view());
    else
        StartDecryption(input, output, cipher, hash, TypedPassphrase(*boxPassphrase).view());
}

bool TfrmMain::ConfirmDecryption(const std::string& InputFile) {
    auto* hash = dynamic_cast<TDCP_hash*>(cbxHash->ItemObject(cbxHash->ItemIndex()));
    auto* cipher = dynamic_cast<TDCP_cipher*>(cbxCipher->ItemObject(cbxCipher->ItemIndex()));
    if (!cipher || !hash)
        return true;
    const TSecretText typed = TypedPassphrase(*boxPassphrase);
    const TDecryptionCheck check =
        CheckDecryption(InputFile, *cipher, *hash, typed.view(), std::string(),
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
                               TDCP_hash* Hash, std::u16string_view Passphrase) {
    return StartJob(true, InputFile, OutputFile, Cipher, Hash, Passphrase);
}

bool TfrmMain::StartDecryption(const std::string& InputFile, const std::string& OutputFile, TDCP_cipher* Cipher,
                               TDCP_hash* Hash, std::u16string_view Passphrase) {
    return StartJob(false, InputFile, OutputFile, Cipher, Hash, Passphrase);
}

bool TfrmMain::StartJob(bool ModeEncrypt, const std::string& InputFile, const std::string& OutputFile,
                        TDCP_cipher* Cipher, TDCP_hash* Hash, std::u16string_view Passphrase) {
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
    job->format = ChosenFormat();
    job->keystretching = KeyStretchingForTests.value_or(PresetSettings(ChosenPreset()));
    if (fListRunning)
        job->keycache = fListKeys;
    job->Hash = Hash;
    job->Cipher = Cipher;
    job->OnProgress = [this](const void* Sender, int32_t Value) { Pourcentage(Sender, Value); };
    job->btnEncrypWasEnabled = btnEncrypt->Enabled();
    job->btnDecryptWasEnabled = btnDecrypt->Enabled();
    job->Window = this;
    fJob = job;
    // A cancel of an earlier job must not stop this one.
    Cipher->SetCancelByCallingThread(false);
    KeepChoices();
    // Through a list, the keyboard goes back where it was before the first file.
    if (!fListRunning || !fFocusBeforeJob)
        fFocusBeforeJob = ActiveControl();
    // The keyboard goes to Cancel, not on to the next control (Quit) when the inputs go.
    btnCancel->SetVisible(true);
    btnCancel->SetEnabled(true);
    SetActiveControl(btnCancel);
    DisableInputs();
    barStrength->SetVisible(false);
    lblStrength->SetVisible(false);
    job->Start();
    return true;
}

void TfrmMain::Pourcentage(const void* /*Sender*/, int32_t Value) {
    if (Value < 0 || Value > 100)
        return;
    if (!fListRunning) {
        Progress->SetPosition(Value);
        return;
    }
    // One bar for the whole list, by bytes: the files done and the part of this one.
    const int64_t size = fFiles[fListIndex].Size;
    const int64_t done = fListBytesDone + size * Value / 100;
    Progress->SetPosition(fListBytes > 0 ? static_cast<int>(done * 100 / fListBytes) : 0);
}

void TfrmMain::ShowJobOutcome(bool ModeEncrypt, bool Success, bool Cancelled, const std::string& Reason) {
    if (fListRunning) {
        // A file of the list: its row tells; the rest go on.
        TListFile& f = fFiles[fListIndex];
        f.State = Cancelled ? TFileState::Cancelled : Success ? TFileState::Done : TFileState::Failed;
        f.Result = Cancelled ? "stopped; nothing written" : Success ? (ModeEncrypt ? "encrypted" : "decrypted")
                                                                    : (Reason.empty() ? "failed" : Reason);
        fListBytesDone += f.Size;
        UpdateRow(fListIndex);
        return;
    }
    // A job stopped by Cancel or by closing the window has nothing to report: its output was
    // left as it was.
    if (Cancelled)
        return;
    const std::string text =
        Success ? (ModeEncrypt ? "File encrypted" : "File Decrypted") : "An error occurred while processing the file";
    Notify(text);
    if (Success) {
        // The passphrase has done its work: it does not stay on screen, in the boxes' memory,
        // for the next file.
        boxPassphrase->SetText("");
        boxConfirmPassphrase->SetText("");
        MessageDlg(text, mtInformation, mbOK);
    } else {
        MessageDlg(WithReason(text, Reason), mtError, mbOK);
    }
}

void TfrmMain::Notify(const std::string& Summary) {
    // Someone who went to another window while the job ran hears that it is over.
    if (!IsActiveWindow())
        NotifyDesktop("Lockvane", Summary);
}

void TfrmMain::RestoreControls(bool EncryptWasEnabled, bool DecryptWasEnabled) {
    if (fListRunning) {
        fJob = nullptr;
        if (fCancelled)
            FinishList(true);
        else
            StartNextFile();
        return;
    }
    btnCancel->SetVisible(false);
    for (TControl* c : std::initializer_list<TControl*>{boxInputFile, boxOutputFile, cbxCipher, cbxHash, boxPassphrase,
                                                        boxConfirmPassphrase, btnInputBrowse, btnOutputBrowse,
                                                        btnClearList})
        c->SetEnabled(true);
    btnEncrypt->SetEnabled(EncryptWasEnabled);
    btnDecrypt->SetEnabled(DecryptWasEnabled);
    // After a successful job the boxes are empty: nothing to run until a passphrase is typed.
    if (TypedPassphrase(*boxPassphrase).empty())
        boxPassphraseChange(this);
    // The bar showed the job while it ran and while its outcome was on screen; with the
    // outcome acknowledged, no job is running.
    Progress->SetPosition(0);
    // Disabling the inputs moved the keyboard elsewhere (to Quit); it returns to where it was.
    if (fFocusBeforeJob && fFocusBeforeJob->EffectivelyEnabled())
        SetActiveControl(fFocusBeforeJob);
    fFocusBeforeJob = nullptr;
    fJob = nullptr;
    UpdateChoiceControls();
    ShowStrength();
    // Files handed over while the job ran.
    for (auto& [operands, decrypt] : std::exchange(fWaitingFiles, {}))
        TakeFiles(operands, decrypt);
}

void TfrmMain::DisableInputs() {
    for (TControl* c : std::initializer_list<TControl*>{boxInputFile, boxOutputFile, cbxCipher, cbxHash, boxPassphrase,
                                                        boxConfirmPassphrase, btnInputBrowse, btnOutputBrowse,
                                                        btnEncrypt, btnDecrypt, btnClearList, cbxFormat,
                                                        cbxPreset})
        c->SetEnabled(false);
}

void TfrmMain::DisableAll() {
    for (TControl* c :
         std::initializer_list<TControl*>{grpInput, grpOutput, grpOptions, grpFormat, btnEncrypt, btnDecrypt})
        c->SetEnabled(false);
}

void TfrmMain::FormCloseQuery(TComponent* /*Sender*/, bool& CanClose) {
    if (fClosing) {
        // A close is already waiting for the job; it will close the window.
        CanClose = false;
        return;
    }
    if (gJobBusy || fListRunning) {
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
        fCancelled = true;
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
    while (gJobBusy || fJob || fListRunning) {
        if (Application)
            Application->ProcessMessagesFor(10);
    }
}

void TfrmMain::AppMessage(TMessage& Msg, bool& Handled) {
    if (Msg.Msg != kFilesDroppedMessage)
        return;
    Handled = true;
    // While a job runs the inputs belong to it.
    if (gJobBusy || fJob || !Msg.Window || Msg.DroppedFiles.empty())
        return;
    TWinControl* target = ControlAtScreenPoint(Msg.Window->ClientToScreen(Msg.DropPoint));
    if (!target || target->Tag != 1)
        return;
    // Several files, a folder, or a file for the list: the list takes them all.
    if (Msg.DroppedFiles.size() > 1 || ManyFiles() || IsExistingFolder(Msg.DroppedFiles.front())) {
        if (!ManyFiles()) {
            boxPassphrase->SetText("");
            boxConfirmPassphrase->SetText("");
        }
        TakeFiles(Msg.DroppedFiles, std::nullopt);
        return;
    }
    const std::string name = Msg.DroppedFiles.front();
    CurrentDir = ExtractFilePath(name);
    boxInputFile->SetText(name);
    boxOutputFile->SetText(DroppedOutputName(name));
    bEnc = false;
    bDec = false;
    boxInputFileExit(this);
    ShowInputFormat();
    // An authenticated file, or one to encrypt into that format, is named by the format's rule.
    if (AuthenticatedInput() || ChosenFormat() == TFileFormat::Authenticated)
        boxOutputFile->SetText(ProposedName(name, ProposeEncrypt(name)));
    boxPassphrase->SetText("");
    boxConfirmPassphrase->SetText("");
    // Clearing boxes that were already empty changes nothing, so the buttons are settled here.
    boxPassphraseChange(this);
    Progress->SetPosition(0);
}

void TfrmMain::btnCancelClick(TComponent* /*Sender*/) {
    // The job stops after the chunk in progress, removes its temporary and leaves an existing
    // target as it was; the files of the list after it are not started. The window stays.
    if (!fJob && !fListRunning)
        return;
    fCancelled = true;
    btnCancel->SetEnabled(false);
    if (fJob)
        fJob->RequestCancel();
}

void TfrmMain::btnClearListClick(TComponent* /*Sender*/) {
    // Back to the window for one file; the list's files are left as they are.
    if (fJob || fListRunning)
        return;
    fFiles.clear();
    lstFiles->Clear();
    grpFiles->SetVisible(false);
    grpInput->SetVisible(true);
    grpOutput->SetVisible(true);
    boxInputFile->SetText("");
    boxOutputFile->SetText("");
    dblInputFileSize->SetCaption(FileSizeText(""));
    fDecidedInput.clear();
    bEnc = bDec = false;
    ShowInputFormat();
    boxPassphraseChange(this);
    Progress->SetPosition(0);
    SetActiveControl(boxInputFile);
}

void TfrmMain::TakeCommandLine(const std::vector<std::string>& Arguments, const std::string& WorkingFolder,
                               const std::string& ActivationToken) {
    const std::vector<std::string> args = AbsoluteArguments(Arguments, WorkingFolder);
    if (auto many = ManyFileStart(args)) {
        TakeFiles(many->Operands, many->Decrypt);
    } else if (!args.empty()) {
        if (auto pre = CommandLinePreselection(args[0], args.size() > 1 ? args[1] : std::string()))
            TakeFiles({pre->InputFile},
                      args.size() < 2 && RecordedChoices(pre->InputFile) ? true : pre->Decrypt);
    }
    BringToFront(ActivationToken);
}

void TfrmMain::TakeFiles(const std::vector<std::string>& Operands, std::optional<bool> Decrypt) {
    if (gJobBusy || fJob || fListRunning) {
        fWaitingFiles.emplace_back(Operands, Decrypt);
        return;
    }
    std::vector<std::string> problems;
    const std::vector<TManyFileItem> found = ManyFileItems(Operands, true, TFileFormat::Legacy, true, std::nullopt, problems);
    // What the window holds already stays: the list, or the file in the input box.
    std::vector<std::string> inputs;
    for (const TListFile& f : fFiles)
        inputs.push_back(f.Input);
    if (inputs.empty() && IsExistingFile(boxInputFile->Text()))
        inputs.push_back(boxInputFile->Text());
    std::set<std::string> seen(inputs.begin(), inputs.end());
    for (const TManyFileItem& item : found)
        if (seen.insert(item.Input).second)
            inputs.push_back(item.Input);
    if (!problems.empty()) {
        std::string text = "Some of the files cannot be taken:";
        for (const std::string& p : problems)
            text += "\n" + p;
        MessageDlg(text, mtWarning, mbOK);
    }
    if (inputs.empty())
        return;
    if (Decrypt) {
        bDec = *Decrypt;
        bEnc = !*Decrypt;
    } else {
        bEnc = bDec = false;
    }
    if (inputs.size() == 1 && !ManyFiles()) {
        // One file: the window as a preselection opens it.
        boxInputFile->SetText(inputs[0]);
        ShowInputFormat();
        boxOutputFile->SetText(ProposedName(inputs[0], Decrypt ? !*Decrypt : ProposeEncrypt(inputs[0])));
        dblInputFileSize->SetCaption(FileSizeText(inputs[0]));
        fDecidedInput = inputs[0];
        CurrentDir = ExtractFilePath(inputs[0]);
    } else {
        std::vector<TListFile> files;
        for (const std::string& input : inputs) {
            TListFile f;
            f.Input = input;
            f.Size = SizeOf(input);
            const std::optional<TAuthenticatedInput> recorded = RecordedChoices(input);
            f.Output = ProposedName(input, Decrypt ? !*Decrypt : !LooksEncryptedName(input) && !recorded);
            // An authenticated file shows the pair it records.
            if (recorded && recorded->Cipher && recorded->Hash)
                f.Result = recorded->Cipher->GetAlgorithm() + ", " + recorded->Hash->GetAlgorithm();
            for (const TListFile& old : fFiles)
                if (old.Input == input)
                    f = old;
            files.push_back(std::move(f));
        }
        fFiles = std::move(files);
        CurrentDir = ExtractFilePath(fFiles.front().Input);
        ShowList();
        ShowInputFormat();
    }
    boxPassphraseChange(this);
    Progress->SetPosition(0);
}

void TfrmMain::ShowList() {
    grpInput->SetVisible(false);
    grpOutput->SetVisible(false);
    grpFiles->SetVisible(true);
    grpFiles->SetCaption("Files (" + std::to_string(fFiles.size()) + ")");
    lstFiles->Clear();
    for (const TListFile& f : fFiles)
        lstFiles->AddRow({BaseName(f.Input), GroupThousands(std::to_string(f.Size)), StateText(f.State),
                          f.Result, BaseName(f.Output)});
}

void TfrmMain::UpdateRow(size_t Row) {
    const TListFile& f = fFiles[Row];
    lstFiles->SetCell(static_cast<int>(Row), colState, StateText(f.State));
    lstFiles->SetCell(static_cast<int>(Row), colResult, f.Result);
    lstFiles->SetCell(static_cast<int>(Row), colOutput, BaseName(f.Output));
    lstFiles->ShowRow(static_cast<int>(Row));
}

void TfrmMain::RunList(bool ModeEncrypt) {
    auto* hash = dynamic_cast<TDCP_hash*>(cbxHash->ItemObject(cbxHash->ItemIndex()));
    auto* cipher = dynamic_cast<TDCP_cipher*>(cbxCipher->ItemObject(cbxCipher->ItemIndex()));
    if (!cipher || !hash || fFiles.empty())
        return;
    // Every file in the direction chosen now, named by the job's rule beside it.
    for (TListFile& f : fFiles) {
        f.Output = ProposedName(f.Input, ModeEncrypt);
        f.Size = SizeOf(f.Input);
        f.State = TFileState::Waiting;
        f.Result.clear();
    }
    // The pair is checked on the first file: all of them were encrypted alike, or the list was
    // put together by mistake, which the rows then show.
    if (!ModeEncrypt && IsExistingFile(fFiles.front().Input) && !ConfirmDecryption(fFiles.front().Input))
        return;
    if (ModeEncrypt && !ConfirmStrength())
        return;
    // Existing outputs: one question for the whole list.
    size_t existing = 0;
    for (const TListFile& f : fFiles)
        existing += IsExistingFile(f.Output) ? 1 : 0;
    fListReplace = false;
    if (existing > 0) {
        const std::string text = existing == 1 ? "1 output file already exists." :
                                                 std::to_string(existing) + " output files already exist.";
        switch (MessageDlg(text + " Replace them?\nNo skips those files.", mtConfirmation, mbYesNoCancel, mrNo)) {
            case mrYes:
                fListReplace = true;
                break;
            case mrNo:
                for (TListFile& f : fFiles)
                    if (IsExistingFile(f.Output)) {
                        f.State = TFileState::Skipped;
                        f.Result = "output exists";
                    }
                break;
            default:
                return;
        }
    }
    fListBytes = 0;
    for (const TListFile& f : fFiles)
        if (f.State == TFileState::Waiting)
            fListBytes += f.Size;
    for (size_t i = 0; i < fFiles.size(); ++i)
        UpdateRow(i);
    fListEncrypt = ModeEncrypt;
    // Every file of the list gets the passphrase as it is now, whatever happens to the boxes.
    fListPassphrase = TypedPassphrase(*boxPassphrase);
    fListBytesDone = 0;
    fListIndex = 0;
    fCancelled = false;
    fFocusBeforeJob = nullptr;
    fListRunning = true;
    // Files encrypted into the authenticated format share one Argon2 salt and derivation.
    fListKeys = std::make_shared<TKeyStretchCache>();
    lstFiles->SetEnabled(true);
    StartNextFile();
}

void TfrmMain::StartNextFile() {
    if (fCancelled) {
        FinishList(true);
        return;
    }
    // The job that ended may still be on its way out.
    if (gJobBusy || fJob) {
        CallLater(5, [this] { StartNextFile(); });
        return;
    }
    while (fListIndex < fFiles.size() && fFiles[fListIndex].State != TFileState::Waiting)
        ++fListIndex;
    if (fListIndex >= fFiles.size()) {
        FinishList(false);
        return;
    }
    TListFile& f = fFiles[fListIndex];
    f.State = TFileState::Working;
    UpdateRow(fListIndex);
    auto* hash = dynamic_cast<TDCP_hash*>(cbxHash->ItemObject(cbxHash->ItemIndex()));
    auto* cipher = dynamic_cast<TDCP_cipher*>(cbxCipher->ItemObject(cbxCipher->ItemIndex()));
    fReplaceOutput = fListReplace;
    StartJob(fListEncrypt, f.Input, f.Output, cipher, hash, fListPassphrase.view());
}

void TfrmMain::FinishList(bool Cancelled) {
    fListRunning = false;
    fListKeys.reset();
    fListPassphrase.clear();
    // Nothing runs any more while the summary is up.
    btnCancel->SetVisible(false);
    size_t done = 0, failed = 0, skipped = 0;
    for (size_t i = 0; i < fFiles.size(); ++i) {
        TListFile& f = fFiles[i];
        if (f.State == TFileState::Waiting || f.State == TFileState::Working) {
            f.State = TFileState::Cancelled;
            f.Result = "not started";
            UpdateRow(i);
        }
        done += f.State == TFileState::Done;
        failed += f.State == TFileState::Failed;
        skipped += f.State == TFileState::Skipped;
    }
    if (!Cancelled) {
        std::string summary = Files(done) + (fListEncrypt ? " encrypted" : " decrypted");
        if (failed)
            summary += ", " + std::to_string(failed) + " failed";
        if (skipped)
            summary += ", " + std::to_string(skipped) + " skipped";
        Progress->SetPosition(100);
        Notify(summary);
        // As after one file: once every file is done, the passphrase does not stay in the boxes.
        if (done == fFiles.size()) {
            boxPassphrase->SetText("");
            boxConfirmPassphrase->SetText("");
        }
        MessageDlg(failed ? summary + "\nThe list shows why." : summary, failed ? mtError : mtInformation, mbOK);
    }
    const TSecretText typed = TypedPassphrase(*boxPassphrase);
    const bool passphraseTyped = !typed.empty();
    RestoreControls(passphraseTyped && typed == TypedPassphrase(*boxConfirmPassphrase) && !bDec,
                    passphraseTyped && !bEnc);
}
