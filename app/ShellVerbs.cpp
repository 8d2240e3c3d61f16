#include "app/ShellVerbs.h"

#include <exception>

#include "platform/Exception.h"
#include "platform/shell/CommandLine.h"
#include "platform/shell/Registry.h"

// No association-change notice follows the writes, and no pause: Dolphin, Nautilus, Nemo and the
// readers of the actions folder watch their folders or read them when a menu opens, Thunar reads
// its file when it starts, and none of them listens for a notice. The verbs are in place when the
// routines return.

std::string ShellVerbCommand(const std::string& ExecutablePath, const std::string& Direction) {
    // A path that holds a double quote or ends in a backslash gets the escapes that keep it whole.
    return QuoteCommandLineArgument(ExecutablePath) + " \"%1\" \"" + Direction + "\"";
}

void RegisterShellVerbs() {
    RegisterShellVerbs(OwnExecutablePath());
}

namespace {

// Each step is tried even when an earlier one failed (one file manager's trouble must not keep the
// other verb from the others); the failures are raised together at the end.
class TFailures {
public:
    template <typename F>
    void Try(F&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            if (fMessage.find(e.what()) == std::string::npos)
                fMessage += (fMessage.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    void ThrowIfAny() const {
        if (!fMessage.empty())
            throw Exception(fMessage);
    }

private:
    std::string fMessage;
};

}  // namespace

void RegisterShellVerbs(const std::string& ExecutablePath) {
    TRegistry Reg;
    TFailures Failures;
    const std::string& E = ExecutablePath;
    if (Reg.OpenKey("\\*\\shell\\EncryptWithLockvane", true))
        Failures.Try([&] { Reg.WriteString("", "Encrypt with Lockvane"); });
    if (Reg.OpenKey("\\*\\shell\\EncryptWithLockvane\\command", true))
        Failures.Try([&] { Reg.WriteString("", ShellVerbCommand(E, "/encrypt")); });
    if (Reg.OpenKey("\\*\\shell\\DecryptWithLockvane", true))
        Failures.Try([&] { Reg.WriteString("", "Decrypt with Lockvane"); });
    if (Reg.OpenKey("\\*\\shell\\DecryptWithLockvane\\command", true))
        Failures.Try([&] { Reg.WriteString("", ShellVerbCommand(E, "/decrypt")); });
    Reg.CloseKey();
    Failures.ThrowIfAny();
}

void UnregisterShellVerbs() {
    TRegistry Reg;
    TFailures Failures;
    if (Reg.OpenKey("\\*\\shell\\EncryptWithLockvane", false))
        Failures.Try([&] { Reg.DeleteKey("command"); });
    if (Reg.OpenKey("\\*\\shell\\DecryptWithLockvane", false))
        Failures.Try([&] { Reg.DeleteKey("command"); });
    if (Reg.OpenKey("\\*\\shell", false))
        Failures.Try([&] { Reg.DeleteKey("EncryptWithLockvane"); });
    if (Reg.OpenKey("\\*\\shell", false))
        Failures.Try([&] { Reg.DeleteKey("DecryptWithLockvane"); });
    Reg.CloseKey();
    Failures.ThrowIfAny();
}
