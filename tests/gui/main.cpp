// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests run the real window offscreen, with message boxes, file dialogs and links
// answered by the toolkit's test seam.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/ui/Application.h"
#include "platform/ui/TestSeam.h"

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The choices the window keeps go to a folder of the run's own, never the user's.
    char config[] = "/tmp/lockvane-gui-config.XXXXXX";
    if (mkdtemp(config))
        setenv("XDG_CONFIG_HOME", config, 1);
    ::testing::InitGoogleTest(&argc, argv);
    TApplication app(argc, argv);
    app.SetIcon(":/icons/lockvane.svg");
    UiTestSeam::Enable();
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    return result;
}
