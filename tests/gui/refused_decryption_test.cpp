// SPDX-License-Identifier: GPL-3.0-or-later
// Files the window asks about before it decrypts them, whatever the pair: one whose encrypted
// data was zeroed or filled with one byte (damaged: nothing decrypts it), and one that is not
// encrypted at all (a PDF, a text), which Enter in a passphrase box used to decrypt silently.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>
#include <utility>

#include "app/DecryptionCheck.h"
#include "job/FileJob.h"
#include "tests/gui/window_fixture.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> Letter() {
    std::string s;
    for (int i = 0; s.size() < 30000; ++i)
        s += "Paragraph " + std::to_string(i) + ": the tenants asked for the heating to be checked.\n";
    return Bytes(s);
}

std::vector<uint8_t> PdfLike() {
    std::string s = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    for (int i = 1; s.size() < 30000; ++i)
        s += std::to_string(i) + " 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n";
    return Bytes(s);
}

class RefusedDecryptionTest : public WindowTest {
protected:
    // Enter in the passphrase box with the file chosen: with no confirmation, that decrypts.
    void PressEnterToDecrypt(const std::string& input, const std::string& output) {
        form->boxInputFile->SetText(input);
        form->boxOutputFile->SetText(output);
        form->boxPassphrase->SetText("the passphrase");
        form->boxConfirmPassphrase->SetText("");
        form->boxPassphrase->SetFocus();
        QTest::keyClick(form->boxPassphrase->Widget(), Qt::Key_Return);
        Pump();
        if (form->JobInFlight())
            WaitForJob();
    }

    // The one warning asked, with Enter on No; returns the messages after it.
    std::vector<UiTestSeam::ShownMessage> ExpectWarning(const std::string& text) {
        auto messages = UiTestSeam::TakeMessages();
        EXPECT_FALSE(messages.empty()) << "no question was asked";
        if (messages.empty())
            return {};
        EXPECT_EQ(messages[0].Text, text);
        EXPECT_EQ(messages[0].Type, mtWarning);
        EXPECT_EQ(messages[0].Buttons, mbYesNo);
        EXPECT_EQ(messages[0].Default, mrNo) << "the button Enter presses";
        return {messages.begin() + 1, messages.end()};
    }
};

TEST_F(RefusedDecryptionTest, AFileThatIsNotEncryptedIsDecryptedOnlyOnYes) {
    const struct {
        const char* name;
        std::vector<uint8_t> content;
        const char* question;
    } cases[] = {
        {"letter.txt", Letter(),
         "This file looks like ASCII text, not an encrypted file: decrypting it gives random bytes.\n"
         "Decrypt anyway?"},
        {"report.pdf", PdfLike(),
         "This file looks like a PDF document, not an encrypted file: decrypting it gives random bytes.\n"
         "Decrypt anyway?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = dir.File(c.name);
        const std::string output = dir.File(std::string(c.name) + ".out");
        WriteFile(input, c.content);

        UiTestSeam::QueueMessageAnswer(mrNo);
        PressEnterToDecrypt(input, output);
        EXPECT_TRUE(ExpectWarning(c.question).empty());
        EXPECT_FALSE(std::filesystem::exists(output));

        UiTestSeam::QueueMessageAnswer(mrYes);
        PressEnterToDecrypt(input, output);
        const auto after = ExpectWarning(c.question);
        ASSERT_EQ(after.size(), 1u);
        EXPECT_EQ(after[0].Text, "File Decrypted");
        EXPECT_TRUE(std::filesystem::exists(output));
        EXPECT_EQ(ReadFile(input), c.content) << "the input is never modified";
    }
}

TEST_F(RefusedDecryptionTest, AZeroedOrConstantEncryptedFileIsCalledDamaged) {
    WriteFile(dir.File("letter.txt"), Letter());
    TFileJobParams params;
    params.InputFile = dir.File("letter.txt");
    params.OutputFile = dir.File("letter.enc");
    params.Passphrase = u"the passphrase";
    std::unique_ptr<TDCP_cipher> cipher(FindCipherClass("3DES")->Create());
    std::unique_ptr<TDCP_hash> hash(FindHashClass("Haval (256bit, 5 passes)")->Create());
    ASSERT_EQ(RunFileJob(std::move(params), *cipher, *hash), TJobOutcome::Completed);
    const std::vector<uint8_t> sealed = ReadFile(dir.File("letter.enc"));
    for (const auto& [fill, what] : {std::pair<uint8_t, const char*>{0x00, "all zero bytes"},
                                     std::pair<uint8_t, const char*>{0xA5, "the byte 0xA5 repeated"}}) {
        SCOPED_TRACE(what);
        std::vector<uint8_t> damaged = sealed;
        std::fill(damaged.begin() + 16, damaged.end(), fill);
        WriteFile(dir.File("letter.enc"), damaged);
        UiTestSeam::QueueMessageAnswer(mrNo);
        // With the right passphrase, cipher and hash: nothing decrypts such a file.
        PressEnterToDecrypt(dir.File("letter.enc"), dir.File("letter.out"));
        EXPECT_TRUE(ExpectWarning("This file looks damaged: its encrypted data is " + std::string(what) +
                                  ", which no passphrase, cipher or hash decrypts to real data.\nDecrypt anyway?")
                        .empty());
        EXPECT_FALSE(std::filesystem::exists(dir.File("letter.out")));
    }
}

}  // namespace
