// SPDX-License-Identifier: GPL-3.0-or-later
// The question the window asks before a decryption whose chosen cipher and hash pair decrypts the
// file to noise: use the pair that does better, or decrypt anyway.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <utility>

#include "job/FileJob.h"
#include "tests/gui/window_fixture.h"

namespace {

// Numbered lines of plain ASCII, the same on every call. Whole lines are added until size is
// reached and the surplus is cut: for 100 bytes, three lines of 46 make 138, and the last is cut
// short.
std::vector<uint8_t> ReportText(size_t size) {
    std::vector<uint8_t> text;
    for (int line = 0; text.size() < size; ++line) {
        const std::string s = "Line " + std::to_string(line) + ": the quarterly figures, checked twice.\n";
        text.insert(text.end(), s.begin(), s.end());
    }
    text.resize(size);
    return text;
}

// Finds an entry by its exact text. A missing entry fails the test but does not stop it, and the
// caller goes on with entry 0.
int IndexOf(TComboBox* list, const std::string& text) {
    for (int i = 0; i < list->Count(); ++i)
        if (list->ItemText(i) == text)
            return i;
    ADD_FAILURE() << "no entry " << text;
    return 0;
}

class DecryptionQuestionTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        plain = ReportText(100000);
        WriteFile(dir.File("report.txt"), plain);
        // Encrypted with Twofish and SHA256, neither of which the lists start on.
        TFileJobParams params;
        params.InputFile = dir.File("report.txt");
        params.OutputFile = dir.File("report.enc");
        params.Passphrase = u"right one";
        std::unique_ptr<TDCP_cipher> cipher(FindCipherClass("Twofish")->Create());
        std::unique_ptr<TDCP_hash> hash(FindHashClass("SHA256")->Create());
        RunFileJob(std::move(params), *cipher, *hash);
    }

    // Fills in the form and presses Decrypt. An answer to the question must be queued before this
    // call, since the question comes up during it.
    void Decrypt(const std::string& passphrase) {
        form->boxInputFile->SetText(dir.File("report.enc"));
        form->boxOutputFile->SetText(dir.File("report.out"));
        form->boxPassphrase->SetText(passphrase);
        ClickButton(form->btnDecrypt);
        // A refused question starts no job, so there is something to wait for only when one is in
        // flight.
        if (form->JobInFlight())
            WaitForJob();
    }

    std::string Selected(TComboBox* list) { return list->ItemText(list->ItemIndex()); }

    // The one question asked, checked; returns what came after it.
    std::vector<UiTestSeam::ShownMessage> ExpectQuestion(const std::string& text, TMsgDlgType type,
                                                         TMsgDlgButtons buttons, TModalResult enter) {
        // Taking the messages also empties the record for the next Decrypt in the same test. The
        // question must be the first message; a later one such as "File Decrypted" is handed back
        // to the caller.
        auto messages = UiTestSeam::TakeMessages();
        EXPECT_FALSE(messages.empty());
        // EXPECT_FALSE does not end the function, and reading messages[0] of an empty list would
        // be undefined. ASSERT macros cannot be used here because the function returns a value.
        if (messages.empty())
            return {};
        EXPECT_EQ(messages[0].Text, text);
        EXPECT_EQ(messages[0].Type, type);
        EXPECT_EQ(messages[0].Buttons, buttons);
        EXPECT_EQ(messages[0].Default, enter) << "the button Enter presses";
        return {messages.begin() + 1, messages.end()};
    }

    std::vector<uint8_t> plain;
};

const char* const kOffer = "With Twofish and SHA256 this file decrypts to ASCII text. Use them?";

// With the right pair chosen beforehand, the completion message must be the only one.
TEST_F(DecryptionQuestionTest, TheRightPairDecryptsWithoutAQuestion) {
    ChooseItem(form->cbxCipher, IndexOf(form->cbxCipher, "Twofish"));
    ChooseItem(form->cbxHash, IndexOf(form->cbxHash, "SHA256"));
    Decrypt("right one");
    const auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "File Decrypted");
    EXPECT_EQ(ReadFile(dir.File("report.out")), plain);
}

