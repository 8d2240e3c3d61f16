// SPDX-License-Identifier: GPL-3.0-or-later
// lockvane --help and --version print and end without a display: the real program, started
// where no display can be reached, so that starting the window toolkit would fail.
#include <gtest/gtest.h>

#include "app/StartUp.h"
#include "tests/support/process.h"

namespace {

ProcessResult RunWithoutDisplay(const std::string& argument) {
    ProcessOptions options;
    // An X display that does not exist and no Wayland: the toolkit would abort.
    options.env = {"DISPLAY=:9999", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"};
    return RunProcess({LOCKVANE_WINDOW_PROGRAM, argument}, options);
}

TEST(HelpAndVersion, PrintAndEndWithoutADisplay) {
    const ProcessResult help = RunWithoutDisplay("--help");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, HelpText());
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("Usage: lockvane ", 0), 0u) << help.out;
    for (const char* mentioned : {"/register", "/unregister", "/decrypt", "Alt+E", "--version"})
        EXPECT_NE(help.out.find(mentioned), std::string::npos) << mentioned;

    const ProcessResult version = RunWithoutDisplay("--version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "lockvane " LOCKVANE_VERSION "\n");
    EXPECT_EQ(version.err, "");
}

}  // namespace
