// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane-cli and a weak passphrase: one warning line when it was typed on the terminal to
// encrypt, none for a strong one, none when decrypting or when it comes from a file; the job
// runs either way.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/terminal.h"

namespace {

const std::string kCli = LOCKVANE_CLI_PATH;
const std::string kWarning = "lockvane-cli: warning: this passphrase is weak";

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(PassphraseStrength, AWeakPassphraseTypedToEncryptIsWarnedAboutOnce) {
    TempDir dir;
    WriteFile(dir.File("in"), RandomBytes(100, 1));
    const struct {
        const char* Typed;
        size_t Warnings;
    } cases[] = {{"secret\n", 1}, {"password1\n", 1}, {"Tq8#vLz2!mW9pX4kR7\n", 0}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        const std::string out = dir.File("out" + std::to_string(n++));
        const TerminalResult t = RunInTerminal({kCli, "encrypt", dir.File("in"), out},
                                               {{"Passphrase: ", c.Typed}, {"Confirm passphrase: ", c.Typed}});
        EXPECT_EQ(t.status, 0) << t.screen;
        EXPECT_EQ(Count(t.screen, kWarning), c.Warnings) << t.screen;
        EXPECT_TRUE(FileExists(out)) << "a weak passphrase is not refused";
    }
    // Decrypting takes whatever passphrase the file was made with.
    const TerminalResult t =
        RunInTerminal({kCli, "decrypt", dir.File("out0"), dir.File("back")}, {{"Passphrase: ", "secret\n"}});
    EXPECT_EQ(Count(t.screen, kWarning), 0u) << t.screen;
    // From a file, nobody is at the terminal to read it.
    WriteFile(dir.File("pw"), {'s', 'e', 'c', 'r', 'e', 't', '\n'});
    const ProcessResult r = RunProcess({kCli, "encrypt", "-p", dir.File("pw"), dir.File("in"), dir.File("quiet")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Count(r.err, kWarning), 0u) << r.err;
}

}  // namespace