TEST_F(DecryptionQuestionTest, YesSelectsTheFoundPairAndDecryptsWithIt) {
    const std::string cipherBefore = Selected(form->cbxCipher);
    // The test means something only if the list starts on another cipher; otherwise there would be
    // no pair to switch to.
    ASSERT_NE(cipherBefore, "Twofish");
    UiTestSeam::QueueMessageAnswer(mrYes);
    Decrypt("right one");
    const auto after = ExpectQuestion(kOffer, mtConfirmation, mbYesNoCancel, mrYes);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Text, "File Decrypted");
    EXPECT_EQ(Selected(form->cbxCipher), "Twofish");
    EXPECT_EQ(Selected(form->cbxHash), "SHA256");
    // The lists were changed by the answer and not by a user's choice, and the caption must still
    // be brought up to date.
    EXPECT_EQ(form->dblKeySize->Caption(), "256 bits") << "the key size follows the lists";
    EXPECT_EQ(ReadFile(dir.File("report.out")), plain);
}

// Cancel comes first because the No run creates report.out, after which its absence could no
// longer be checked. Cancel leaves the selection alone, so the second run starts from the same
// pair.
TEST_F(DecryptionQuestionTest, NoDecryptsWithTheChosenPairAndCancelDecryptsNothing) {
    const std::string cipherBefore = Selected(form->cbxCipher);
    const std::string hashBefore = Selected(form->cbxHash);

    UiTestSeam::QueueMessageAnswer(mrCancel);
    Decrypt("right one");
    EXPECT_TRUE(ExpectQuestion(kOffer, mtConfirmation, mbYesNoCancel, mrYes).empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("report.out")));
    EXPECT_EQ(Selected(form->cbxCipher), cipherBefore);

    UiTestSeam::QueueMessageAnswer(mrNo);
    Decrypt("right one");
    const auto after = ExpectQuestion(kOffer, mtConfirmation, mbYesNoCancel, mrYes);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Text, "File Decrypted");
    EXPECT_EQ(Selected(form->cbxCipher), cipherBefore);
    EXPECT_EQ(Selected(form->cbxHash), hashBefore);
    // The chosen pair's header (3DES: 8 salt bytes and an 8-byte IV) is shorter than Twofish's.
    EXPECT_EQ(std::filesystem::file_size(dir.File("report.out")), plain.size() + 24 - 16);
}

// Under a wrong passphrase no pair yields readable data, so a warning takes the place of the
// offer, and Enter means No.
TEST_F(DecryptionQuestionTest, AWrongPassphraseWarnsAndDecryptsOnlyOnYes) {
    const std::string warning =
        "The decrypted data looks like random bytes: the passphrase, cipher or hash may be wrong.\n"
        "Decrypt anyway?";
    // No answer is queued for this run, and it must end as a refusal: one question, no completion
    // message and no output file.
    Decrypt("wrong one");
    EXPECT_TRUE(ExpectQuestion(warning, mtWarning, mbYesNo, mrNo).empty());
    EXPECT_FALSE(std::filesystem::exists(dir.File("report.out")));
    EXPECT_TRUE(form->btnDecrypt->Enabled()) << "nothing was started, so nothing is disabled";

    UiTestSeam::QueueMessageAnswer(mrYes);
    Decrypt("wrong one");
    const auto after = ExpectQuestion(warning, mtWarning, mbYesNo, mrNo);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].Text, "File Decrypted");
    // The encrypted file is 100024 bytes long and the chosen pair takes 16 of them as header, so
    // 100008 bytes of noise come out.
    EXPECT_EQ(std::filesystem::file_size(dir.File("report.out")), plain.size() + 24 - 16);
}

// The short file replaces the one from SetUp. The pair the lists start on takes 16 of its 23 bytes
// as header and leaves 7, so the job runs at once and only reports completion.
TEST_F(DecryptionQuestionTest, AFileTooShortToJudgeDecryptsWithoutAQuestion) {
    // 8 salt bytes and 15 more: whatever the cipher, fewer than 16 bytes to judge.
    WriteFile(dir.File("report.enc"), RandomBytes(8 + 15, 5));
    Decrypt("whatever");
    const auto messages = UiTestSeam::TakeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "File Decrypted");
}

}  // namespace
